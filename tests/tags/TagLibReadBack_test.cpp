// Tags written by Zevo read back identically with TagLib, the tag library most Linux players use.

#include "TagFixtures.h"
#include "tags/GenericTags_zv.h"
#include "tags/ID3V2_zv.h"

#include <QFile>
#include <QImage>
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

QString Q(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }
QByteArray B(const TagLib::ByteVector& v) { return QByteArray(v.data(), v.size()); }

TEST(TagLibReadBack, ZevoFramesReadIdentically) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.mp3");
    ASSERT_TRUE(WriteFile(path, Audio(20000)));
    QImage cover(300, 200, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);

    const QString title = QString::fromUtf8("Grüße aus Köln — €");
    for (int pass = 0; pass < 2; ++pass) { // the second save rewrites the tag in place
        TzvID3v2 tag;
        tag.ReadFromFile(path, true);
        tag.WriteTextFrame("TIT2", title);
        tag.WriteTextFrame("TPE1", "Artist");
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
    const QByteArray ourPicture = ours.Frames()[ours.FindFrame("APIC")].data;

    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.isValid());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->header()->majorVersion(), 3u);
    EXPECT_EQ(Q(tag->title()), title);
    EXPECT_EQ(Q(tag->artist()), "Artist");
    EXPECT_EQ(Q(tag->album()), "Album");
    EXPECT_EQ(Q(tag->genre()), "Rock");
    EXPECT_EQ(tag->year(), 1999u);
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
    EXPECT_EQ(B(priv->data()), QByteArray("\xFF\xFE" "7\0" "4\0" "6\0", 8));

    auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(frames["POPM"].front());
    ASSERT_NE(popm, nullptr);
    EXPECT_EQ(Q(popm->email()), "Zevo-User");
    EXPECT_EQ(popm->rating(), 3);
    EXPECT_EQ(popm->counter(), 43u);

    ASSERT_EQ(frames["APIC"].size(), 1u);
    auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames["APIC"].front());
    ASSERT_NE(apic, nullptr);
    EXPECT_EQ(Q(apic->mimeType()), "image/jpg");
    EXPECT_EQ(apic->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_TRUE(apic->description().isEmpty());
    EXPECT_EQ(B(apic->picture()), ourPicture.sliced(13));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(B(apic->picture())));
    EXPECT_EQ(decoded.size(), QSize(150, 100));

    // The generic reader (TagLib through FileRef) sees the same seven fields.
    const auto generic = ReadGenericTags(path);
    ASSERT_TRUE(generic.has_value());
    EXPECT_EQ(generic->title, title);
    EXPECT_EQ(generic->trackNo, "7");
    EXPECT_EQ(generic->comment, "A comment");
    EXPECT_EQ(FormatGenericTags(*generic, "%ARTI - %TITL (%YEAR) 100%% %XYZ"),
              "Artist - " + title + " (1999) 100% %XYZ");
}

} // namespace
