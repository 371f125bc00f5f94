// The next-track provider: the queue consumed in order, the library in the grid's filtered and
// sorted order with and without wrapping, random play that ends after every visible record,
// rated mode and its warnings, the repeat modes, the CD/radio conditions, and the choice after a
// track that could not be played.

#include "EngineTestSupport.h"

#include "core/Singletons_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/DataSource_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

class NewFileProviderTest : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override {
        Provider().SetRandomPlay(false);
        Provider().SetQueueRandom(false);
    }

    TzvNewFileProvider& Provider() { return TzvNewFileProvider::Instance(); }
    TzvTrackList& List(const char* name) {
        return LoadedList(QString::fromLatin1(name));
    }
    TzvDataSource& Source(const char* name) {
        return *TzvPublicDataModule::Instance().DataSourceOf(&List(name));
    }

    /// Adds a record for an existing file called name (title = name) to list.
    TzvTrack* Add(const char* listName, const QString& name, int rating = 0) {
        const QString path = File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        TzvTrack* track = List(listName).AddNew();
        List(listName).LoadWith([&] {
            track->SetFileName(path);
            track->SetTitle(name);
            track->SetRating(rating);
        });
        return track;
    }

    /// The next track's name ("" when none), and it becomes the playing track.
    QString Next(bool userRequest) {
        const TzvTrack& track = Provider().NextTrack(userRequest);
        const QString name = track.FileName().isEmpty() ? QString() : QFileInfo(track.FileName()).fileName();
        if (!name.isEmpty()) TzvPlayingTrack::Instance().SetTrack(track);
        return name;
    }

    QStringList Names(TzvTrackList& list) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }
};

TEST_F(NewFileProviderTest, TheQueueIsConsumedInOrderWhateverPlays) {
    TzvTrack* playing = Add("Database", QStringLiteral("lib1"));
    Add("Database", QStringLiteral("lib2"));
    TzvPlayingTrack::Instance().SetTrack(*playing);
    Add("Queue", QStringLiteral("q1"));
    Add("Queue", QStringLiteral("gone"))->SetState({tsFileNotFound});
    Add("Queue", QStringLiteral("q2"));
    EXPECT_EQ(Next(false), QStringLiteral("q1"));
    EXPECT_EQ(Names(List("Queue")), (QStringList{"gone", "q2"}));
    // A record that cannot play leaves the queue as well.
    EXPECT_EQ(Next(false), QStringLiteral("q2"));
    EXPECT_EQ(List("Queue").Count(), 0);
    // Then the library: q2 is not in it, so its first row.
    EXPECT_EQ(Next(false), QStringLiteral("lib1"));
}

TEST_F(NewFileProviderTest, TheLibraryFollowsTheFilteredSortedRowsAndStopsAtTheEnd) {
    for (const char* name : {"b-keep", "a-keep", "c-drop", "d-keep"})
        Add("Database", QString::fromLatin1(name));
    TzvDataSource& source = Source("Database");
    source.SetSortColumns({{ciTitle, Qt::DescendingOrder}});
    source.SetFilterText(QStringLiteral("KEEP"));

    EXPECT_EQ(Next(true), QStringLiteral("d-keep"));
    EXPECT_EQ(Next(false), QStringLiteral("b-keep"));
    EXPECT_EQ(Next(false), QStringLiteral("a-keep"));
    EXPECT_EQ(Next(false), QString());               // the last row: the continuation stops
    EXPECT_EQ(Next(true), QStringLiteral("d-keep")); // the user goes on from the top
    Provider().SetRepeatAll(true);
    Next(false);
    Next(false);
    EXPECT_EQ(Next(false), QStringLiteral("d-keep"));
}

TEST_F(NewFileProviderTest, RandomPlayEndsAfterEveryVisibleRecordUnlessTheUserGoesOn) {
    for (int i = 0; i < 6; ++i)
        Add("Database", QStringLiteral("t%1").arg(i));
    Add("Database", QStringLiteral("t-hidden"));
    Add("Database", QStringLiteral("t-missing"))->SetState({tsFileNotFound});
    Source("Database").SetFilterPredicate([](const TzvTrack& t) { return t.Title() != "t-hidden"; });
    Provider().SetRandomPlay(true);

    QStringList played{Next(true)};
    for (int i = 0; i < 5; ++i)
        played << Next(false);
    EXPECT_EQ(QSet<QString>(played.begin(), played.end()),
              (QSet<QString>{"t0", "t1", "t2", "t3", "t4", "t5"}));
    EXPECT_EQ(Next(false), QString());
    EXPECT_FALSE(Next(true).isEmpty()); // next refills the pool
}

