// ZevoTool tags read|frames|write, run as a program.

#include "TagFixtures.h"
#include "TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

struct RunResult {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the built ZevoTool with "tags" in front of the arguments and waits up to 30 seconds. The
// exit code and both output streams are returned whole.
RunResult Tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"), QStringList{"tags"} + args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class TagsCommandTest : public ::testing::Test {
protected:
    // home_ gives the tool its own settings home, and dir_ holds the test files, which are removed
    // when the test ends.
    TestHome home_;
    QTemporaryDir dir_;
};

TEST_F(TagsCommandTest, WriteThenReadAndFrames) {
    const QString path = dir_.filePath("song.mp3");
    // A v2.3 tag holding only TIT2 "Old", with 50 bytes of padding, in front of 4000 bytes of fake
    // audio.
    ASSERT_TRUE(WriteFile(path, Tag(3, 0, Frame23("TIT2", Latin1Text("Old")), 50) + Audio()));
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString picturePath = dir_.filePath("cover.png");
    ASSERT_TRUE(picture.save(picturePath));

    // The read below shows that the write applies the word rules ("new song" becomes "New Song"),
    // pads the track to "04" and rounds --vrms 7.456 to 7.46.
    RunResult r = Tool({"write", path, "--title", "new song", "--artist", "some band", "--track", "4", "--rating",
                        "2", "--vrms", "7.456", "--picture", picturePath});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    r = Tool({"read", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(record["Title"].toString(), "New Song");
    EXPECT_EQ(record["Artist"].toString(), "Some Band");
    EXPECT_EQ(record["TrackNo"].toString(), "04");
    EXPECT_EQ(record["Rating"].toInt(), 2);
    EXPECT_DOUBLE_EQ(record["VRMS"].toDouble(), 7.46);
    // Bits 1 and 9 give 2 | 512 = 514.
    EXPECT_EQ(record["State"].toInt(), (1 << 1) | (1 << 9)) << "tsNewlyAdded, tsTagHasImage";
    EXPECT_EQ(record["Format"].toString(), "MP3");
    // Only the presence of these keys is checked, whatever their values.
    for (const char* key : {"Album", "AlbumArtist", "BitRate", "CDDrive", "Comment", "Duration", "FileDate", "FileExt",
                            "FileName", "Genre", "PictureFile", "PlayCounter", "Progress", "Year"})
        EXPECT_TRUE(record.contains(key)) << key;

    r = Tool({"frames", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject tag = QJsonDocument::fromJson(r.out).object();
    // The rewritten tag keeps version 2.3.0, the version the file started with.
    EXPECT_EQ(tag["Version"].toString(), "2.3.0");
    const QJsonArray frames = tag["Frames"].toArray();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames[0].toObject()["Id"].toString(), "TIT2");
    EXPECT_EQ(frames[0].toObject()["Text"].toString(), "New Song");

    // A successful write prints the record as JSON, and with the picture cleared its State drops
    // to 0.
    r = Tool({"write", path, "--picture", "clear"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["State"].toInt(), 0);
}

TEST_F(TagsCommandTest, Errors) {
    const QString missing = dir_.filePath("missing.mp3");
    const QString broken = dir_.filePath("broken.mp3");
    // The header claims 90000 bytes of tag, but the file is much shorter, so every command that
    // reads the tag fails.
    ASSERT_TRUE(WriteFile(broken, Tag(3, 0, Frame23("TIT2", Latin1Text("x")), 0, 90000)));
    const QString song = dir_.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(song, Audio()));
    struct Case {
        QStringList args;
        int exitCode;
        const char* error;
    };
    // Exit code 2 marks usage errors: bad values, unknown options or an unknown command. Exit code
    // 1 marks failures involving a file.
    const Case cases[] = {
        {{"read", missing}, 1, "file not found"},
        {{"read", broken}, 1, "Unable to read the ID3V2x tags"},
        {{"frames", broken}, 1, "Unable to read the ID3V2x tags"},
        {{"write", broken, "--title", "x"}, 1, "Unable to read the ID3V2x tags"},
        {{"write", song, "--rating", "8"}, 2, "--rating takes a number from 0 to 7"},
        {{"write", song, "--title"}, 2, "Missing value"},
        {{"write", song, "--bogus", "1"}, 2, "Unknown option"},
        {{"write", song, "--picture", missing}, 1, "Cannot read the picture"},
        {{"dance"}, 2, "Usage"},
    };
    for (const auto& c : cases) {
        const RunResult r = Tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.error)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        // One form for every failure: the command, the file, what went wrong.
        if (c.exitCode == 1) {
            EXPECT_TRUE(r.err.startsWith("ZevoTool tags: " + dir_.path().toUtf8() + "/"))
                << r.err.toStdString();
        }
    }
    // None of the failed writes (rating 8, missing value, unknown option, missing picture) changed
    // a byte of song.mp3.
    EXPECT_EQ(ReadFile(song), Audio()) << "failed writes leave the file alone";
}

} // namespace
