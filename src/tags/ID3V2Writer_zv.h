#pragma once
// Writing a frame list as an ID3v2.3 tag: building the tag image with its padding policy, and
// putting it into the file, in place when the tag keeps its length, else through a new copy of
// the file that replaces the old one only when complete.
//
// Thread: any (no shared state).

#include "tags/ID3V2Reader_zv.h"

/// The tag settings the writer uses.
struct TzvID3v2WriteOptions {
    bool useCrc32 = false; // CRC-32 in the extended header
    bool optimize = true;  // keep padding (1..1000 bytes, else 500); off: no padding
};

/// Length of the extended header the writer puts into a tag: 14 with a CRC, else none (0).
qint64 ExtendedHeaderSize(const TzvID3v2WriteOptions& options);

/// Builds the v2.3 image of frames: header, extended header (only with a CRC), frames in v2.3
/// form, padding.
/// Frames marked for removal when the tag or file changes (the preservation flags) are deleted
/// from frames. info.tagSize (as read and repaired; 0 without a tag) sets the padding;
/// info.paddingSize receives the padding written. Throws EV2InternalError(fileName) when the
/// image would not have the planned length or is too large for a tag.
QByteArray BuildID3v2Image(TzvFrames& frames, TzvID3v2Info& info, const TzvID3v2WriteOptions& options,
                           const QString& fileName);

/// Puts image into fileName in place of its first info.totalSize bytes (0: the file had no
/// tag). A read-only file is made writable for its owner first (with a log line under module
/// "ID3V2"). Throws EV2WriteFailOpen with the reason; the audio is never lost.
void WriteID3v2Image(const QString& fileName, const QByteArray& image, qint64 totalSize);
