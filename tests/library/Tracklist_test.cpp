/*
 * Tests for the in-memory track list: which change messages it posts and when, and how adds, moves
 * and deletes keep records, indexes, the file-name index and the play and rated pools in step.
 * Also covered are out-of-range indexes and a writer on another thread. MessageProbe collects the
 * posted messages. Tests first take away those their setup caused, so only the step under test is
 * counted.
 */
#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "library/Tracklist_zv.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <thread>

namespace {

class TrackListTest : public ::testing::Test {
protected:
    TestHome home_;
    MessageProbe probe_;
};

// Both %1 markers get i, so every i gives a distinct name that tests can build again for lookups.
QString Name(int i) {
    return QStringLiteral("/music/Artist %1/Track %1.mp3").arg(i);
}

// Gives each new record a distinct file name; on a named list this also posts messages.
void Fill(TzvTrackList& list, int count) {
    for (int i = 0; i < count; ++i)
        list.AddNew()->SetFileName(Name(i));
}

TEST_F(TrackListTest, ChangesInOneBracketPostOnce) {
    TzvTrackList list;
    list.SetName(QStringLiteral("Queue"));
    Fill(list, 3);
    probe_.Take(ZM_TRACKLISTCHANGED);

    // Two changes to one record inside BeginWrite/EndWrite post a single track change with that
    // record's index. The BeginUpdate bracket below changes two records and posts one list change
    // with index -1.
    list.BeginWrite();
    list.Get(1)->SetTitle(QStringLiteral("One"));
    list.Get(1)->SetYear(QStringLiteral("1999"));
    list.EndWrite();
    auto posted = probe_.Take(ZM_TRACKLISTCHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, WPARAM(&list));
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Kind, kChangeTrack);
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Index, 1);

    list.BeginUpdate();
    list.Get(0)->SetTitle(QStringLiteral("Zero"));
    list.Get(2)->SetTitle(QStringLiteral("Two"));
    list.EndUpdate();
    posted = probe_.Take(ZM_TRACKLISTCHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Kind, kChangeList);
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Index, -1);

    list.Get(2)->SetTitle(QStringLiteral("Two")); // no change, no message
    EXPECT_TRUE(probe_.Take(ZM_TRACKLISTCHANGED).empty());
}

TEST_F(TrackListTest, ScratchListsNeverPost) {
    // A list with no name posts nothing for adds, changes or Clear, but still marks itself
    // modified.
    TzvTrackList scratch;
    Fill(scratch, 2);
    scratch.Get(0)->SetTitle(QStringLiteral("x"));
    scratch.Clear();
    EXPECT_TRUE(probe_.Take(ZM_TRACKLISTCHANGED).empty());
    EXPECT_TRUE(scratch.Modified());
}

TEST_F(TrackListTest, ReportChangeFromATaskPostsTheKind) {
    TzvTrackList list;
    list.SetName(QStringLiteral("Database"));
    Fill(list, 1);
    probe_.Take(ZM_TRACKLISTCHANGED);
    // ReportChange through the interface posts exactly the kind it is given.
    IzvChangeReporter& reporter = list;
    reporter.ReportChange(kChangeList);
    auto posted = probe_.Take(ZM_TRACKLISTCHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Kind, kChangeList);
}

TEST_F(TrackListTest, UniqueListsSkipKnownNamesWithoutRegardToCase) {
    TzvTrackList source;
    source.AddNew()->SetFileName(QStringLiteral("/Music/Song.MP3"));
    source.AddNew()->SetFileName(QStringLiteral("/music/other.mp3"));
    source.AddNew()->SetFileName(QStringLiteral("/MUSIC/OTHER.MP3")); // a double inside the batch
    std::vector<TzvTrack*> records{source.Get(0), source.Get(1), source.Get(2)};
    for (bool unique : {true, false}) {
        TzvTrackList list;
        // With SetUnique, names compare without case. Song.MP3 matches the existing song.mp3, and
        // OTHER.MP3 matches other.mp3 from the same batch, leaving 2 records. Without it all three
        // are added, making 4. The source list keeps its 3 records either way.
        list.SetUnique(unique);
        list.AddNew()->SetFileName(QStringLiteral("/music/song.mp3"));
        list.AddTracks(records);
        EXPECT_EQ(list.Count(), unique ? 2 : 4) << unique;
        EXPECT_EQ(source.Count(), 3);
    }
}

