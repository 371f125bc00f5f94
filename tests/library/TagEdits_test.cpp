// The fields several records share, and writing only the edited fields into records.

#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "library/TagEdits_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"

#include <gtest/gtest.h>

namespace {

class TagEditsTest : public ::testing::Test {
protected:
    // The setters mark tags as unsaved, so SetState({}) after them leaves each record with no
    // states. Any tsTagNotSaved a test sees therefore comes from the code under test. The third
    // record's rating is then raised to 5, so the ratings are 3, 3 and 5 and differ.
    void SetUp() override {
        TzvTagSettings::Instance().SetDefaults();
        const char* titles[] = {"One", "Two", "Three"};
        for (const char* title : titles) {
            TzvTrack* t = list_.AddNew();
            t->SetFileName(QStringLiteral("/m/%1.mp3").arg(QLatin1String(title)));
            t->SetTitle(QString::fromLatin1(title));
            t->SetArtist(QStringLiteral("Band"));
            t->SetAlbum(QStringLiteral("Same Album"));
            t->SetRating(3);
            t->SetState({});
            records_.push_back(t);
        }
        records_[2]->SetRating(5);
        records_[2]->SetState({});
    }
    TestHome home_;
    TzvTrackList list_;
    std::vector<TzvTrack*> records_;
};

TEST_F(TagEditsTest, SharedValuesAreKnownAndDifferingOnesAreNot) {
    // A field gets a value only when every record holds the same text. An empty text shared by all
    // records still counts as a value, and an empty record list yields no values.
    const TzvTagValues common = CommonTagValues(records_);
    EXPECT_EQ(common[tfAlbum], QStringLiteral("Same Album"));
    EXPECT_EQ(common[tfArtist], QStringLiteral("Band"));
    EXPECT_EQ(common[tfGenre], QString()); // empty in all three: shared
    EXPECT_FALSE(common[tfTitle].has_value());
    EXPECT_FALSE(common[tfRating].has_value()); // 3, 3, 5
    EXPECT_FALSE(CommonTagValues({})[tfAlbum].has_value());
}

TEST_F(TagEditsTest, WritesOnlyTheGivenFieldsAndMarksTheTagsUnsaved) {
    TzvTagEdits edits;
    edits.Values[tfGenre] = QStringLiteral("Jazz");
    // A rating text that is not a number is stored as rating 0.
    edits.Values[tfRating] = QStringLiteral("not a number");
    // Fields left unset in Values are not touched, as the title, artist, album and picture checks
    // confirm.
    ApplyTagEdits(records_, edits);
    const char* titles[] = {"One", "Two", "Three"};
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const TzvTrack& t = *records_[i];
        EXPECT_EQ(t.Genre(), QStringLiteral("Jazz"));
        EXPECT_EQ(t.Rating(), 0);
        EXPECT_EQ(t.Title(), QString::fromLatin1(titles[i]));
        EXPECT_EQ(t.Artist(), QStringLiteral("Band"));
        EXPECT_EQ(t.Album(), QStringLiteral("Same Album"));
        EXPECT_TRUE(t.PictureFile().isEmpty());
        EXPECT_TRUE(t.State().Contains(tsTagNotSaved));
    }
}

TEST_F(TagEditsTest, AnEmptyTextIsAValueAndANullPictureClearsThePicture) {
    TzvTagEdits edits;
    // An unset optional means the field is left alone, whereas a null QString is a value that
    // empties the album.
    edits.Values[tfAlbum] = QString();
    edits.Picture = QImage();
    // Only the listed record changes, and the second record keeps its album.
    ApplyTagEdits({records_[0]}, edits);
    EXPECT_EQ(records_[0]->Album(), QString());
    EXPECT_EQ(records_[0]->PictureFile(), QString::fromUtf16(kClearPictureMarker));
    EXPECT_EQ(records_[1]->Album(), QStringLiteral("Same Album"));
}

} // namespace
