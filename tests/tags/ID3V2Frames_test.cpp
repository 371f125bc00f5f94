// Typed access to the frames Zevo uses: texts, comments, private frames, popularimeters,
// pictures, and how FindFrame treats unusable frames.

#include "TagFixtures.h"
#include "tags/ID3V2_zv.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Wraps the frames in a v2.3 tag with 16 bytes of padding and reads it from memory, not for
// writing; "mem.mp3" serves only as the name.
TzvID3v2 TagOf(const QByteArray& frames) {
    QBuffer buffer;
    buffer.setData(Tag(3, 0, frames, 16));
    buffer.open(QIODevice::ReadOnly);
    TzvID3v2 tag;
    tag.ReadFromDevice(buffer, "mem.mp3", false);
    return tag;
}

TEST(ID3V2Frames, WritesTextFramesInZevoForm) {
    TzvID3v2 tag;
    tag.WriteTextFrame("TIT2", "Hi");
    tag.WriteTextFrame("TSOP", "");
    ASSERT_EQ(tag.FrameCount(), 2);
    // Text frames are written as encoding byte 1 followed by UTF-16 with the little-endian mark.
    EXPECT_EQ(tag.Frames()[0].data, QByteArray("\x01\xFF\xFEH\0i\0", 7));
    EXPECT_EQ(tag.Frames()[1].data, QByteArray("\x01\xFF\xFE", 3)); // the mark even for ""
    // An existing frame (found without regard to case) is replaced and loses its flags.
    TzvID3v2 read = TagOf(Frame23("TIT2", QByteArray(1, '\x07') + Latin1Text("Old"), 0x20, 0x20));
    read.WriteTextFrame("tit2", "New");
    ASSERT_EQ(read.FrameCount(), 1);
    EXPECT_FALSE(read.Frames()[0].readOnly);
    EXPECT_FALSE(read.Frames()[0].grouping);
    EXPECT_EQ(read.ReadTextFrame("TIT2"), "New");
}

TEST(ID3V2Frames, FindFrameDropsUnusableFrames) {
    // FindFrame drops every unusable frame it passes, whatever its id: an empty WOAR, an encrypted
    // TIT2 (format flag 0x40) and a TPE1 whose compressed data does not inflate. That is why the
    // count falls from 4 to 1 and the usable TIT2 ends up at index 0.
    TzvID3v2 tag = TagOf(Frame23("WOAR", {}) + Frame23("TIT2", QByteArray("\x01xx", 3), 0, 0x40) +
                         Frame23("TPE1", QByteArray("\0\0\0\x10zz", 6), 0, 0x80) + // not zlib data
                         Frame23("TIT2", Latin1Text("Usable")));
    ASSERT_EQ(tag.FrameCount(), 4);
    EXPECT_EQ(tag.FindFrame("TIT2"), 0);
    EXPECT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(tag.ReadTextFrame("TIT2"), "Usable");
    // With 1 as the second argument there is no further TIT2 to find, so the result is -1.
    EXPECT_EQ(tag.FindFrame("TIT2", 1), -1);
}

TEST(ID3V2Frames, Comments) {
    const QByteArray withDescription = QByteArray("\0eng" "iTunNORM\0 0000", 18);
    // The inserted zero sits after the upper-case language "ENG" and gives an empty description.
    // "ENG" is still found by "eng", and "iTunNORM" by "itunnorm", so language and description are
    // compared without regard to case.
    const QByteArray empty = QByteArray("\0ENGComment", 11).insert(4, '\0'); // "eng", "" then text
    // UTF-16 frame: encoding 1, "eng", an empty description made of a mark plus a two-byte
    // terminator, then marked text "Z".
    const QByteArray utf16 = QByteArray("\x01" "eng\xFF\xFE\0\0\xFF\xFEZ\0", 12);
    TzvID3v2 tag = TagOf(Frame23("COMM", withDescription) + Frame23("COMM", empty));
    EXPECT_EQ(tag.ReadComment("eng", ""), "Comment");
    EXPECT_EQ(tag.ReadComment("eng", "itunnorm"), "0000");
    EXPECT_EQ(tag.ReadComment("deu", ""), "");

    // A comment with a description is not the one without.
    TzvID3v2 only = TagOf(Frame23("COMM", withDescription));
    EXPECT_EQ(only.ReadComment("eng", ""), "");
    // UTF-16 with an empty description that carries a byte-order mark.
    EXPECT_EQ(TagOf(Frame23("COMM", utf16)).ReadComment("eng", ""), "Z");

    only.WriteComment("eng", "", "Mine");
    ASSERT_EQ(only.FrameCount(), 2);
    // A new comment frame is appended in UTF-16: encoding 1, language, an empty description
    // written as mark plus terminator, then the marked text. A second WriteComment with the same
    // language and description replaces that frame, so the count stays 2.
    EXPECT_EQ(only.Frames()[1].data, QByteArray("\x01" "eng\xFF\xFE\0\0\xFF\xFEM\0i\0n\0e\0", 18));
    EXPECT_EQ(only.ReadComment("ENG", ""), "Mine");
    only.WriteComment("eng", "", "Again");
    EXPECT_EQ(only.FrameCount(), 2);
    EXPECT_EQ(only.ReadComment("eng", ""), "Again");
}

