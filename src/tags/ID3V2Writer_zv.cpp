/*
 * Builds an ID3v2.3 tag image from a frame list and puts it into a file. BuildID3v2Image drops
 * frames carrying a preservation flag and serialises each remaining frame through FrameBytes,
 * keeping a running CRC and byte count. It sets padding from the previously declared tag size and
 * fills the header and optional extended header into space reserved at the front. WriteID3v2Image
 * overwrites the old tag in place when the image has exactly the old tag's length; otherwise it
 * goes through ReplaceFileHead.
 */
#include "tags/ID3V2Writer_zv.h"

#include "tags/ID3V2Errors_zv.h"
#include "tags/SafeFile_zv.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace id3;

// Padding policy with optimize on: the room left over from the old tag is kept when it is 1 to
// 1000 bytes, else 500 bytes are written.
constexpr qint64 kDefaultPadding = 500;
constexpr qint64 kMaxKeptPadding = 1000;
constexpr qint64 kMaxTagSize = 0x0FFFFFFF; // what four 7-bit groups can hold

// The frame in v2.3 form: header, extra bytes, data.
QByteArray FrameBytes(const TzvFrame& frame) {
    // The extra bytes follow the flag order: a four-byte decompressed size, then the encryption
    // method byte, then the group id byte.
    QByteArray extra;
    quint8 format = 0;
    if (frame.compression) {
        format |= 0x80;
        AppendBigEndian(extra, frame.decompressedSize);
    }
    if (frame.encryption) {
        format |= 0x40;
        extra.append(char(frame.encryptionMethod));
    }
    if (frame.grouping) {
        format |= 0x20;
        extra.append(char(frame.groupId));
    }
    QByteArray bytes(frame.header.id, 4);
    bytes.reserve(10 + extra.size() + frame.data.size());
    // The size field counts the extra bytes and the data but not the 10-byte frame header; for
    // example, a compressed frame with 100 data bytes gets 104.
    AppendBigEndian(bytes, quint32(extra.size() + frame.data.size()));
    // The status byte in v2.3 form: the preservation flags never get here, read-only is 0x20.
    bytes.append(char(frame.readOnly ? 0x20 : 0x00));
    bytes.append(char(format));
    bytes.append(extra).append(frame.data);
    return bytes;
}

} // namespace

qint64 ExtendedHeaderSize(const TzvID3v2WriteOptions& options) { return options.useCrc32 ? 14 : 0; }

QByteArray BuildID3v2Image(TzvFrames& frames, TzvID3v2Info& info, const TzvID3v2WriteOptions& options,
                           const QString& fileName) {
    // The extended header is written only to carry the CRC: widespread readers (TagLib among
    // them) misread a v2.3 extended header and then find no frames at all.
    const qint64 extHeaderSize = ExtendedHeaderSize(options);
    // Zero bytes hold the place of the header and extended header, which are written last because
    // the tag size and the CRC depend on the frames.
    QByteArray image(10 + extHeaderSize, '\0');
    quint32 crc = 0xFFFFFFFF;
    qint64 frameBytes = 0;
    for (auto it = frames.begin(); it != frames.end();) {
        if (it->tagAlterPreservation || it->fileAlterPreservation) {
            // Erasing here also removes the frame from the caller's list, so the list matches what
            // is written.
            it = frames.erase(it);
            continue;
        }
        const QByteArray bytes = FrameBytes(*it);
        image.append(bytes);
        crc = UpdateCrc(crc, bytes);
        frameBytes += bytes.size();
        ++it;
    }

    // Worked example without a CRC and an old tagSize of 2000: frames of 1700 bytes leave 300,
    // which is kept; 900 bytes leave 1100, and 1900 leave 100 from a 2000-byte tag, while frames
    // of 2100 bytes give a negative value; out-of-range results become 500.
    qint64 padding = info.tagSize - extHeaderSize - frameBytes;
    if (!options.optimize)
        padding = 0;
    else if (padding < 1 || padding > kMaxKeptPadding)
        padding = kDefaultPadding;
    image.append(QByteArray(padding, '\0'));
    info.paddingSize = padding;

    const qint64 tagSize = extHeaderSize + frameBytes + padding;
    // The size is stored syncsafe in 28 bits, so larger tags cannot be expressed.
    if (tagSize > kMaxTagSize) throw EV2InternalError(fileName);
    QByteArray header("ID3\x03\x00", 5);
    header.append(options.useCrc32 ? char(TzvID3v2Info::kExtendedHeader) : '\0');
    AppendSyncSafe(header, quint32(tagSize));
    // The header is 10 bytes: five fixed bytes, the flag byte and four syncsafe size bytes.
    image.replace(0, header.size(), header);
    if (options.useCrc32) {
        QByteArray extended;
        // The extended header's size field excludes its own four bytes (10), followed by flag 0x80
        // (CRC present), the padding size and the CRC.
        AppendBigEndian(extended, quint32(extHeaderSize - 4));
        extended.append('\x80').append('\0');
        AppendBigEndian(extended, quint32(padding));
        AppendBigEndian(extended, crc);
        image.replace(10, extended.size(), extended);
    }

    if (image.size() != 10 + tagSize) throw EV2InternalError(fileName);
    return image;
}

void WriteID3v2Image(const QString& fileName, const QByteArray& image, qint64 totalSize) {
    QString error;
    if (EnsureOwnerWritable(fileName, QStringLiteral("ID3V2"), &error) == TzvWritableResult::Failed)
        throw EV2WriteFailOpen::ReadOnly(fileName, error);

    // A file without a tag (totalSize 0) never matches a non-empty image, so it always takes the
    // copy path.
    if (image.size() == totalSize) {
        // Same length: only the tag's bytes are overwritten, the audio is not touched.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadWrite)) throw EV2WriteFailOpen::CannotOpen(fileName);
        if (file.write(image) != image.size() || !file.flush())
            throw EV2WriteFailOpen::WriteFailed(fileName, file.errorString());
        return;
    }
    if (!QFileInfo(fileName).isWritable()) throw EV2WriteFailOpen::CannotOpen(fileName);
    switch (ReplaceFileHead(fileName, image, totalSize, &error)) {
    case TzvReplaceError::None: return;
    case TzvReplaceError::CannotCreate:
    case TzvReplaceError::CannotReplace: throw EV2WriteFailOpen::NoBackup(fileName, error);
    case TzvReplaceError::WriteFailed: throw EV2WriteFailOpen::WriteFailed(fileName, error);
    }
}
