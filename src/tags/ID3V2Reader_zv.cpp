#include "tags/ID3V2Reader_zv.h"

#include "tags/ID3V2Errors_zv.h"

#include <QIODevice>
#include <algorithm>

namespace {

using namespace id3;

// Bytes the size check looks at behind the declared end of the tag.
constexpr qint64 kLookBehindTag = 2490;
// A frame header that is not valid this close to the start is searched for byte by byte
// (some writers displace the first frame by a few bytes); further on it means padding or audio.
constexpr qsizetype kDisplacedFrameWindow = 24;

const QString kReportIndent = QString(41, u' ');

quint8 Byte(QByteArrayView data, qsizetype i) { return static_cast<quint8>(data[i]); }

bool IsSyncSecondByte(quint8 b) { return b == 0xF2 || b == 0xF3 || b == 0xFA || b == 0xFB; }

// v2.3: 4-byte big-endian size not counting itself (6 or 10), flags, padding size, CRC.
// v2.4: size in 7-bit groups counting itself, flag-byte count, flags, then the flag data.
// An extended header whose size does not fit is treated as absent: some writers set the flag
// without writing one, and the frames then start right after the header.
void ReadExtendedHeader(QByteArrayView tag, TzvID3v2Info& info) {
    if (tag.size() < 6) return;
    if (info.versionMajor == 3) {
        const qint64 size = qint64(ReadBigEndian(tag.data())) + 4;
        if (size < 10 || size > 14 || size > tag.size()) return;
        info.extHeaderSize = size;
        info.crcPresent = (Byte(tag, 4) & 0x80) != 0 && size >= 14;
        if (info.crcPresent) info.storedCrc = ReadBigEndian(tag.data() + 10);
        return;
    }
    const qint64 size = ReadSyncSafe(tag.data());
    if (size < 6 || size > 15 || size > tag.size()) return;
    info.extHeaderSize = size;
    const quint8 flags = Byte(tag, 5);
    qsizetype pos = 6;
    // Each flag that is set is followed by a length byte and that many bytes of data.
    auto flagData = [&](int expected) -> QByteArrayView {
        if (pos >= size) return {};
        const int length = Byte(tag, pos);
        if (length != expected || pos + 1 + length > size) return {};
        QByteArrayView data = tag.sliced(pos + 1, length);
        pos += 1 + length;
        return data;
    };
    if (flags & 0x40) {
        info.updateFlag = true;
        flagData(0);
    }
    if (flags & 0x20) {
        const QByteArrayView crc = flagData(5);
        if (crc.size() == 5) {
            info.crcPresent = true;
            info.storedCrc = (quint32(Byte(crc, 0) & 0x7F) << 28) | ReadSyncSafe(crc.data() + 1);
        }
    }
    if (flags & 0x10) {
        const QByteArrayView restrictions = flagData(1);
        if (restrictions.size() == 1) {
            info.hasRestrictions = true;
            info.restrictions = Byte(restrictions, 0);
        }
    }
}

void DecodeFrameFlags(TzvFrame& frame, int version) {
    const quint8 status = frame.header.status, format = frame.header.format;
    if (version == 3) {
        frame.tagAlterPreservation = status & 0x80;
        frame.fileAlterPreservation = status & 0x40;
        frame.readOnly = status & 0x20;
        frame.compression = format & 0x80;
        frame.encryption = format & 0x40;
        frame.grouping = format & 0x20;
    } else {
        frame.tagAlterPreservation = status & 0x40;
        frame.fileAlterPreservation = status & 0x20;
        frame.readOnly = status & 0x10;
        frame.grouping = format & 0x40;
        frame.compression = format & 0x08;
        frame.encryption = format & 0x04;
        frame.unsynchronisation = format & 0x02;
        frame.dataLengthIndicator = format & 0x01;
    }
}

qsizetype ExtraLength(const TzvFrame& frame, int version) {
    // In v2.4 the four size bytes belong to the data-length indicator, which compression requires
    // but which may also come alone (for example with unsynchronisation).
    const bool sizeBytes = version == 3 ? frame.compression : frame.dataLengthIndicator;
    return (sizeBytes ? 4 : 0) + (frame.encryption ? 1 : 0) + (frame.grouping ? 1 : 0);
}

void DecodeExtra(TzvFrame& frame, int version) {
    const QByteArrayView extra = frame.extra;
    qsizetype pos = 0;
    if (version == 3) {
        if (frame.compression) frame.decompressedSize = ReadBigEndian(extra.data() + std::exchange(pos, pos + 4));
        if (frame.encryption) frame.encryptionMethod = Byte(extra, pos++);
        if (frame.grouping) frame.groupId = Byte(extra, pos++);
    } else {
        if (frame.grouping) frame.groupId = Byte(extra, pos++);
        if (frame.encryption) frame.encryptionMethod = Byte(extra, pos++);
        if (frame.dataLengthIndicator) frame.decompressedSize = ReadSyncSafe(extra.data() + pos);
    }
}

quint32 FrameSize(const char* sizeBytes, int version) {
    if (version == 3) return ReadBigEndian(sizeBytes);
    // A v2.4 size whose bytes use their high bit cannot be in 7-bit groups: some writers store
    // v2.3-style sizes in v2.4 tags.
    for (int i = 0; i < 4; ++i)
        if (static_cast<quint8>(sizeBytes[i]) & 0x80) return ReadBigEndian(sizeBytes);
    return ReadSyncSafe(sizeBytes);
}

// Reads the frames from pos on; returns the position after the last frame read.
qsizetype ReadFrames(QByteArrayView tag, qsizetype pos, TzvID3v2Info& info, TzvFrames& frames, quint32& crc) {
    const int version = info.versionMajor;
    const qsizetype end = tag.size();
    qsizetype framesEnd = pos;
    while (end - pos >= 10) {
        const char* h = tag.data() + pos;
        if (!IsValidFrameId(h) || h[4] != 0) {
            if (pos > kDisplacedFrameWindow) break;
            ++pos;
            continue;
        }
        const qint64 size = FrameSize(h + 4, version);
        if (size > end - pos - 10) break; // the frame would run past the tag
        TzvFrame frame;
        std::copy_n(h, 4, frame.header.id);
        std::copy_n(reinterpret_cast<const quint8*>(h + 4), 4, frame.header.size);
        frame.header.status = static_cast<quint8>(h[8]);
        frame.header.format = static_cast<quint8>(h[9]);
        DecodeFrameFlags(frame, version);
        const QByteArrayView body = tag.sliced(pos + 10, size);
        crc = UpdateCrc(crc, tag.sliced(pos, 10 + size));
        pos += 10 + size;
        framesEnd = pos;
        const qsizetype extraLength = ExtraLength(frame, version);
        if (extraLength > size) continue; // flags promise more than the frame holds: dropped
        frame.extra = body.first(extraLength).toByteArray();
        DecodeExtra(frame, version);
        const QByteArrayView data = body.sliced(extraLength);
        const bool unsynchronised =
            version == 4 && (frame.unsynchronisation || (info.flags & TzvID3v2Info::kUnsynchronisation));
        frame.data = unsynchronised ? RemoveUnsynchronisation(data) : data.toByteArray();
        frames.push_back(std::move(frame));
    }
    return framesEnd;
}

// The size check and repair: the bytes behind the declared tag should be the audio's first
// frame sync. memory holds the file from offset 10 on.
QString RepairTagSize(QByteArrayView memory, qsizetype framesEnd, const QString& fileName, TzvID3v2Info& info) {
    const qsizetype b = info.totalSize - 10;
    if (b < 0 || b + 1 >= memory.size()) return {}; // nothing behind the tag to look at
    const quint8 b0 = Byte(memory, b), b1 = Byte(memory, b + 1);
    if (b0 == 0xFF || IsSyncSecondByte(b1)) return {};

    const QString heading = QStringLiteral("Tag-aligment error in file: ") + fileName + QStringLiteral("\r\n");
    QString report = heading;
    qsizetype p = -1;
    if ((b0 || b1) && b >= 2 && Byte(memory, b - 1) && Byte(memory, b - 2)) {
        report += kReportIndent + QStringLiteral("- Invalid TagSize... finding sync signal\r\n");
        // The frames read so far cannot hold the audio, so the search starts behind them.
        for (qsizetype i = std::min(framesEnd, b); i + 1 < memory.size(); ++i)
            if (Byte(memory, i) == 0xFF && IsSyncSecondByte(Byte(memory, i + 1))) {
                p = i;
                break;
            }
    } else if (b0 || b1) {
        p = b;
    } else {
        for (qsizetype i = b; i < memory.size(); ++i)
            if (Byte(memory, i)) {
                p = i;
                break;
            }
        if (p < 0) return {}; // only zeros follow: nothing to fix
    }
    if (p >= 0) {
        info.tagSize = p;
        if (p + 10 != info.totalSize) {
            report += kReportIndent + QStringLiteral("- Current TagSize: %1\r\n").arg(info.totalSize);
            info.totalSize = p + 10;
            report += kReportIndent + QStringLiteral("- Suggested TagSize: %1\r\n").arg(info.totalSize);
        }
    } else {
        report += kReportIndent + QStringLiteral("- No sync found... can't fix tag");
    }
    return report == heading ? QString() : report;
}

} // namespace