TEST(ID3V2Frames, PrivateFrames) {
    // The owner of the second frame is stored in lower case yet is found by the mixed-case name.
    TzvID3v2 tag = TagOf(Frame23("PRIV", QByteArray("WM/Peak\0\x01\x02", 10)) +
                         Frame23("PRIV", QByteArray("zevo-vrms\0" "746", 13)));
    EXPECT_EQ(tag.ReadPrivate("Zevo-VRMS"), "746");
    EXPECT_EQ(tag.ReadPrivate("Other"), "");
    tag.WritePrivate("Zevo-VRMS", "1234");
    EXPECT_EQ(tag.FrameCount(), 2);
    // WritePrivate replaces the matching frame in place at index 1. It stores the owner, a zero,
    // then UTF-16 text with a mark and no encoding byte.
    EXPECT_EQ(tag.Frames()[1].data, QByteArray("Zevo-VRMS\0\xFF\xFE" "1\0" "2\0" "3\0" "4\0", 20));
    EXPECT_EQ(tag.ReadPrivate("Zevo-VRMS"), "1234");
}

TEST(ID3V2Frames, Popularimeters) {
    // POPM layout: e-mail, a zero, a rating byte, then a big-endian counter. 0xA17A3E65 is
    // 2709143141, and the e-mail matches without regard to case.
    const QByteArray wmp = QByteArray("Windows Media Player 9 Series\0\xFF\xA1\x7A\x3E\x65", 35);
    TzvID3v2 tag = TagOf(Frame23("POPM", wmp) + Frame23("POPM", QByteArray("Zevo-User\0\x03", 11)));
    const TzvPopularimeter wm = tag.ReadPopularimeter("windows media player 9 series");
    EXPECT_EQ(wm.rating, 255);
    EXPECT_EQ(wm.counter, 2709143141u);
    const TzvPopularimeter short_ = tag.ReadPopularimeter("Zevo-User");
    EXPECT_EQ(short_.rating, 3);
    EXPECT_EQ(short_.counter, 0u) << "fewer than five bytes after the e-mail";
    EXPECT_EQ(tag.ReadPopularimeter("nobody").rating, 0);

    tag.WritePopularimeter("Zevo-User", 2, 0x01020304);
    EXPECT_EQ(tag.FrameCount(), 2);
    // The rewritten frame keeps its position; rating 2 and counter 0x01020304 follow the e-mail
    // and its zero.
    EXPECT_EQ(tag.Frames()[1].data, QByteArray("Zevo-User\0\x02\x01\x02\x03\x04", 15));
}

TEST(ID3V2Frames, Pictures) {
    QImage big(600, 300, QImage::Format_ARGB32);
    // Transparent pixels are laid over white, so the stored JPEG reads near-white (gray above
    // 240).
    big.fill(QColor(255, 0, 0, 0)); // fully transparent: becomes white
    TzvID3v2 tag;
    tag.SetTagPicture(big);
    ASSERT_EQ(tag.FrameCount(), 1);
    const QByteArray& data = tag.Frames()[0].data;
    // The stored frame holds encoding 0, the MIME type, a zero, picture type 3 (front cover), an
    // empty description and then JPEG data. The 600×300 source is stored at 150×75, keeping its
    // 2:1 ratio.
    EXPECT_EQ(data.first(13), QByteArray("\0image/jpg\0\x03\0", 13));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(data.sliced(13), "JPEG"));
    EXPECT_EQ(stored.size(), QSize(150, 75));
    EXPECT_GT(qGray(stored.pixel(10, 10)), 240);
    EXPECT_EQ(tag.GetTagPicture().size(), QSize(150, 75));

    // A small picture is not enlarged.
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::blue);
    tag.SetTagPicture(small);
    EXPECT_EQ(tag.FrameCount(), 1);
    EXPECT_EQ(tag.GetTagPicture().size(), QSize(40, 20));

    // A null image removes the picture frame instead of storing an empty one.
    tag.SetTagPicture(QImage());
    EXPECT_EQ(tag.FrameCount(), 0);
    EXPECT_TRUE(tag.GetTagPicture().isNull());

    // Another writer's frame: UTF-16 description, PNG data.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    const QByteArray frame = QByteArray("\x01image/png\0\x03\xFF\xFE" "d\0\0\0", 18) + png;
    EXPECT_EQ(TagOf(Frame23("APIC", frame)).GetTagPicture().size(), QSize(40, 20));
    // A picture frame with no image bytes, or with bytes that do not decode, reads back as a null
    // image.
    EXPECT_TRUE(TagOf(Frame23("APIC", QByteArray("\0image/png\0\x03\0", 13))).GetTagPicture().isNull());
    EXPECT_TRUE(TagOf(Frame23("APIC", QByteArray("\0image/png\0\x03\0garbage", 20))).GetTagPicture().isNull());
}

} // namespace
