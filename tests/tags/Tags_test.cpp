// The tag set: fields from ID3v2 frames, and what a save writes under each tag setting.

#include "TagFixtures.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "tags/ID3V1_zv.h"
#include "tags/Tags_zv.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class TagsTest : public ::testing::Test {
protected:
    // Writes bytes under name in the test's temporary directory and returns the path. It uses
    // EXPECT_TRUE because gtest's ASSERT macros only work in functions returning void. The loop
    // tests use the default name each time, so every case reuses one path.
    QString Make(const QByteArray& bytes, const char* name = "song.mp3") {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    TestHome home_;
    QTemporaryDir dir_;
};

// Each case builds a version 2.3 tag around its frames and reads one field through a pointer to a
// TzvTags getter, so one loop covers different fields. A bracketed genre number is dropped,
// leaving nothing when it stands alone. An empty TPE2 falls back to TSOP. A v2.4 TDRC of
// 2010-04-03 gives the year 2010.
TEST_F(TagsTest, FieldsFromFrames) {
    using Getter = const QString& (TzvTags::*)() const;
    struct Case {
        const char* name;
        QByteArray frames;
        Getter field;
        QString expected;
    };
    auto text = [](const char* id, const char* value) { return Frame23(id, Latin1Text(value)); };
    // The COMM payloads carry explicit lengths because QByteArray stops at the first NUL when it
    // is built from a char pointer alone. The first comment has a non-empty description and is
    // passed over, so the one with an empty description supplies Said.
    const Case cases[] = {
        {"title", text("TIT2", "Title"), &TzvTags::Title, "Title"},
        {"genre with number", text("TCON", "(17)Rock"), &TzvTags::Genre, "Rock"},
        {"genre number only", text("TCON", "(13)"), &TzvTags::Genre, ""},
        {"plain genre", text("TCON", "Folk/Power Metal"), &TzvTags::Genre, "Folk/Power Metal"},
        {"album artist", text("TPE2", "Band") + text("TSOP", "Sort"), &TzvTags::AlbumArtist, "Band"},
        {"album artist from TSOP", text("TPE2", "") + text("TSOP", "Sort"), &TzvTags::AlbumArtist, "Sort"},
        {"year", text("TYER", "1999"), &TzvTags::Year, "1999"},
        {"year of a v2.4 recording time", text("TDRC", "2010-04-03"), &TzvTags::Year, "2010"},
        {"comment in English without description",
         Frame23("COMM", QByteArray("\0engiTunNORM\0x", 14)) + Frame23("COMM", QByteArray("\0eng\0Said", 9)),
         &TzvTags::Comment, "Said"},
    };
    for (const auto& c : cases) {
        TzvTags tags;
        // The tests pass true to ReadFromFile only where they save afterwards.
        ASSERT_TRUE(tags.ReadFromFile(Make(Tag(3, 0, c.frames, 20) + Audio()), false)) << c.name;
        EXPECT_EQ((tags.*c.field)(), c.expected) << c.name;
    }
}

TEST_F(TagsTest, ZevoFramesAndNoTag) {
    // The PRIV body is the owner Zevo-VRMS, a NUL, the UTF-16LE byte order mark and the digits 746
    // in UTF-16LE, which is read as 7.46. The literal is split so the 7 after \xFE is not taken as
    // another hex digit. The POPM body is a user, a NUL, rating byte 2 and a four-byte play
    // counter of 9.
    const QByteArray frames = Frame23("PRIV", QByteArray("Zevo-VRMS\0\xFF\xFE" "7\0" "4\0" "6\0", 18)) +
                              Frame23("POPM", QByteArray("Zevo-User\0\x02\0\0\0\x09", 15));
    TzvTags tags;
    ASSERT_TRUE(tags.ReadFromFile(Make(Tag(3, 0, frames, 20)), false));
    EXPECT_DOUBLE_EQ(tags.VRMS(), 7.46);
    EXPECT_EQ(tags.Rating(), 2);
    EXPECT_EQ(tags.PlayCounter(), 9u);
    EXPECT_FALSE(tags.HasPicture());

    // A file with no tag makes ReadFromFile return false and clears the values left from the
    // previous read.
    EXPECT_FALSE(tags.ReadFromFile(Make(Audio(), "plain.mp3"), false));
    EXPECT_TRUE(tags.Title().isEmpty());
    EXPECT_DOUBLE_EQ(tags.VRMS(), 0);
}

