// Tags written by Zevo read back identically with TagLib, the tag library most Linux players use,
// and with FFmpeg (ffprobe), which most other players build on.

#include "TagFixtures.h"
#include "tags/GenericTags_zv.h"
#include "tags/ID3V2_zv.h"
#include "tags/Tags_zv.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>

using namespace fixtures;

namespace {

// Q goes through a wide string to reach QString. B copies the vector's bytes so they can be
// compared directly with QByteArray.
QString Q(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }
QByteArray B(const TagLib::ByteVector& v) { return QByteArray(v.data(), v.size()); }

// MPEG frames of silence (valid headers, empty side information): FFmpeg decodes them without a
// word, so anything it says is about the tag.
QByteArray SilentAudio(int frames = 48) {
    // Each frame is a 4-byte header plus 413 zero bytes, 417 bytes in all. The default 48 frames
    // come to 20016 bytes.
    QByteArray frame("\xFF\xFB\x90\x44", 4);
    frame.append(QByteArray(413, '\0'));
    return frame.repeated(frames);
}

// What ffprobe makes of a file: its tag map, and what it reported at level "error".
struct Probe {
    QJsonObject tags;
    QString complaints;
};

// With "-v error", stderr carries only error-level messages. A timeout or a non-zero exit comes
// back as empty tags plus a "did not run" complaint, so checks that expect no complaints fail and
// show the reason.
Probe ProbeTags(const QString& path) {
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{}, "ffprobe did not run: " + process.errorString() + process.readAllStandardError()};
    // Missing keys give empty objects, and a lookup of an absent tag then yields an empty string.
    const QJsonObject format =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object()["format"].toObject();
    return {format["tags"].toObject(), QString::fromUtf8(process.readAllStandardError())};
}

// Zevo writes the file twice, then TagLib reads every frame back and compares it with what Zevo
// wrote and with what Zevo itself reads.
TEST(TagLibReadBack, ZevoFramesReadIdentically) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(path, Audio(20000)));
    QImage cover(300, 200, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);

    const QString title = QString::fromUtf8("Grüße aus Köln — €");
    // On the second pass, ReadFromFile loads the tag the first pass wrote, and every write
    // replaces a frame. The popularimeter counter becomes 42 on the first pass and 43 on the
    // second.
    for (int pass = 0; pass < 2; ++pass) { // the second save rewrites the tag in place
        TzvID3v2 tag;
        tag.ReadFromFile(path, true);
        tag.WriteTextFrame("TIT2", title);
        tag.WriteTextFrame("TPE1", "Artist");
        // Empty texts are written as frames of their own, and the TPE2 and TSOP checks below
        // expect them to be present and empty.
        tag.WriteTextFrame("TPE2", "");
        tag.WriteTextFrame("TALB", "Album");
        tag.WriteTextFrame("TSOP", "");
        tag.WriteTextFrame("TYER", "1999");
        tag.WriteTextFrame("TCON", "Rock");
        tag.WriteTextFrame("TRCK", "07");
        tag.WriteComment("eng", "", "A comment");
        tag.WritePrivate("Zevo-VRMS", "746");
        tag.SetTagPicture(cover);
        tag.WritePopularimeter("Zevo-User", 3, 42 + pass);
        ASSERT_TRUE(tag.SaveToFile());
    }
    TzvID3v2 ours;
    ASSERT_TRUE(ours.ReadFromFile(path, false));
    // The frame's raw body, which the TagLib check below compares with the picture bytes.
    const QByteArray ourPicture = ours.Frames()[ours.FindFrame("APIC")].data;

    // The false skips reading audio properties. Only the tag is checked.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.isValid());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    ASSERT_NE(tag, nullptr);
    // The writer produces version 2.3, even though no version was asked for.
    EXPECT_EQ(tag->header()->majorVersion(), 3u);
    EXPECT_EQ(Q(tag->title()), title);
    EXPECT_EQ(Q(tag->artist()), "Artist");
    EXPECT_EQ(Q(tag->album()), "Album");
    EXPECT_EQ(Q(tag->genre()), "Rock");
    EXPECT_EQ(tag->year(), 1999u);
    // The track text "07" reads back as the number 7.
    EXPECT_EQ(tag->track(), 7u);
    EXPECT_EQ(Q(tag->comment()), "A comment");
    const auto& frames = tag->frameListMap();
    ASSERT_FALSE(frames["TPE2"].isEmpty());
    EXPECT_TRUE(frames["TPE2"].front()->toString().isEmpty());
    ASSERT_FALSE(frames["TSOP"].isEmpty());
    EXPECT_TRUE(frames["TSOP"].front()->toString().isEmpty());

    ASSERT_EQ(frames["COMM"].size(), 1u);
    auto* comm = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frames["COMM"].front());
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(B(comm->language()), "eng");
    EXPECT_TRUE(comm->description().isEmpty());

    auto* priv = dynamic_cast<TagLib::ID3v2::PrivateFrame*>(frames["PRIV"].front());
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(Q(priv->owner()), "Zevo-VRMS");
    // The value comes back as bytes: the FF FE byte-order mark, then "746" in 16-bit little-endian
    // units, 2 + 3 × 2 = 8 bytes.
    EXPECT_EQ(B(priv->data()), QByteArray("\xFF\xFE" "7\0" "4\0" "6\0", 8));

    auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(frames["POPM"].front());
    ASSERT_NE(popm, nullptr);
    EXPECT_EQ(Q(popm->email()), "Zevo-User");
    EXPECT_EQ(popm->rating(), 3);
    // 43 is the second pass's counter, so the first POPM frame TagLib sees is the one from the
    // later save.
    EXPECT_EQ(popm->counter(), 43u);

    ASSERT_EQ(frames["APIC"].size(), 1u);
    auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames["APIC"].front());
    ASSERT_NE(apic, nullptr);
    EXPECT_EQ(Q(apic->mimeType()), "image/jpg");
    EXPECT_EQ(apic->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_TRUE(apic->description().isEmpty());
    // The 13 bytes skipped are 1 encoding byte, "image/jpg" with its terminating zero (10), 1
    // picture-type byte and 1 zero ending the empty description.
    EXPECT_EQ(B(apic->picture()), ourPicture.sliced(13));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(B(apic->picture())));
    // The 300 × 200 cover comes back at half its size, 150 × 100, with its proportions kept.
    EXPECT_EQ(decoded.size(), QSize(150, 100));

    // The generic reader (TagLib through FileRef) sees the same seven fields.
    const auto generic = ReadGenericTags(path);
    ASSERT_TRUE(generic.has_value());
    EXPECT_EQ(generic->title, title);
    // The generic reader gives "7", not the stored "07".
    EXPECT_EQ(generic->trackNo, "7");
    EXPECT_EQ(generic->comment, "A comment");
    // In the format string, %ARTI, %TITL and %YEAR are filled in, "%%" becomes a single "%", and
    // the unknown "%XYZ" is left as it stands.
    EXPECT_EQ(FormatGenericTags(*generic, "%ARTI - %TITL (%YEAR) 100%% %XYZ"),
              "Artist - " + title + " (1999) 100% %XYZ");
}

