// The grid data source: the column values and display texts, edits through the setters, the
// sorting rules, the visible rows (text filter, predicate, sort order) that the pools follow,
// and the refresh of one row or of all rows after a list change.

#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "library/DataSource_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

namespace {

/// The fields a case sets on a record (stored as given, without the word rules).
struct Fields {
    const char* artist = "";
    const char* title = "";
    const char* album = "";
    const char* trackNo = "";
    const char* bitRate = "";
    const char* file = "/m/x.mp3";
    int duration = 0;
    double vrms = 0;
    int rating = 0;
};

void Apply(TzvTrackList& list, TzvTrack& track, const Fields& f) {
    list.LoadWith([&] {
        track.SetArtist(QString::fromUtf8(f.artist));
        track.SetTitle(QString::fromUtf8(f.title));
        track.SetAlbum(QString::fromUtf8(f.album));
        track.SetTrackNo(QString::fromUtf8(f.trackNo));
        track.SetBitRate(QString::fromUtf8(f.bitRate));
        track.SetFileName(QString::fromUtf8(f.file));
        track.SetDuration(f.duration);
        track.SetVRMS(f.vrms);
        track.SetRating(f.rating);
    });
}

class DataSourceTest : public ::testing::Test {
protected:
    TzvTrack& Add(const Fields& f) {
        TzvTrack* track = list_.AddNew();
        Apply(list_, *track, f);
        return *track;
    }
    /// The list indexes of the visible rows in displayed order.
    std::vector<int> ShownIndexes(const TzvDataSource& source) {
        std::vector<int> shown;
        for (int row = 0; row < source.VisibleCount(); ++row)
            shown.push_back(list_.IndexOf(source.RecordAt(row)));
        return shown;
    }
    /// Every list index in the order of a stable sort with Compare (by the columns the sort
    /// implies: a sort by artist ends with the album order).
    std::vector<int> OracleOrder(const std::vector<TzvSortColumn>& columns) {
        const std::vector<TzvSortColumn> sort = TzvDataSource::OrderOf(columns);
        std::vector<int> expected(std::size_t(list_.Count()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            for (const TzvSortColumn& column : sort) {
                const int c = TzvDataSource::Compare(*list_.Get(a), *list_.Get(b), column.Id);
                if (c != 0) return column.Order == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            return false;
        });
        return expected;
    }
    /// The titles of the visible rows in displayed order.
    QStringList Titles(const TzvDataSource& source) {
        QStringList titles;
        for (int row = 0; row < source.VisibleCount(); ++row)
            titles << source.RecordAt(row)->Title();
        return titles;
    }

    /// Shows source in a grid, so idle time prepares its sort keys two records a step, and waits
    /// until they are.
    static void PrepareInIdleTime(TzvDataSource& source, QObject& grid) {
        source.SetIdleSlice(2, 6'000'000);
        source.SetGridView(&grid);
        ASSERT_TRUE(WaitFor([&] { return !source.PreparingKeys(); }));
    }

    TestHome home_;
    TzvTrackList list_;
};

struct SortCase {
    const char* what;
    int id;
    Fields a, b;
    int expected; // sign of a compared with b
};

TEST_F(DataSourceTest, SortRules) {
    const SortCase cases[] = {
        {"the-artist among the B's", ciArtist, {.artist = "The Beatles"}, {.artist = "Blur"}, -1},
        {"the-artist after A", ciArtist, {.artist = "The Beatles"}, {.artist = "abba"}, 1},
        {"artist ignores case", ciArtist, {.artist = "ABBA"}, {.artist = "abba"}, 0},
        {"track number numeric", ciTrackNo, {.trackNo = "2"}, {.trackNo = "10"}, -1},
        {"track number before the slash", ciTrackNo, {.trackNo = "5/10"}, {.trackNo = "10/10"}, -1},
        {"track number of total", ciTrackNo, {.trackNo = "3/12"}, {.trackNo = " 2"}, 1},
        {"track number not a number is 0", ciTrackNo, {.trackNo = "A1"}, {.trackNo = "1"}, -1},
        {"disc as a number", ciDisc, {.album = "Best Of [Disc 2]"}, {.album = "Best Of [Disc 10]"}, -1},
        {"no disc is 0", ciDisc, {.album = "Best Of 2"}, {.album = "Best Of [CD 1]"}, -1},
        {"bit rate as text", ciBitRate, {.bitRate = "128"}, {.bitRate = "64"}, -1},
        {"album before the bracket",
         ciAlbum,
         {.album = "Best Of [Disc 1]"},
         {.album = "Best Of [Disc 2]"},
         0},
        {"album bracket trimmed, case", ciAlbum, {.album = "best of"}, {.album = "Best Of   [Live]"}, 0},
        {"album without bracket whole", ciAlbum, {.album = "Best Of"}, {.album = "Best Of Two"}, -1},
        {"empty title sorts empty", ciTitle, {.file = "/m/zzz.mp3"}, {.title = "a"}, -1},
        {"duration numeric", ciDuration, {.duration = 59}, {.duration = 600}, -1},
        {"vrms numeric", ciVRMS, {.vrms = 2.5}, {.vrms = 10}, -1},
        {"rating numeric", ciRating, {.rating = 7}, {.rating = 1}, 1},
        {"file name ignores case", ciFileName, {.file = "/M/A.mp3"}, {.file = "/m/a.mp3"}, 0},
        {"column 15 always equal", ciNone, {.artist = "a"}, {.artist = "b"}, 0},
    };
    for (const SortCase& c : cases) {
        const TzvTrack& a = Add(c.a);
        const TzvTrack& b = Add(c.b);
        EXPECT_EQ(TzvDataSource::Compare(a, b, c.id), c.expected) << c.what;
        EXPECT_EQ(TzvDataSource::Compare(b, a, c.id), -c.expected) << c.what;
    }
}

// The rows of every sort match a stable sort of the list with Compare as the oracle: texts
// around the eight- and sixteen-byte boundaries, equal keys, case and non-ASCII folding, several
// columns in both directions; with keys made by the sort and with keys prepared in idle time
// (many small steps: runs sorted and merged over several passes).
TEST_F(DataSourceTest, SortedRowsMatchAStableSortByCompare) {
    const Fields records[] = {
        {.artist = "The Band", .title = "abcdefghijklmnopq", .album = "X", .trackNo = "2/10", .duration = 3},
        {.artist = "band", .title = "abcdefghijklmnop", .album = "x [1]", .trackNo = "10", .duration = 1},
        {.artist = "Band, the", .title = "ABCDEFGHIJKLMNOPQ", .album = "Y", .trackNo = "5/10", .duration = 3},
        {.artist = "Abba", .title = "abcdefgh", .album = "X", .trackNo = "1", .duration = 2},
        {.artist = "abba", .title = "abcdefghi", .album = "Y", .trackNo = "x", .duration = 1},
        {.artist = "The Band", .title = "abcdefghijklmnopr", .album = "x", .trackNo = "1/10", .duration = 2},
        {.artist = "Ärzte", .title = "äbcdefghijklmnopq", .album = "Ä", .duration = 5},
        {.artist = "ärzte", .title = "", .album = "", .duration = 0},
        {.artist = "", .title = "abcdefghijklmnop", .album = "X", .duration = 3},
        {.artist = "Abba", .title = "abcdefghijklmnopq", .album = "x", .duration = 2},
        {.artist = "Zz", .title = "abcdefgh ", .album = "Y", .duration = 4},
        {.artist = "Band", .title = "Abcdefgh", .album = "X", .duration = 1},
        {.artist = "Band", .title = "abcdefgh", .album = "x", .duration = 1},
    };
    for (const Fields& f : records)
        Add(f);
    const std::vector<std::vector<TzvSortColumn>> sorts = {
        {{ciTitle, Qt::AscendingOrder}},
        {{ciTitle, Qt::DescendingOrder}},
        {{ciArtist, Qt::AscendingOrder}, {ciTitle, Qt::DescendingOrder}},
        {{ciArtist, Qt::DescendingOrder}, {ciDuration, Qt::AscendingOrder}, {ciTitle, Qt::AscendingOrder}},
        {{ciAlbum, Qt::AscendingOrder}, {ciArtist, Qt::AscendingOrder}},
        {{ciDuration, Qt::DescendingOrder}, {ciAlbum, Qt::DescendingOrder}},
        {{ciTrackNo, Qt::AscendingOrder}},
        {{ciArtist, Qt::AscendingOrder}},
        {{ciArtist, Qt::DescendingOrder}},
    };
    for (const bool idle : {false, true}) {
        TzvDataSource source(&list_);
        QObject grid;
        if (idle) PrepareInIdleTime(source, grid);
        for (std::size_t s = 0; s < sorts.size(); ++s) {
            source.SetSortColumns(sorts[s]);
            EXPECT_EQ(ShownIndexes(source), OracleOrder(sorts[s]))
                << "sort " << s << (idle ? " prepared" : "");
        }
    }
}

// A sort by artist (or album artist) lists each artist's albums in order and each album by disc
// and track number ("5/10" is track 5), also when the artists go the other way; "#" sorts by the
// number before the "/".
TEST_F(DataSourceTest, ArtistSortsListAlbumsByDiscAndTrack) {
    const Fields records[] = {
        {.artist = "B", .title = "B best 2-1", .album = "Best [Disc 2]", .trackNo = "1/2"},
        {.artist = "A", .title = "A x 10", .album = "X", .trackNo = "10/12"},
        {.artist = "b", .title = "B best 1-2", .album = "best [Disc 1]", .trackNo = "2"},
        {.artist = "A", .title = "A x 2", .album = "X", .trackNo = "2/12"},
        {.artist = "B", .title = "B best 10-1", .album = "Best [Disc 10]", .trackNo = "1"},
        {.artist = "A", .title = "A w 5", .album = "W", .trackNo = "5"},
        {.artist = "B", .title = "B best 1-1", .album = "Best [Disc 1]", .trackNo = "01"},
        {.artist = "A", .title = "A x 1", .album = "x", .trackNo = "1/12"},
    };
    for (const Fields& f : records)
        Add(f);
    list_.LoadWith([&] {
        for (int i = 0; i < list_.Count(); ++i)
            list_.Get(i)->SetAlbumArtist(list_.Get(i)->Artist());
    });
    const QStringList albumsOfA = {"A w 5", "A x 1", "A x 2", "A x 10"};
    const QStringList albumsOfB = {"B best 1-1", "B best 1-2", "B best 2-1", "B best 10-1"};
    const struct {
        std::vector<TzvSortColumn> sort;
        QStringList titles;
    } cases[] = {
        {{{ciArtist, Qt::AscendingOrder}}, albumsOfA + albumsOfB},
        {{{ciArtist, Qt::DescendingOrder}}, albumsOfB + albumsOfA},
        {{{ciAlbumArtist, Qt::AscendingOrder}}, albumsOfA + albumsOfB},
        {{{ciTrackNo, Qt::AscendingOrder}},
         {"B best 2-1", "B best 10-1", "B best 1-1", "A x 1", "B best 1-2", "A x 2", "A w 5", "A x 10"}},
    };
    for (const bool idle : {false, true}) {
        TzvDataSource source(&list_);
        QObject grid;
        if (idle) PrepareInIdleTime(source, grid);
        for (const auto& c : cases) {
            source.SetSortColumns(c.sort);
            EXPECT_EQ(Titles(source), c.titles) << (idle ? "prepared" : "made by the sort");
        }
    }
}

// Sort keys are kept per column between sorts: after one record changes (announced alone, or
// among other changes), after many edits of one record, and after a change of the list, every
// sort still matches the oracle.
class KeptSortKeysTest : public DataSourceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptSortKeysTest, FollowChangedRecords) {
    const char* const titles[] = {"delta", "Alpha", "charlie", "bravo", "alpha", "echo"};
    for (const char* title : titles)
        Add({.title = title, .duration = int(std::strlen(title))});
    // Runs of records holding one shared text, as a loaded list file gives them.
    const QString theBand = QStringLiteral("The Band"), abba = QStringLiteral("abba");
    list_.LoadWith([&] {
        for (int i = 0; i < list_.Count(); ++i)
            list_.Get(i)->SetArtist(i < 3 ? theBand : abba);
    });
    TzvDataSource source(&list_);
    QObject grid;
    if (GetParam()) PrepareInIdleTime(source, grid);
    const std::vector<TzvSortColumn> byTitle = {{ciTitle, Qt::AscendingOrder}};
    const std::vector<TzvSortColumn> byArtistDuration = {{ciArtist, Qt::DescendingOrder},
                                                         {ciDuration, Qt::AscendingOrder}};
    auto sortBothWays = [&](const char* what) {
        // Prepared keys are ranked again in idle time after a change.
        if (GetParam()) {
            ASSERT_TRUE(WaitFor([&] { return !source.PreparingKeys(); }));
        }
        for (const auto& sort : {byTitle, byArtistDuration, byTitle}) {
            source.SetSortColumns(sort);
            EXPECT_EQ(ShownIndexes(source), OracleOrder(sort)) << what;
        }
    };
    sortBothWays("first sorts");