TEST_F(NewFileProviderTest, RatedModeWarnsOnlyOnAUserRequest) {
    Add("Database", QStringLiteral("good"), rtGood);
    Add("Database", QStringLiteral("bad"), rtBad);
    Provider().SetRandomPlay(true);
    Provider().SetDBRandomMode(TzvNewFileProvider::rmRated);

    Provider().SetDBRandomRatings({});
    EXPECT_EQ(Next(false), QString());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(Next(true), QString());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(QLatin1String("you didn't select any ratings")));

    Provider().SetDBRandomRatings({rtOutstanding});
    EXPECT_EQ(Next(false), QString());
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(Next(true), QString());
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[1].contains(QLatin1String("There are no items that match")));

    Provider().SetDBRandomRatings({rtGood});
    EXPECT_EQ(Next(true), QStringLiteral("good"));
    EXPECT_EQ(Next(false), QStringLiteral("good")); // the rated pool refills by itself
}

TEST_F(NewFileProviderTest, RepeatSongReplaysANaturalEndOnlyAndExcludesRepeatAll) {
    Add("Database", QStringLiteral("one"));
    Add("Database", QStringLiteral("two"));
    EXPECT_EQ(Next(true), QStringLiteral("one"));
    Provider().SetRepeatAll(true);
    Provider().SetRepeatSong(true);
    EXPECT_FALSE(Provider().RepeatAll());
    EXPECT_EQ(Next(false), QStringLiteral("one"));
    EXPECT_EQ(Next(true), QStringLiteral("two"));
    Provider().SetRepeatAll(true);
    EXPECT_FALSE(Provider().RepeatSong());
}

TEST_F(NewFileProviderTest, RadioSuppliesWhenItPlaysOrTheUserLooksAtIt) {
    TzvTrack* station = List("Radio").AddNew();
    station->SetFileName(QStringLiteral("http://127.0.0.1:9/stream"));
    Add("Database", QStringLiteral("song"));
    Provider().SetActiveView(TzvNewFileProvider::View::Library);
    EXPECT_EQ(Next(true), QStringLiteral("song"));
    Provider().SetActiveView(TzvNewFileProvider::View::Radio);
    EXPECT_EQ(Next(false), QString()); // not a user request, the song is the last row
    EXPECT_EQ(Provider().NextTrack(true).FileName(), station->FileName());
    Provider().SetRandomPlay(true); // a station is chosen at random too
    EXPECT_EQ(Provider().NextTrack(true).FileName(), station->FileName());
}

// After a file that could not be played the choice goes on from that file's row (the playing
// track is gone by then) and passes over every file that failed; once all have failed it finds
// nothing, also where repeat-all would wrap around for ever.
TEST_F(NewFileProviderTest, AfterAFailureTheChoiceGoesOnPastEveryFailedFile) {
    for (const char* name : {"l1", "l2", "l3", "l4"})
        Add("Database", QString::fromLatin1(name));
    const struct {
        bool repeatAll;
        const char* failed;
        const char* passOver;
        const char* next;
    } cases[] = {
        {false, "l2", "l2", "l3"},   {false, "l2", "l2 l3", "l4"},    {false, "l4", "l4", ""},
        {true, "l4", "l4 l1", "l2"}, {true, "l3", "l1 l2 l3 l4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failed) + " / " + c.passOver);
        Provider().SetRepeatAll(c.repeatAll);
        QSet<QString> failed;
        for (const QString& name : QString::fromLatin1(c.passOver).split(u' '))
            failed << File(name);
        const TzvTrack& next = Provider().TrackAfterFailure(File(QString::fromLatin1(c.failed)), failed);
        EXPECT_EQ(QFileInfo(next.FileName()).fileName(), QString::fromLatin1(c.next));
    }
}

} // namespace