TEST_F(TagsTest, SaveWritesZevoFrames) {
    // With default options the save drops the foreign TXXX frame and writes the fixed frame list
    // checked below, in that order.
    const QString path = Make(Tag(3, 0, Frame23("TXXX", Latin1Text("foreign")), 100) + Audio());
    TzvTags tags;
    tags.SetOptions({});
    ASSERT_TRUE(tags.ReadFromFile(path, true));
    tags.SetTitle("the BEATLES song");
    tags.SetArtist("the beatles");
    tags.SetTrackNo("7");
    tags.SetVRMS(7.456);
    tags.SetRating(3);
    tags.SetPlayCounter(12);
    tags.SetGenre("Rock");
    tags.SaveToFile();
    // The save also normalises the object's own fields: title words are capitalised and a
    // single-digit track gets a leading zero.
    EXPECT_EQ(tags.Title(), "The Beatles Song") << "word rules applied";
    EXPECT_EQ(tags.TrackNo(), "07");

    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path, false));
    QStringList ids;
    for (const auto& f : back.Frames()) ids << QString::fromLatin1(f.Id());
    EXPECT_EQ(ids, QStringList({"TIT2", "TPE1", "TPE2", "TALB", "TSOP", "TYER", "TCON", "TRCK", "COMM", "PRIV",
                                "POPM"}))
        << "foreign frames dropped, no APIC without a picture";
    // In that order, index 2 is TPE2 and index 4 is TSOP. Each is written empty as encoding byte 1
    // followed only by the UTF-16 byte order mark.
    EXPECT_EQ(back.Frames()[2].data, QByteArray("\x01\xFF\xFE", 3)) << "empty TPE2";
    EXPECT_EQ(back.Frames()[4].data, QByteArray("\x01\xFF\xFE", 3)) << "empty TSOP";
    EXPECT_EQ(back.ReadTextFrame("TRCK"), "07");
    // VRMS 7.456 is stored as hundredths, 746, so a fresh read gives 7.46.
    EXPECT_EQ(back.ReadPrivate("Zevo-VRMS"), "746");

    TzvTags reread;
    ASSERT_TRUE(reread.ReadFromFile(path, false));
    EXPECT_DOUBLE_EQ(reread.VRMS(), 7.46);
    EXPECT_EQ(reread.Rating(), 3);
    EXPECT_EQ(reread.PlayCounter(), 12u);
    EXPECT_EQ(reread.Artist(), "The Beatles");
}

// Each case starts from an untagged file, so ReadFromFile returns false, yet SaveToFile still
// writes TRCK. Among these cases only 7 is padded; 0, two digits, empty and the slash form are
// written as given.
TEST_F(TagsTest, TrackNumberPadding) {
    const std::pair<const char*, const char*> cases[] = {{"7", "07"}, {"0", "0"}, {"12", "12"}, {"", ""}, {"3/9", "3/9"}};
    for (const auto& [given, saved] : cases) {
        const QString path = Make(Audio());
        TzvTags tags;
        tags.SetOptions({});
        tags.ReadFromFile(path, true);
        tags.SetTrackNo(given);
        tags.SaveToFile();
        TzvID3v2 back;
        back.ReadFromFile(path, false);
        EXPECT_EQ(back.ReadTextFrame("TRCK"), saved) << given;
    }
}

// With cleanup off, the foreign TXXX keeps first place while TIT2 is rewritten. The count 12 is
// the eleven frames of a default save plus TXXX.
TEST_F(TagsTest, CleanupOffKeepsForeignFrames) {
    const QString path = Make(Tag(3, 0, Frame23("TXXX", Latin1Text("foreign")) + Frame23("TIT2", Latin1Text("Old")), 100));
    TzvTags tags;
    TzvTagOptions options;
    options.cleanup = false;
    tags.SetOptions(options);
    tags.ReadFromFile(path, true);
    tags.SetTitle("New");
    tags.SaveToFile();
    TzvID3v2 back;
    back.ReadFromFile(path, false);
    EXPECT_EQ(back.Frames()[0].Id(), "TXXX");
    EXPECT_EQ(back.ReadTextFrame("TIT2"), "New");
    EXPECT_EQ(back.FrameCount(), 12);
}

