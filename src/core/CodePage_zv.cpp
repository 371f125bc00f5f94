/*
 * Converts between Unicode and Windows-1252 using a 32-entry table for bytes 0x80 to 0x9F; every
 * other byte equals its Latin-1 code point in both directions. The remaining functions choose a
 * decoding by byte-order mark or by UTF-8 validity, and build UTF-16 LE or ASCII byte forms.
 */
#include "core/CodePage_zv.h"

#include <QStringDecoder>
#include <array>

namespace {
// Windows-1252 bytes 0x80-0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte for c, or -1 when Windows-1252 has none. Outside the two identity ranges it
// searches the table linearly and answers 0x80 plus the index found.
int EncodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c) return 0x80 + i;
    return -1;
}
} // namespace

QString FromCodePage(QByteArrayView bytes) {
    QString result(bytes.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : b;
    }
    return result;
}

QByteArray ToCodePage(QStringView text) {
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = EncodeChar(text[i].unicode());
        // Works per UTF-16 unit, so a character outside the BMP becomes two "?" bytes, and the
        // result length always equals text.size().
        result[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return result;
}

bool FitsCodePage(QStringView text) {
    for (QChar c : text)
        if (EncodeChar(c.unicode()) < 0) return false;
    return true;
}

QString FromUtf8OrCodePage(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any invalid sequence anywhere rejects the UTF-8 reading, and the whole input is then decoded
    // again as the code page.
    if (!decoder.hasError()) return text;
    return FromCodePage(bytes);
}

QString BytesToText(QByteArrayView bytes) {
    // A leading zero byte yields an empty text even when more bytes follow it.
    if (bytes.isEmpty() || bytes[0] == '\0') return {};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return QString::fromUtf8(bytes.sliced(3));
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes.sliced(2));
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(bytes.sliced(2));
    }
    return FromCodePage(bytes);
}

QByteArray UnicodeBytes(QStringView text, bool terminator) {
    QByteArray result;
    // With terminator, an empty text still yields FF FE 00 00; "A" without a terminator gives FF
    // FE 41 00.
    if (text.isEmpty() && !terminator) return result;
    result.reserve(2 + text.size() * 2 + 2);
    result.append('\xFF').append('\xFE');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        result.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8));
    }
    if (terminator) result.append('\0').append('\0');
    return result;
}

QByteArray AsciiBytes(QStringView text) {
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        result[i] = u < 0x80 ? static_cast<char>(u) : '?';
    }
    return result;
}
