// The ID3v1 block: field rules, removal and writing at the end of a file.

#include "TagFixtures.h"
#include "core/Errors_zv.h"
#include "tags/ID3V1_zv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Each row sets title, comment and track on a fresh tag and checks the 128-byte block: the 30-byte
// title field at offset 3, the 28-byte comment field at offset 97, the track byte at 126 and the
// genre byte at 127.
TEST(ID3V1, FieldRules) {
    struct Case {
        const char* name;
        QString title, comment, track;
        QByteArray blockTitle, blockComment; // 30 and 28 bytes
        quint8 trackByte;                    // byte 126
    };
    // Right-fills with zero bytes up to size, which is 30 by default (the title width); pad("",
    // 28) is an all-zero comment field.
    auto pad = [](QByteArray b, int size = 30) { return b + QByteArray(size - b.size(), '\0'); };
    const QString thirty(30, 'c');
    // Worked rows: "123" keeps its first two characters and becomes track byte 12, while "3/12" is
    // not a number and gives 0. A 30-character comment keeps only 28 bytes once a track is set,
    // because bytes 125 and 126 belong to the track.
    const Case cases[] = {
        {"35 characters cut to 30", QString(35, 't'), "", "", QByteArray(30, 't'), pad("", 28), 0},
        {"trailing blanks and controls cut", "Song \t\n ", "", "", pad("Song"), pad("", 28), 0},
        {"code page", QString::fromUtf8("Café €"), "", "", pad("Caf\xE9 \x80"), pad("", 28), 0},
        {"track from the first two characters", "", "", "123", pad(""), pad("", 28), 12},
        {"track that is not a number", "", "", "3/12", pad(""), pad("", 28), 0},
        {"comment loses two bytes to the track", "", thirty, "7", pad(""),
         QByteArray(28, 'c'), 7},
    };
    for (const auto& c : cases) {
        TzvID3v1 tag;
        tag.SetTitle(c.title);
        tag.SetComment(c.comment);
        tag.SetTrack(c.track);
        const QByteArray block = tag.Block();
        ASSERT_EQ(block.size(), 128) << c.name;
        EXPECT_EQ(block.first(3), "TAG") << c.name;
        EXPECT_EQ(block.sliced(3, 30), c.blockTitle) << c.name;
        EXPECT_EQ(block.sliced(97, 28), c.blockComment) << c.name;
        // With a track set, byte 125 must be zero so that byte 126 is read as the track number.
        if (!c.track.isEmpty()) {
            EXPECT_EQ(block[125], '\0') << c.name;
        }
        EXPECT_EQ(quint8(block[126]), c.trackByte) << c.name;
        // None of these rows sets a genre, so byte 127 holds 255.
        EXPECT_EQ(quint8(block[127]), 255) << c.name;
    }
    TzvID3v1 full;
    full.SetArtist("Artist");
    full.SetAlbum("Album");
    // The year field is four bytes wide, so "19999" is stored as "1999" at offset 93.
    full.SetYear("19999");
    full.SetGenre(17);
    const QByteArray block = full.Block();
    // Artist and album are 30-byte fields starting at offsets 33 and 63.
    EXPECT_EQ(block.sliced(33, 6), "Artist");
    EXPECT_EQ(block.sliced(63, 5), "Album");
    EXPECT_EQ(block.sliced(93, 4), "1999");
    EXPECT_EQ(block[127], 17);
}

TEST(ID3V1, SavingTwiceLeavesOneBlock) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mp3");
    ASSERT_TRUE(WriteFile(path, Audio(1000)));
    TzvID3v1 tag;
    tag.SetTitle("One");
    ASSERT_TRUE(tag.SaveToFile(path));
    tag.SetTitle("Two");
    ASSERT_TRUE(tag.SaveToFile(path));
    const QByteArray bytes = ReadFile(path);
    // The second save replaces the first block instead of appending to it: 1000 audio bytes plus a
    // single 128-byte block.
    ASSERT_EQ(bytes.size(), 1000 + 128);
    EXPECT_EQ(bytes.first(1000), Audio(1000));
    EXPECT_EQ(bytes.sliced(1000), tag.Block());
    ASSERT_TRUE(tag.RemoveTag(path));
    EXPECT_EQ(ReadFile(path), Audio(1000));
    // Removing from a file that has no block still reports success and leaves the bytes untouched.
    ASSERT_TRUE(tag.RemoveTag(path)) << "no block: nothing to do";
    EXPECT_EQ(ReadFile(path), Audio(1000));
}

TEST(ID3V1, ReadOnlyFileBecomesWritable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.mp3");
    ASSERT_TRUE(WriteFile(path, Audio(1000) + TzvID3v1().Block()));
    // With only owner-read permission set, RemoveTag and then SaveToFile must both succeed and
    // leave owner write permission set.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    ASSERT_TRUE(TzvID3v1().RemoveTag(path));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(ReadFile(path), Audio(1000));

    QFile::setPermissions(path, QFileDevice::ReadOwner);
    ASSERT_TRUE(TzvID3v1().SaveToFile(path));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(ReadFile(path).size(), 1000 + 128);
}

TEST(ID3V1, FileErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath("short.mp3");
    // A 100-byte file is shorter than one 128-byte block, so RemoveTag throws EInOutError. Saving
    // to a missing file throws as well, and neither call changes the short file.
    ASSERT_TRUE(WriteFile(path, QByteArray(100, 'x')));
    EXPECT_THROW(TzvID3v1().RemoveTag(path), EInOutError);
    EXPECT_THROW(TzvID3v1().SaveToFile(dir.filePath("missing.mp3")), EInOutError);
    EXPECT_EQ(ReadFile(path), QByteArray(100, 'x'));
}

} // namespace
