#pragma once
// Reading an ID3v2.3 or ID3v2.4 tag at the start of a file into header facts and frames, with
// the check that the declared tag size ends where the audio begins (and its repair).
//
// Thread: any (no shared state).

#include "tags/ID3V2Frame_zv.h"

#include <QString>

class QIODevice;

/// The facts of a tag's header and extended header.
struct TzvID3v2Info {
    // Tag-header flags.
    static constexpr quint8 kUnsynchronisation = 0x80;
    static constexpr quint8 kExtendedHeader = 0x40;
    static constexpr quint8 kExperimental = 0x20;
    static constexpr quint8 kFooter = 0x10;

    bool tagPresent = false;
    quint8 versionMajor = 0;
    quint8 versionRevision = 0;
    quint8 flags = 0;
    // Extended header.
    bool crcPresent = false;
    quint32 storedCrc = 0; // after the read: the CRC computed over the frames read
    bool updateFlag = false;
    bool hasRestrictions = false;
    quint8 restrictions = 0;
    bool crcValid = false;
    /// Bytes of the tag in the file: header, extended header, frames, padding, footer.
    qint64 totalSize = 0;
    /// The declared size: extended header, frames and padding (not the header or footer).
    qint64 tagSize = 0;
    qint64 extHeaderSize = 0;
    qint64 paddingSize = 0;
};

/// Reads the tag at the start of device (a file or buffer of its own size; read from offset 0).
/// Returns false when the data does not start with an ID3v2.3 or v2.4 header (ID3v2.2 counts
/// as no tag). Throws EV2TagUnreadable(fileName) when there are fewer than 10 bytes, or fewer
/// than the declared tag needs. Frame sizes, extended-header sizes and decompressed sizes are
/// never trusted beyond the bytes the tag holds.
/// With forWriting and autoFix, a declared size that does not end where the audio begins is
/// corrected in info, and repairReport receives the text for the log (empty when nothing
/// needed saying).
bool ReadID3v2Tag(QIODevice& device, const QString& fileName, bool forWriting, bool autoFix, TzvID3v2Info& info,
                  TzvFrames& frames, QString* repairReport = nullptr);
