/*
 * Codes the byte-level parts of ID3v2 frames: text values by encoding byte or byte-order mark,
 * terminated strings, four-byte sizes in plain and 7-bit form, unsynchronisation, zlib inflation
 * and the extended-header CRC. The functions keep no state. Callers pass offsets and the previous
 * CRC register explicitly, and DecodeText relies on StringEnd to cut each value at its terminator.
 * TzvFrame only gets its ID set and its flags reset here.
 */
#include "tags/ID3V2Frame_zv.h"

#include "core/CodePage_zv.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <zlib.h>

void TzvFrame::SetId(QByteArrayView id) {
    // Shorter IDs are padded with blanks and longer ones cut: "TIT" becomes "TIT ".
    for (int i = 0; i < 4; ++i) header.id[i] = i < id.size() ? id[i] : ' ';
}

void TzvFrame::ClearFlags() {
    header.status = 0;
    header.format = 0;
    extra.clear();
    tagAlterPreservation = fileAlterPreservation = readOnly = false;
    grouping = compression = encryption = unsynchronisation = dataLengthIndicator = false;
    decompressedSize = 0;
    encryptionMethod = 0;
    groupId = 0;
}

namespace id3 {
namespace {

struct InflateEnd {
    void operator()(z_stream* zs) const { inflateEnd(zs); }
};

bool IsWide(int encoding) { return encoding == kUtf16 || encoding == kUtf16BE; }

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless);
    // An odd trailing byte cannot form a UTF-16 unit and is dropped, so 5 bytes decode as 4.
    return decoder.decode(bytes.first(bytes.size() & ~qsizetype(1)));
}

// One value (no terminators inside): a byte-order mark wins, then the encoding byte.
QString DecodeValue(QByteArrayView bytes, int encoding) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Marks are skipped before decoding; after a UTF-8 mark, invalid UTF-8 still falls back to the
    // code page.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return FromUtf8OrCodePage(bytes.sliced(3));
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(bytes.sliced(2), false);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(bytes.sliced(2), true);
    switch (encoding) {
    case kUtf16: return DecodeUtf16(bytes, false);
    case kUtf16BE: return DecodeUtf16(bytes, true);
    case kUtf8: return FromUtf8OrCodePage(bytes);
    default: return FromCodePage(bytes);
    }
}

} // namespace

QString TrimControls(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() < 33) ++start;
    while (end > start && text[end - 1].unicode() < 33) --end;
    return text.mid(start, end - start);
}

QString DecodeText(QByteArrayView bytes, int encoding) {
    QStringList values;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // A value is 16-bit when its encoding says so or when it starts with a UTF-16 mark.
        const QByteArrayView rest = bytes.sliced(start);
        const bool wideMark = rest.startsWith("\xFF\xFE") || rest.startsWith("\xFE\xFF");
        // With an 8-bit encoding, a UTF-16 mark switches only the terminator search to 2-byte
        // units, and DecodeValue decodes by the mark. With encoding 0, FF FE 41 00 00 00 gives
        // length 6 and decodes 4 bytes as "A".
        const int valueEncoding = wideMark && !IsWide(encoding) ? int(kUtf16) : encoding;
        const qsizetype length = StringEnd(bytes, start, valueEncoding);
        const qsizetype unit = IsWide(valueEncoding) ? 2 : 1;
        const bool terminated = length >= unit && rest.first(length).endsWith(QByteArrayView("\0\0", unit));
        // Only a terminator at the very start empties the whole text. Later empty values are just
        // skipped, so "a\0\0b" becomes "a; b".
        if (start == 0 && terminated && length == unit) return {}; // starts with a terminator
        const QString value = TrimControls(DecodeValue(rest.first(terminated ? length - unit : length), encoding));
        if (!value.isEmpty()) values.append(value);
        // StringEnd returns at least 1 while start is inside bytes, so the loop always advances.
        start += length;
    }
    return values.join(QStringLiteral("; "));
}

QByteArray EncodeText(QStringView text) {
    return text.isEmpty() ? QByteArray("\xFF\xFE", 2) : UnicodeBytes(text);
}

qsizetype StringEnd(QByteArrayView bytes, qsizetype offset, int encoding) {
    if (offset < 0 || offset >= bytes.size()) return 0;
    if (IsWide(encoding)) {
        // Pairs are counted from offset, so a 00 00 split across two units is no terminator: 41 00
        // 00 42 00 00 ends after 6 bytes.
        for (qsizetype i = offset; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i + 2 - offset;
        return bytes.size() - offset;
    }
    const qsizetype zero = bytes.indexOf('\0', offset);
    return zero < 0 ? bytes.size() - offset : zero + 1 - offset;
}

quint32 ReadBigEndian(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint32 ReadSyncSafe(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Only the low 7 bits of each byte count: 00 00 02 01 reads as 2*128+1 = 257.
    return (quint32(b[0] & 0x7F) << 21) | (quint32(b[1] & 0x7F) << 14) | (quint32(b[2] & 0x7F) << 7) |
           quint32(b[3] & 0x7F);
}

void AppendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void AppendSyncSafe(QByteArray& out, quint32 value) {
    // Bits from 28 up are dropped.
    out.append(char((value >> 21) & 0x7F))
        .append(char((value >> 14) & 0x7F))
        .append(char((value >> 7) & 0x7F))
        .append(char(value & 0x7F));
}

QByteArray RemoveUnsynchronisation(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        // Only the one 00 right after an FF is skipped: FF 00 00 becomes FF 00.
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
    return out;
}

std::optional<QByteArray> Inflate(QByteArrayView compressed, quint32 sizeHint) {
    // Deflate cannot expand data more than about 1032 times; a larger output is not real.
    const qint64 limit = qint64(compressed.size()) * 1032 + 1024;
    // With 10 input bytes the limit is 11344; a hint of 0 starts the buffer at 256 bytes, and it
    // doubles up to that limit.
    qint64 capacity = std::clamp<qint64>(sizeHint, 256, limit);
    QByteArray out(capacity, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    // Ended on every way out, a resize that throws included.
    const std::unique_ptr<z_stream, InflateEnd> ended(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    int rc = Z_OK;
    while (true) {
        // Recomputed each round because resize may move the buffer.
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + zs.total_out;
        zs.avail_out = static_cast<uInt>(capacity - qint64(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR here only means the output was full, so the loop grows the buffer and
        // retries.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        // Output space left over means inflate stopped for lack of input before the stream ended.
        if (zs.avail_out > 0) break; // input used up without the end of the stream
        // At the limit without the end of the stream, the data is rejected as not real.
        if (capacity >= limit) break;
        capacity = std::min(limit, capacity * 2);
        out.resize(capacity);
    }
    if (rc != Z_STREAM_END) return std::nullopt;
    out.truncate(qsizetype(zs.total_out));
    return out;
}

quint32 UpdateCrc(quint32 reg, QByteArrayView bytes) {
    // zlib's crc32 works on the inverted register, with the final inversion built in.
    return ~quint32(crc32(~reg, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

bool IsValidFrameId(const char* id) {
    // Reads exactly four bytes, and only ASCII digits and letters pass, so a zero byte of padding
    // fails.
    for (int i = 0; i < 4; ++i) {
        const char c = id[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

} // namespace id3
