// The byte-level codec of ID3v2 frames: texts by encoding byte and byte-order mark, string
// ends, unsynchronisation, zlib with untrusted sizes, the extended header's CRC.

#include "tags/ID3V2Frame_zv.h"

#include <QString>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace id3;

namespace {

// A row holds raw frame text, the encoding byte to decode it with, and the string expected back.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    int encoding;
    QString expected;
};

TEST(ID3V2Codec, DecodesTextByEncodingByteAndMark) {
    // In these rows a byte-order mark overrides the encoding byte, and UTF-16 without a mark is
    // read little-endian. Invalid UTF-8 falls back to the code page, and zero-separated values are
    // joined with "; ". In "odd utf16 byte dropped", the mark and "H\0" leave a lone "i" byte,
    // which is discarded, giving "H".
    const DecodeCase cases[] = {
        {"code page", QByteArray("Caf\xE9 \x80", 6), kLatin1, QString::fromUtf8("Café €")},
        {"leading zero is empty", QByteArray("\0abc", 4), kLatin1, ""},
        {"utf16 with LE mark", QByteArray("\xFF\xFEH\0i\0", 6), kUtf16, "Hi"},
        {"utf16 with BE mark", QByteArray("\xFE\xFF\0H\0i", 6), kUtf16, "Hi"},
        {"utf16 without mark is LE", QByteArray("H\0i\0", 4), kUtf16, "Hi"},
        {"utf16be without mark", QByteArray("\0H\0i", 4), kUtf16BE, "Hi"},
        {"utf16be empty", QByteArray("\0\0", 2), kUtf16BE, ""},
        {"utf8 without mark", QByteArray("Gr\xC3\xBC\xC3\x9F" "e", 7), kUtf8, QString::fromUtf8("Grüße")},
        {"utf8 with mark", QByteArray("\xEF\xBB\xBFok", 5), kUtf8, "ok"},
        {"invalid utf8 falls back to code page", QByteArray("Caf\xE9", 4), kUtf8, QString::fromUtf8("Café")},
        {"mark wins over encoding 0", QByteArray("\xFF\xFEH\0i\0", 6), kLatin1, "Hi"},
        {"trailing terminators and blanks trimmed", QByteArray(" Song \0\0", 8), kLatin1, "Song"},
        {"utf16 terminator trimmed", QByteArray("\xFF\xFEH\0i\0\0\0", 8), kUtf16, "Hi"},
        {"several values joined", QByteArray("A\0B\0", 4), kLatin1, "A; B"},
        {"several utf16 values with marks", QByteArray("\xFF\xFE" "A\0\0\0\xFF\xFE" "B\0", 10), kUtf16, "A; B"},
        {"odd utf16 byte dropped", QByteArray("\xFF\xFEH\0i", 5), kUtf16, "H"},
        {"PRIV text by mark only", QByteArray("746", 3), kByMarkOnly, "746"},
        {"nothing", QByteArray(), kLatin1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.expected) << c.name;
}

TEST(ID3V2Codec, EncodesZevoTextForm) {
    EXPECT_EQ(EncodeText(u"Hi"), QByteArray("\xFF\xFEH\0i\0", 6));
    // An empty string still encodes to the two-byte little-endian mark.
    EXPECT_EQ(EncodeText(u""), QByteArray("\xFF\xFE", 2)); // the mark alone, for readers that need one
}

TEST(ID3V2Codec, FindsStringEnds) {
    const QByteArray latin("ab\0cd", 5);
    // StringEnd counts from the start offset through the terminator, so "ab\0" from offset 0 gives
    // 3. From offset 3 there is no terminator and the remaining 2 bytes are counted; from offset
    // 5, the end, it gives 0.
    EXPECT_EQ(StringEnd(latin, 0, kLatin1), 3);
    EXPECT_EQ(StringEnd(latin, 3, kLatin1), 2); // no terminator: the rest
    EXPECT_EQ(StringEnd(latin, 5, kLatin1), 0);
    // A zero high byte of one character and the low byte of the next are not a terminator.
    const QByteArray wide("\xFF\xFE" "a\0\0b\0\0x", 9);
    // UTF-16 units are taken in aligned pairs after the mark, so the first zero pair sits at
    // offsets 6–7 and the length is 8. Read with a single-byte encoding, the zero at offset 3 ends
    // the string at 4.
    EXPECT_EQ(StringEnd(wide, 0, kUtf16), 8);
    EXPECT_EQ(StringEnd(wide, 0, kUtf8), 4);
}

TEST(ID3V2Codec, RemovesUnsynchronisation) {
    // Each FF 00 pair loses its zero: FF 00 FE FF 00 00 FF becomes FF FE FF 00 FF. Only the first
    // zero after each FF is removed, so the second zero of "00 00" stays.
    EXPECT_EQ(RemoveUnsynchronisation(QByteArray("\xFF\x00\xFE\xFF\x00\x00\xFF", 7)),
              QByteArray("\xFF\xFE\xFF\x00\xFF", 5));
}

TEST(ID3V2Codec, SizesInBothForms) {
    QByteArray bytes;
    // Sync-safe sizes carry 7 bits per byte, so 0x0FFFFFFF, the largest 28-bit value, is written
    // as four 0x7F bytes. The big-endian value follows at offset 4.
    AppendSyncSafe(bytes, 0x0FFFFFFF);
    AppendBigEndian(bytes, 0x12345678);
    EXPECT_EQ(bytes.first(4), QByteArray("\x7F\x7F\x7F\x7F", 4));
    EXPECT_EQ(ReadSyncSafe(bytes.constData()), 0x0FFFFFFFu);
    EXPECT_EQ(ReadBigEndian(bytes.constData() + 4), 0x12345678u);
}

TEST(ID3V2Codec, InflatesWhateverTheDeclaredSize) {
    const QByteArray original = QByteArray(100000, 'x') + QByteArray("tail");
    QByteArray compressed(compressBound(original.size()), '\0');
    uLongf length = compressed.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
                       reinterpret_cast<const Bytef*>(original.constData()), original.size()),
              Z_OK);
    compressed.truncate(length);
    // The size hints are zero, too small (155), exact (100004) and the largest quint32. Each must
    // inflate to the same bytes, so the declared size is never trusted as the result length.
    for (quint32 hint : {0u, 155u, 100004u, 0xFFFFFFFFu}) {
        const auto inflated = Inflate(compressed, hint);
        ASSERT_TRUE(inflated.has_value()) << hint;
        EXPECT_EQ(*inflated, original) << hint;
    }
    // A stream cut in half and bytes that are not zlib both give an empty optional rather than
    // partial data.
    EXPECT_FALSE(Inflate(compressed.first(compressed.size() / 2), 100004).has_value());
    EXPECT_FALSE(Inflate(QByteArray("not zlib"), 10).has_value());
}

TEST(ID3V2Codec, CrcRegisterIsTheComplementOfCrc32) {
    const QByteArray bytes("frame bytes");
    const quint32 standard = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size());
    // UpdateCrc keeps the register without the final inversion. Started at 0xFFFFFFFF, its result
    // is the bitwise complement of zlib's crc32 over the same bytes, and it can be continued piece
    // by piece.
    EXPECT_EQ(UpdateCrc(0xFFFFFFFF, bytes), ~standard);
    // Continuing the register over two pieces gives the same.
    EXPECT_EQ(UpdateCrc(UpdateCrc(0xFFFFFFFF, bytes.first(5)), bytes.sliced(5)), ~standard);
}

} // namespace
