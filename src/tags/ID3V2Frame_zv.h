#pragma once
// ID3v2 frames as read from a tag, and the byte-level codec shared by the tag reader, the tag
// writer and the typed frame access: text decoding by the frame's encoding byte, the text form
// Zevo writes, string ends, sizes (big-endian and 7-bit groups), unsynchronisation, zlib.
//
// Thread-safe (pure functions and plain values).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

/// The 10-byte frame header as stored: ID, size (big-endian in v2.3, 7-bit groups in v2.4),
/// status flags, format flags.
struct TzvFrameHeader {
    char id[4] = {0, 0, 0, 0};
    quint8 size[4] = {0, 0, 0, 0};
    quint8 status = 0;
    quint8 format = 0;

    QByteArray Id() const { return QByteArray(id, 4); }
};

/// One frame. `data` is the frame's content with unsynchronisation already removed; `extra`
/// the frame-header additions as read (decompressed size, encryption method, group id).
struct TzvFrame {
    TzvFrameHeader header;
    QByteArray extra;
    QByteArray data;
    bool tagAlterPreservation = false;
    bool fileAlterPreservation = false;
    bool readOnly = false;
    bool grouping = false;
    bool compression = false;
    bool encryption = false;
    bool unsynchronisation = false;   // v2.4 frame flag, as read (data is already decoded)
    bool dataLengthIndicator = false; // v2.4 frame flag, as read
    quint32 decompressedSize = 0;
    quint8 encryptionMethod = 0;
    quint8 groupId = 0;

    QByteArray Id() const { return header.Id(); }
    /// Sets the ID (first four bytes of id, padded with blanks).
    void SetId(QByteArrayView id);
    /// Clears every flag and the extra bytes (the frame is then written as plain data).
    void ClearFlags();
};

using TzvFrames = std::vector<TzvFrame>;

namespace id3 {

/// The frame text encodings (the first byte of text frames).
enum TextEncoding : int { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3, kByMarkOnly = -1 };

/// Decodes a frame text. Empty when the first character is a terminator. A byte-order mark at
/// the start of a value wins (UTF-8, UTF-16 LE/BE, skipped); otherwise the encoding decides:
/// 0 the code page (Windows-1252), 1 UTF-16 (little-endian without a mark), 2 UTF-16 BE,
/// 3 UTF-8 (code page when not valid UTF-8); any other value (kByMarkOnly) the code page.
/// Several values separated by terminators are joined with "; ". Blanks and control characters
/// at both ends of each value are trimmed.
QString DecodeText(QByteArrayView bytes, int encoding);
/// The text form Zevo writes: FF FE and UTF-16 LE code units, no terminator. An empty text is
/// the mark alone: a UTF-16 text without its mark makes other readers (FFmpeg) skip the frame.
QByteArray EncodeText(QStringView text);
/// Number of bytes from offset up to and including the terminator of a string in encoding
/// (one 0 byte for 8-bit encodings, an aligned 00 00 pair for 1 and 2); without a terminator
/// the rest of bytes. 0 when offset is at or past the end.
qsizetype StringEnd(QByteArrayView bytes, qsizetype offset, int encoding);

/// Trims characters with codes below 33 at both ends.
QString TrimControls(const QString& text);

/// Reads four bytes as a big-endian number / as four 7-bit groups (most significant first).
quint32 ReadBigEndian(const char* p);
quint32 ReadSyncSafe(const char* p);
/// Appends value as four big-endian bytes / four 7-bit groups (value must be below 2^28).
void AppendBigEndian(QByteArray& out, quint32 value);
void AppendSyncSafe(QByteArray& out, quint32 value);

/// Undoes unsynchronisation: every FF 00 becomes FF.
QByteArray RemoveUnsynchronisation(QByteArrayView bytes);

/// Inflates zlib data. sizeHint (the declared decompressed size) only sizes the first buffer;
/// the output never grows beyond what the input can produce (zlib's 1032:1 limit). None when
/// the data is not valid zlib data.
std::optional<QByteArray> Inflate(QByteArrayView compressed, quint32 sizeHint);

/// The CRC register of the tag's extended header: starts at 0xFFFFFFFF, reflected CRC-32
/// (0xEDB88320), no final inversion. Pass the previous register value to continue.
quint32 UpdateCrc(quint32 reg, QByteArrayView bytes);

/// True when the four bytes are 0-9, A-Z or a-z.
bool IsValidFrameId(const char* id);

} // namespace id3