// keepV1 decides whether the 128-byte ID3v1 block survives at all, even with syncV1 set; syncV1
// decides whether it is rewritten or left byte for byte. The title starts at offset 3 and the
// genre index is the last byte, where Hard Rock is 79. Counting TAG over the whole file shows no
// second block is appended.
TEST_F(TagsTest, ID3v1Settings) {
    struct Case {
        const char* name;
        bool keepV1, syncV1;
        bool hasBlock;  // a block at the end after the save
        bool rewritten; // with the new values
    };
    const Case cases[] = {
        {"dropped without KeepV1", false, true, false, false},
        {"kept as it was", true, false, true, false},
        {"kept and synchronised", true, true, true, true},
    };
    TzvID3v1 old;
    old.SetTitle("Old title");
    for (const auto& c : cases) {
        const QString path = Make(Tag(3, 0, Frame23("TIT2", Latin1Text("Old")), 100) + Audio() + old.Block());
        TzvTags tags;
        TzvTagOptions options;
        options.keepV1 = c.keepV1;
        options.syncV1 = c.syncV1;
        tags.SetOptions(options);
        ASSERT_TRUE(tags.ReadFromFile(path, true));
        tags.SetTitle("new title");
        tags.SetGenre("hard rock");
        tags.SaveToFile();
        const QByteArray bytes = ReadFile(path);
        const QByteArray tail = bytes.right(128);
        EXPECT_EQ(tail.startsWith("TAG"), c.hasBlock) << c.name;
        EXPECT_EQ(bytes.count("TAG"), c.hasBlock ? 1 : 0) << c.name;
        if (c.rewritten) {
            EXPECT_EQ(tail.sliced(3, 9), "New Title") << c.name;
            EXPECT_EQ(quint8(tail[127]), 79) << "genre index of Hard Rock";
        } else if (c.hasBlock) {
            EXPECT_EQ(tail, old.Block()) << c.name;
        }
    }
}

// The 800x600 cover is reported 150 wide, so its height is 600*150/800 = 112.5, hence the
// tolerance of one. The 13-byte APIC header is text encoding 0, the MIME type and its NUL, picture
// type 3, and the NUL of an empty description.
TEST_F(TagsTest, Pictures) {
    // A large cover from another program survives a save of other fields untouched.
    QImage cover(800, 600, QImage::Format_RGB32);
    cover.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    const QByteArray apic = QByteArray("\0image/png\0\x03\0", 13) + png;
    const QString path = Make(Tag(3, 0, Frame23("APIC", apic), 100) + Audio());
    TzvTags tags;
    tags.SetOptions({});
    ASSERT_TRUE(tags.ReadFromFile(path, true));
    EXPECT_TRUE(tags.HasPicture());
    EXPECT_EQ(tags.Picture().width(), 150);
    EXPECT_NEAR(tags.Picture().height(), 112, 1);
    tags.SetTitle("Changed");
    tags.SaveToFile();
    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_EQ(back.Frames()[back.FindFrame("APIC")].data, apic);

    // A new picture is stored as a small JPEG; none removes the frame.
    ASSERT_TRUE(tags.ReadFromFile(path, true));
    QImage blue(40, 400, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // A new 40x400 image is stored as JPEG under image/jpg, scaled so its longer side is 150:
    // 40*150/400 = 15.
    tags.SetPicture(blue);
    tags.SaveToFile();
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_TRUE(back.Frames()[back.FindFrame("APIC")].data.startsWith(QByteArray("\0image/jpg\0\x03\0", 13)));
    EXPECT_EQ(back.GetTagPicture().size(), QSize(15, 150));

    ASSERT_TRUE(tags.ReadFromFile(path, true));
    tags.SetPicture(QImage());
    tags.SaveToFile();
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_EQ(back.FindFrame("APIC"), -1);
}

// Unlike an untagged file, a missing file is not created by SaveToFile after a failed read.
TEST_F(TagsTest, SaveOfMissingFileDoesNothing) {
    TzvTags tags;
    tags.SetOptions({});
    const QString path = dir_.filePath("gone.mp3");
    EXPECT_FALSE(tags.ReadFromFile(path, true));
    tags.SetTitle("x");
    tags.SaveToFile();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