TEST_F(TrackListTest, MoveDeleteRemoveAndBadIndexes) {
    TzvTrackList list;
    Fill(list, 3);
    TzvTrack* first = list.Get(0);
    // Target indexes out of range are clamped: 1000 moves the record to the last place, -5 to the
    // first, and the record's Index follows.
    list.Move(0, 1000);
    EXPECT_EQ(list.Get(2), first);
    EXPECT_EQ(first->Index(), 2);
    list.Move(2, -5);
    EXPECT_EQ(list.Get(0), first);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    list.Delete(7); // nothing
    EXPECT_EQ(list.Count(), 3);
    TzvTrack* last = list.Get(2);
    // Remove returns the index the record had, or -1 for a record that is not in this list, which
    // then stays unchanged.
    EXPECT_EQ(list.Remove(last), 2);
    TzvTrack outsider;
    EXPECT_EQ(list.Remove(&outsider), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(TrackListTest, DeletedRecordsLeaveThePools) {
    TzvTrackList list;
    Fill(list, 6);
    list.Get(1)->SetState({tsFileNotFound});
    list.Get(2)->SetRating(rtGood);
    list.Get(3)->SetRating(rtBad);
    // Record 1 is left out of the play pool for its missing file, giving 5. The rated pool takes
    // rtGood and rtNone, so it also drops record 3 (rtBad), giving 4; records with no rating set
    // count as rtNone.
    list.BuildPools({rtGood, rtNone});
    EXPECT_EQ(list.PlayPool().size(), 5u);
    EXPECT_EQ(list.RatedPool().size(), 4u);
    TzvTrack* good = list.Get(2);
    // Deleting a record removes it from both pools as well as from the list.
    list.Delete(2);
    EXPECT_EQ(std::count(list.PlayPool().begin(), list.PlayPool().end(), good), 0);
    EXPECT_EQ(std::count(list.RatedPool().begin(), list.RatedPool().end(), good), 0);
    std::vector<TzvTrack*> doomed{list.Get(0), list.Get(4)};
    // RemoveTracks empties the vector it is given. Of the 3 records left (first 1, 3 and 5),
    // record 1 still has its missing file, so 2 stay in the play pool.
    list.RemoveTracks(doomed);
    EXPECT_TRUE(doomed.empty());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.PlayPool().size(), 2u);

    TzvTrackList queue;
    // A list that consumes on play builds a play pool but leaves the rated pool empty.
    queue.SetConsumeOnPlay(true);
    Fill(queue, 2);
    queue.BuildPools({rtNone});
    EXPECT_EQ(queue.PlayPool().size(), 2u);
    EXPECT_TRUE(queue.RatedPool().empty());
}

TEST_F(TrackListTest, UnsavedTagsCountOnlyWritableFiles) {
    const struct {
        TzvTrackStates states;
        bool unsaved;
    } cases[] = {
        {{tsTagNotSaved}, true},
        {{tsTagNotSaved, tsFileNotFound}, false},
        {{tsTagNotSaved, tsTagNotSupported}, false},
        {{tsTagNotSaved, tsTagReadOnly}, false},
        {{tsNewlyAdded}, false},
    };
    // A record counts as unsaved only with tsTagNotSaved and no state saying the file is missing,
    // unsupported or read-only.
    for (const auto& c : cases) {
        TzvTrackList list;
        list.AddNew()->SetState(c.states);
        EXPECT_EQ(list.HasUnsavedTags(), c.unsaved) << c.states.Word();
    }
}

// The file-name index must answer exactly as a walk from the start would, whatever happened to
// the list: adds, inserts, copies from another list, deletes, moves, renames, clears.
TEST_F(TrackListTest, FindByFileNameMatchesALinearWalk) {
    // The reference answer: the first record in list order whose name equals the probe ignoring
    // case, or null.
    auto walk = [](const TzvTrackList& list, const QString& name) -> TzvTrack* {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Get(i)->FileName().compare(name, Qt::CaseInsensitive) == 0) return list.Get(i);
        return nullptr;
    };
    QRandomGenerator random(42);
    // The names include pairs that differ only in case, an "ß" and an empty name, so case-folded
    // keys collide and the index must still return the first match in list order.
    const QStringList names = {QStringLiteral("/a/Één.mp3"), QStringLiteral("/a/één.MP3"),
                               QStringLiteral("/b/x.ogg"),   QStringLiteral("/B/X.OGG"),
                               QStringLiteral("/c/ß.flac"),  QStringLiteral(""),
                               QStringLiteral("/d/y.mp3")};
    TzvTrackList list; // doubles allowed: the first in list order must win
    TzvTrackList other;
    for (const QString& name : names)
        other.AddNew()->SetFileName(name);
    for (int step = 0; step < 3000; ++step) {
        const QString name = names[random.bounded(int(names.size()))];
        const int count = list.Count();
        // Eight kinds of step, with adding weighted twice; Clear runs on about one in 50 of its
        // draws, so the list can grow.
        switch (random.bounded(8)) {
        case 0:
        case 1:
            list.AddNew()->SetFileName(name);
            break;
        case 2: {
            auto track = std::make_unique<TzvTrack>();
            track->SetFileName(name);
            // An empty list only has position 0.
            list.Insert(count ? random.bounded(count + 1) : 0, std::move(track));
            break;
        }
        case 3:
            if (count) list.Delete(random.bounded(count));
            break;
        case 4:
            if (count) list.Move(random.bounded(count), random.bounded(count));
            break;
        case 5:
            if (count) list.Get(random.bounded(count))->SetFileName(name);
            break;
        case 6:
            if (random.bounded(50) == 0) list.Clear();
            break;
        case 7:
            list.AddTracks(
                {other.Get(random.bounded(other.Count())), other.Get(random.bounded(other.Count()))});
            break;
        }
        // After every step each name is checked against the walk, and every record's Index against
        // its place.
        for (const QString& probe : names)
            ASSERT_EQ(list.FindByFileName(probe), walk(list, probe)) << step;
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list.Get(i)->Index(), i);
    }
}

TEST_F(TrackListTest, RecordsChangedFromAnotherThreadPostOnce) {
    TzvTrackList list;
    list.SetName(QStringLiteral("Database"));
    Fill(list, 100);
    probe_.Take(ZM_TRACKLISTCHANGED);
    // The worker changes all 100 records in one write bracket while this thread looks names up;
    // with several records changed, the bracket posts one list change.
    std::thread worker([&] {
        list.BeginWrite();
        for (int i = 0; i < list.Count(); ++i)
            list.Get(i)->SetComment(QStringLiteral("c"));
        list.EndWrite();
    });
    for (int i = 0; i < 200; ++i)
        (void)list.FindByFileName(Name(i % 100)); // readers meanwhile
    worker.join();
    auto posted = probe_.Take(ZM_TRACKLISTCHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(MessageProbe::ChangeOf(posted[0]).Kind, kChangeList);
}

} // namespace