    struct Edit {
        const char* what;
        int index;
        const char* title;
        bool otherChangeFirst; // another record changes, unannounced, before this one
    };
    const Edit edits[] = {
        {"one record, its row stays", 2, "charlie2", false},
        {"one record moves to the front", 5, "aaa", false},
        {"two records, one announced", 1, "zulu", true},
        {"back to an equal key", 4, "ALPHA", false},
    };
    for (const Edit& e : edits) {
        if (e.otherChangeFirst) {
            TzvTrack* other = list_.Get(0);
            other->SetTitle(QStringLiteral("zz top"));
            other->SetDuration(99);
        }
        list_.Get(e.index)->SetTitle(QString::fromUtf8(e.title));
        source.ListChanged(kChangeTrack, e.index);
        EXPECT_EQ(ShownIndexes(source), OracleOrder(byTitle)) << e.what;
        sortBothWays(e.what);
    }

    // Many edits of one record leave old key texts behind until the column's keys are made again.
    for (int i = 0; i < 40; ++i) {
        list_.Get(3)->SetTitle(QStringLiteral("title number %1 with a long tail").arg(39 - i));
        source.ListChanged(kChangeTrack, 3);
    }
    sortBothWays("after many edits");

    list_.Get(4)->SetArtist(QStringLiteral("Zed")); // out of the middle of a shared run
    source.ListChanged(kChangeTrack, 4);
    sortBothWays("artist changed within a run");