// A tag save with every field empty and with every field filled: Zevo's reader, TagLib and
// FFmpeg read the same values, and FFmpeg reads every frame without a complaint (an empty UTF-16
// text without its byte-order mark made it skip frames).
TEST(TagLibReadBack, EmptyAndFilledFieldsReadCleanlyEverywhere) {
    struct Case {
        const char* name;
        QString title, artist, albumArtist, album, year, genre, trackNo, comment;
    };
    const Case cases[] = {
        {"every field empty", "", "", "", "", "", "", "", ""},
        {"every field filled", QString::fromUtf8("Títle ☃"), "Artist", "Album Artist", "Album", "1999",
         "Rock", "07", QString::fromUtf8("Cömment")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath("fields.mp3");
        // The file is recreated for each case, so the filled case does not start from the empty
        // case's tag.
        ASSERT_TRUE(WriteFile(path, SilentAudio()));
        TzvTags tags;
        tags.SetOptions({});
        tags.ReadFromFile(path, true);
        tags.SetTitle(c.title);
        tags.SetArtist(c.artist);
        tags.SetAlbumArtist(c.albumArtist);
        tags.SetAlbum(c.album);
        tags.SetYear(c.year);
        tags.SetGenre(c.genre);
        tags.SetTrackNo(c.trackNo);
        tags.SetComment(c.comment);
        // The save result is not asserted. The read-backs below fail if nothing was written.
        tags.SaveToFile();

        TzvTags ours;
        ASSERT_TRUE(ours.ReadFromFile(path, false)) << c.name;
        const std::pair<QString, QString> oursRead[] = {
            {ours.Title(), c.title},     {ours.Artist(), c.artist},  {ours.AlbumArtist(), c.albumArtist},
            {ours.Album(), c.album},     {ours.Year(), c.year},      {ours.Genre(), c.genre},
            {ours.TrackNo(), c.trackNo}, {ours.Comment(), c.comment}};
        for (const auto& [read, written] : oursRead)
            EXPECT_EQ(read, written) << c.name;

        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        ASSERT_TRUE(file.isValid() && file.ID3v2Tag()) << c.name;
        const auto& frames = file.ID3v2Tag()->frameListMap();
        // TSOP is expected present and empty in both cases, though no setter called here writes
        // it.
        for (const auto& [id, written] : {std::pair<const char*, QString>{"TIT2", c.title},
                                          {"TPE1", c.artist},
                                          {"TPE2", c.albumArtist},
                                          {"TALB", c.album},
                                          {"TSOP", ""},
                                          {"TCON", c.genre},
                                          {"TRCK", c.trackNo}}) {
            // ASSERT stops the whole test, so one missing frame also skips the remaining case.
            ASSERT_FALSE(frames[id].isEmpty()) << c.name << " " << id;
            EXPECT_EQ(Q(frames[id].front()->toString()), written) << c.name << " " << id;
        }
        // For the empty case, toUInt on "" gives 0, which TagLib must also report.
        EXPECT_EQ(file.ID3v2Tag()->year(), c.year.toUInt()) << c.name; // TagLib reads TYER as a date
        EXPECT_EQ(Q(file.ID3v2Tag()->comment()), c.comment) << c.name;

        const Probe probe = ProbeTags(path);
        EXPECT_EQ(probe.complaints, "") << c.name;
        // FFmpeg names the fields itself: the year is "date", the album artist "album_artist" and
        // the track number "track".
        const std::pair<const char*, QString> ffmpegRead[] = {
            {"title", c.title},   {"artist", c.artist},  {"album_artist", c.albumArtist},
            {"album", c.album},   {"date", c.year},      {"genre", c.genre},
            {"track", c.trackNo}, {"comment", c.comment}};
        // A key missing from the map reads as an empty string, so for empty fields, leaving the
        // key out also passes.
        for (const auto& [key, written] : ffmpegRead)
            EXPECT_EQ(probe.tags[key].toString(), written) << c.name << " " << key;
    }
}

} // namespace