bool ReadID3v2Tag(QIODevice& device, const QString& fileName, bool forWriting, bool autoFix, TzvID3v2Info& info,
                  TzvFrames& frames, QString* repairReport) {
    info = {};
    frames.clear();
    if (repairReport) repairReport->clear();
    if (!device.seek(0)) throw EV2TagUnreadable(fileName);
    const qint64 fileSize = device.size();
    const QByteArray header = device.read(10);
    if (header.size() < 10) throw EV2TagUnreadable(fileName);
    if (!header.startsWith("ID3") || (header[3] != 3 && header[3] != 4)) return false;

    info.tagPresent = true;
    info.versionMajor = static_cast<quint8>(header[3]);
    info.versionRevision = static_cast<quint8>(header[4]);
    info.flags = static_cast<quint8>(header[5]);
    info.tagSize = ReadSyncSafe(header.data() + 6);
    // A v2.4 header may announce a footer; it counts only when its bytes ("3DI") are really
    // behind the tag, since a save replaces totalSize bytes and must never take audio with it.
    const bool footerFlag = info.versionMajor == 4 && (info.flags & TzvID3v2Info::kFooter);
    info.totalSize = info.tagSize + 10;
    if (fileSize < info.totalSize - (footerFlag ? 0 : 10)) throw EV2TagUnreadable(fileName);

    // Only the tag and a few bytes behind it come into memory, never more than the file holds.
    const qint64 wanted = info.totalSize + (footerFlag ? 10 : 0) + (forWriting ? kLookBehindTag : 4);
    const QByteArray memory = device.read(std::min(wanted, fileSize - 10));
    if (footerFlag && memory.size() >= info.tagSize + 10 &&
        QByteArrayView(memory).sliced(info.tagSize, 3) == QByteArrayView("3DI"))
        info.totalSize += 10;
    const QByteArrayView declared = QByteArrayView(memory).first(std::min<qint64>(info.tagSize, memory.size()));
    // A v2.3 tag flagged as unsynchronised is unsynchronised as a whole; v2.4 does it per frame.
    const QByteArray decoded = (info.versionMajor == 3 && (info.flags & TzvID3v2Info::kUnsynchronisation))
                                   ? RemoveUnsynchronisation(declared)
                                   : QByteArray();
    const QByteArrayView tag = decoded.isNull() ? declared : QByteArrayView(decoded);

    if (info.flags & TzvID3v2Info::kExtendedHeader) ReadExtendedHeader(tag, info);

    quint32 crc = 0xFFFFFFFF;
    qsizetype framesEnd = info.extHeaderSize;
    if (info.tagSize > 0) framesEnd = ReadFrames(tag, info.extHeaderSize, info, frames, crc);

    if (forWriting && autoFix) {
        const QString report = RepairTagSize(memory, framesEnd, fileName, info);
        if (repairReport) *repairReport = report;
    }

    if (info.versionMajor == 4 && framesEnd < tag.size()) crc = UpdateCrc(crc, tag.sliced(framesEnd));
    if (info.crcPresent) {
        info.crcValid = info.storedCrc == crc;
        info.storedCrc = crc;
    }
    info.paddingSize = std::max<qint64>(0, info.tagSize - framesEnd);
    return true;
}