    list_.Delete(2);
    list_.AddNew()->SetTitle(QStringLiteral("Bravo"));
    source.ListChanged(kChangeList, -1);
    sortBothWays("after a change of the list");
}

// A sort by a column whose keys idle time is preparing (at any point of that work) finishes them
// and matches the oracle.
TEST_F(DataSourceTest, ASortWhileKeysArePreparedFinishesThem) {
    const char* const titles[] = {"delta", "Alpha", "charlie", "charlie", "bravo", "ALPHA", "echo", "b"};
    for (const char* title : titles)
        Add({.artist = title[0] == 'c' ? "The Band" : "abba", .title = title});
    const std::vector<TzvSortColumn> byTitle = {{ciTitle, Qt::DescendingOrder}};
    const std::vector<TzvSortColumn> byArtistTitle = {{ciArtist, Qt::AscendingOrder},
                                                      {ciTitle, Qt::AscendingOrder}};
    for (int passes = 0; passes < 60; ++passes) {
        TzvDataSource source(&list_);
        QObject grid;
        source.SetIdleSlice(1, 0); // one step a pass
        source.SetGridView(&grid);
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
        source.SetSortColumns(byTitle);
        EXPECT_EQ(ShownIndexes(source), OracleOrder(byTitle)) << passes << " passes";
        source.SetSortColumns(byArtistTitle);
        EXPECT_EQ(ShownIndexes(source), OracleOrder(byArtistTitle)) << passes << " passes";
    }
}

// Keys made by the sorts alone, and keys prepared in idle time while a grid shows the rows.
INSTANTIATE_TEST_SUITE_P(DataSource, KeptSortKeysTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PreparedInIdleTime" : "MadeBySorts"; });

struct TextCase {
    int id;
    Fields f;
    const char* shown;
};

TEST_F(DataSourceTest, DisplayTexts) {
    const TextCase cases[] = {
        {ciDuration, {.duration = 3725}, "62:05"},
        {ciDuration, {.duration = 7}, "0:07"},
        {ciArtist, {.artist = "The Beatles"}, "Beatles, the"},
        {ciTitle, {.file = "/music/Some Band/01 Song.mp3"}, "01 Song"},
        {ciTitle, {.artist = "A", .file = "/m/01 Song.mp3"}, ""},
        {ciRating, {.rating = 2}, "Very Good"},
        {ciVRMS, {.vrms = 12.345}, "12.35"},
        {ciVRMS, {.vrms = 0.5}, ".5"},
        {ciVRMS, {.vrms = 3}, "3"},
        {ciVRMS, {.vrms = 0}, ""},
    };
    for (const TextCase& c : cases) {
        const TzvTrack& track = Add(c.f);
        EXPECT_EQ(TzvDataSource::DisplayText(track, c.id), QString::fromUtf8(c.shown))
            << c.id << " " << c.shown;
    }
}

TEST_F(DataSourceTest, EditsGoThroughTheSettersAsGiven) {
    TzvTrack& track = Add({.artist = "The Beatles", .title = "Help", .file = "/m/a.mp3"});
    TzvDataSource source(&list_);
    source.SetColumns({ciArtist, ciRating, ciDuration, ciPlayCounter});
    // The artist was shown as "Beatles, the"; what the grid hands back is stored in that form.
    TzvTagSettings::Instance().SetUseWordRules(false);
    EXPECT_TRUE(source.setData(source.index(0, 0), QStringLiteral("Beatles, the")));
    TzvTagSettings::Instance().SetUseWordRules(true);
    EXPECT_EQ(track.Artist(), QStringLiteral("Beatles, the"));
    EXPECT_TRUE(source.setData(source.index(0, 1), 0x102)); // the low byte
    EXPECT_EQ(track.Rating(), 2);
    EXPECT_TRUE(source.setData(source.index(0, 1), QVariant()));
    EXPECT_EQ(track.Rating(), 0);
    EXPECT_FALSE(source.setData(source.index(0, 2), 99)); // read-only
    EXPECT_EQ(track.Duration(), 0);
    EXPECT_FALSE(source.flags(source.index(0, 2)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(source.flags(source.index(0, 3)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(track.State().Contains(tsTagNotSaved));
    EXPECT_EQ(source.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Artist"));
    EXPECT_EQ(source.data(source.index(0, 2)).toString(), QStringLiteral("0:00"));
}

TEST_F(DataSourceTest, VisibleRowsFollowFilterAndSortAndFeedThePools) {
    Add({.artist = "Zed", .title = "one", .file = "/m/1.mp3", .duration = 30});
    Add({.artist = "The Alpha", .title = "two", .file = "/m/Keep/2.mp3", .duration = 20});
    Add({.artist = "beta", .title = "three", .file = "/m/3.mp3", .duration = 10});
    Add({.artist = "Alpha", .title = "four", .album = "KEEPSAKE", .file = "/m/4.mp3", .duration = 40});
    Add({.artist = "alpha", .title = "five", .file = "/m/5.mp3", .duration = 50});
    TzvDataSource source(&list_);
    EXPECT_EQ(Titles(source), (QStringList{"one", "two", "three", "four", "five"}));

    // Artists sort by their shown name, the records of one artist by album ("five" has none).
    source.SetSortColumns({{ciArtist, Qt::AscendingOrder}});
    EXPECT_EQ(Titles(source), (QStringList{"five", "four", "two", "three", "one"}));
    source.sort(int(ciDuration) - 1, Qt::DescendingOrder); // model column of identifier 3
    EXPECT_EQ(Titles(source), (QStringList{"five", "four", "one", "two", "three"}));

    // The text matches any case in album or file name too; the predicate narrows further.
    source.SetFilterText(QStringLiteral("kEeP"));
    EXPECT_EQ(Titles(source), (QStringList{"four", "two"}));
    source.SetFilterPredicate([](const TzvTrack& t) { return t.Duration() < 30; });
    EXPECT_EQ(Titles(source), (QStringList{"two"}));
    source.SetFilterText({});
    EXPECT_EQ(Titles(source), (QStringList{"two", "three"}));
    EXPECT_EQ(source.rowCount(), 2);

    list_.BuildPools({rtNone});
    const std::vector<TzvTrack*> expected{list_.Get(1), list_.Get(2)};
    EXPECT_EQ(list_.PlayPool(), expected);
    EXPECT_EQ(list_.RatedPool(), expected);
}

TEST_F(DataSourceTest, OneChangedRecordRefreshesItsRowAListChangeRefreshesAll) {
    Add({.title = "a", .file = "/m/1.mp3", .duration = 10});
    Add({.title = "b", .file = "/m/2.mp3", .duration = 20});
    Add({.title = "c", .file = "/m/3.mp3", .duration = 30});
    TzvDataSource source(&list_);
    source.SetSortColumns({{ciDuration, Qt::AscendingOrder}});
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&source, &QAbstractItemModel::modelReset);

    list_.Get(1)->SetDuration(25); // stays between its neighbours: only its row
    source.ListChanged(kChangeTrack, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(reset.count(), 0);

    list_.Get(1)->SetDuration(99); // passes its neighbour: the rows are sorted again
    source.ListChanged(kChangeTrack, 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(Titles(source), (QStringList{"a", "c", "b"}));

    list_.Delete(0);
    source.ListChanged(kChangeList, -1);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(Titles(source), (QStringList{"c", "b"}));

    // A reader that comes before the notification still sees the list as it is now.
    list_.AddNew()->SetFileName(QStringLiteral("/m/new.mp3"));
    EXPECT_EQ(source.FilteredTracks().size(), 3u);
}

} // namespace
