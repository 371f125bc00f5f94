/*
 * Exercises the public data module through its lists, hooks and messages. Each test gets its own
 * home with a music folder to which it writes real files, pipes, folders and links. Hooks are set
 * through the static SetHooks before the module is built, and they carry out playing and
 * refreshing, so the tests can record those calls. Async work such as loading, value lists and
 * stepped adding is awaited with WaitFor or processEvents. TearDown clears the hooks and frees the
 * singletons, so the next test's module loads its lists anew.
 */
#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "core/CodePage_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// music_ ends with a slash so that file names can be appended to it directly.
class PublicDMTest : public ::testing::Test {
protected:
    void SetUp() override {
        music_ = home_.Path() + QStringLiteral("/music/");
        QDir().mkpath(music_);
    }
    // The hooks are static and capture the test's locals, so they are cleared before those locals
    // go out of scope.
    void TearDown() override {
        TzvPublicDataModule::SetHooks({});
        TzvSingletons::FreeAll(); // the maintainer, which loads each test's lists anew
    }
    // Writes content into the music folder and returns the full path.
    QString Touch(const QString& name, const QByteArray& content = "x") {
        QFile file(music_ + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file name part of each record, in list order, for short comparisons.
    static QStringList Names(const TzvTrackList& list) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }
    TestHome home_;
    QString music_;
};

TEST_F(PublicDMTest, SevenListsAndTheLogRotation) {
    QFile old(LogFolder() + QStringLiteral("Application.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous run\n");
    old.close();
    TzvPublicDataModule dm;
    EXPECT_EQ(ReadBytes(LogFolder() + QStringLiteral("Errors.log")), QByteArray("previous run\n"));
    EXPECT_EQ(ReadBytes(LogFolder() + QStringLiteral("Application.log")), QByteArray());

    const struct {
        const char* name;
        const char* caption;
        const char* file;
        bool unique, consume;
    } rows[] = {
        {"Database", "Music files", "Default.zvd", true, false},
        {"Queue", "Queued records", "Queue.zvd", false, true},
        {"Radio", "Radio stations", "Radio.zvd", true, false},
        {"CD", "CD tracks", "", true, false},
        {"History", "History records", "", false, false},
        {"Encoder", "Tracks to encode", "", true, false},
        {"Burner", "Tracks to burn to CD", "", true, false},
    };
    const std::vector<TzvTrackList*> lists = dm.Lists();
    ASSERT_EQ(lists.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(lists[i]->Name(), QString::fromLatin1(r.name));
        EXPECT_EQ(lists[i]->Caption(), QString::fromLatin1(r.caption));
        EXPECT_EQ(lists[i]->FileName(), *r.file ? DataFolder() + QLatin1String(r.file) : QString());
        EXPECT_EQ(lists[i]->Unique(), r.unique);
        EXPECT_EQ(lists[i]->ConsumeOnPlay(), r.consume);
        // Lookup ignores case: the upper-case name finds the same list.
        EXPECT_EQ(dm.ListByName(QString::fromLatin1(r.name).toUpper()), lists[i]);
    }
    EXPECT_EQ(dm.ListByName(QStringLiteral("Nope")), nullptr);
    EXPECT_TRUE(WaitFor([&] { return dm.ListsLoaded(); }));
}

// Default.zvd starts with one record. One record is added to Database and one to CD, then the
// lists are saved. After FreeAll, a new module reads 2 Database records; CD has no file, so its
// record is not stored.
TEST_F(PublicDMTest, StoredListsLoadAndModifiedOnesSave) {
    FixtureRecord r;
    r.FileName = QStringLiteral("/m/a.mp3");
    QFile file(DataFolder() + QStringLiteral("Default.zvd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteFixture(30000, {r}));
    file.close();
    {
        TzvPublicDataModule dm;
        ASSERT_TRUE(WaitFor([&] { return dm.ListsLoaded(); }));
        TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
        ASSERT_EQ(db->Count(), 1);
        EXPECT_FALSE(db->Modified());
        db->AddNew()->SetFileName(QStringLiteral("/m/b.mp3"));
        dm.ListByName(QStringLiteral("CD"))->AddNew();
        dm.SaveModifiedLists();
        EXPECT_FALSE(db->Modified());
        EXPECT_TRUE(
            QFile::exists(DataFolder() + QStringLiteral("Queue.zvd"))); // missing at load: written empty
    }
    TzvSingletons::FreeAll();
    TzvPublicDataModule again;
    ASSERT_TRUE(WaitFor([&] { return again.ListsLoaded(); }));
    EXPECT_EQ(again.ListByName(QStringLiteral("Database"))->Count(), 2);
}

// outer.m3u lists b.ogg by absolute name, a missing file, and inner.m3u by relative name.
// inner.m3u lists d.flac and outer.m3u again. Each play list is expanded only once, so the cycle
// ends. Lines may end in LF or CR LF, and lines starting with "#" are skipped in either case.
TEST_F(PublicDMTest, AddFilesExpandsPlayListsOnce) {
    Touch(QStringLiteral("a.mp3"));
    Touch(QStringLiteral("b.ogg"));
    Touch(QStringLiteral("c.txt"));
    Touch(QStringLiteral("d.flac"));
    Touch(QStringLiteral("inner.m3u"),
          "#EXTM3U\n#EXTINF:10,x - y\nd.flac\n" + music_.toUtf8() + "outer.m3u\n");
    Touch(QStringLiteral("outer.m3u"),
          "#EXTM3U\r\n#extinf:1,a\r\n" + music_.toUtf8() + "b.ogg\r\nmissing.mp3\r\ninner.m3u\r\n");
    TzvPublicDataModule dm;
    MessageProbe probe;
    TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
    dm.AddFiles(music_ + QStringLiteral("a.mp3\n") + music_ + QStringLiteral("outer.m3u\r\n") + music_ +
                    QStringLiteral("c.txt\nhttp://radio.example/live"),
                db, false);
    // c.txt is not taken, but the URL is, named "live". Entries from play lists come after the
    // names given directly: the URL was the last direct line, yet it is placed before b.ogg.
    EXPECT_EQ(Names(*db), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("live"),
                                       QStringLiteral("b.ogg"), QStringLiteral("d.flac")}));
    EXPECT_EQ(db->Get(3)->FileName(), music_ + QStringLiteral("d.flac")); // relative to its play list
    EXPECT_TRUE(db->Get(0)->State().Contains(tsNewlyAdded));
    EXPECT_EQ(probe.Take(ZM_STATUSTEXT).size(), 2u); // the text at the start, empty at the end

    // Unique: the same files again add nothing; the queue keeps doubles.
    dm.AddFiles(music_ + QStringLiteral("A.MP3"), db, false);
    EXPECT_EQ(db->Count(), 4);
    TzvTrackList* queue = dm.ListByName(QStringLiteral("Queue"));
    dm.AddFiles(music_ + QStringLiteral("a.mp3\n") + music_ + QStringLiteral("a.mp3"), queue, false);
    EXPECT_EQ(queue->Count(), 2);
}

// With play-first into the queue, the first file goes to the Play hook as a track with no owner,
// and only the rest are queued. History is not a queue, so both of its files stay. RefreshNewTags
// was called only for the Queue.
TEST_F(PublicDMTest, PlayFirstIntoTheQueuePlaysOneAndQueuesTheRest) {
    Touch(QStringLiteral("a.mp3"));
    Touch(QStringLiteral("b.mp3"));
    QStringList played, refreshed;
    TzvLibraryHooks hooks;
    hooks.Play = [&](const TzvTrack& t) {
        played << t.FileName();
        EXPECT_EQ(t.Owner(), nullptr);
    };
    hooks.RefreshNewTags = [&](TzvTrackList& list) { refreshed << list.Name(); };
    TzvPublicDataModule::SetHooks(hooks);
    TzvPublicDataModule dm;
    TzvTrackList* queue = dm.ListByName(QStringLiteral("Queue"));
    const QString text = music_ + QStringLiteral("a.mp3\n") + music_ + QStringLiteral("b.mp3");
    dm.AddFiles(text, queue, true);
    EXPECT_EQ(played, QStringList{music_ + QStringLiteral("a.mp3")});
    EXPECT_EQ(Names(*queue), QStringList{QStringLiteral("b.mp3")});
    dm.AddFiles(text, dm.ListByName(QStringLiteral("History")), true);
    EXPECT_EQ(dm.ListByName(QStringLiteral("History"))->Count(), 2); // not a queue: both stay
    EXPECT_EQ(refreshed, QStringList{QStringLiteral("Queue")});
}

// Each refused line gives one entry of the form "path: reason". loop.mp3 is a link to itself, and
// zero.mp3 is a link to a device. "sub/../good.mp3" is taken although sub does not exist.
// notes.txt and pipes.m3u are not refused, yet notes.txt adds no record.
TEST_F(PublicDMTest, AddFilesTakesOnlyRegularFilesByTheirAbsoluteNames) {
    const QString good = Touch(QStringLiteral("good.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(music_ + QStringLiteral("pipe.mp3")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(music_ + QStringLiteral("folder.mp3")));
    ASSERT_TRUE(QFile::link(music_ + QStringLiteral("loop.mp3"), music_ + QStringLiteral("loop.mp3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), music_ + QStringLiteral("zero.mp3")));
    Touch(QStringLiteral("pipes.m3u"), "pipe.mp3\ngood.mp3\n");
    const struct {
        const char* line;
        const char* reason; // nullptr: added
    } cases[] = {
        {"pipe.mp3", "named pipe"},     {"folder.mp3", "folder"},       {"loop.mp3", "symbolic links"},
        {"zero.mp3", "device"},         {"gone.mp3", "file not found"}, {"sub/../good.mp3", nullptr},
        {"notes.txt", nullptr},         {"pipes.m3u", nullptr},
    };
    TzvPublicDataModule dm;
    TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
    TzvTrackList* queue = dm.ListByName(QStringLiteral("Queue"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TzvAddResult result = dm.AddFiles(music_ + QLatin1String(c.line), queue, false);
        if (c.reason) {
            ASSERT_EQ(result.refused.size(), 1);
            EXPECT_TRUE(result.refused[0].startsWith(music_ + QLatin1String(c.line) + QLatin1String(": ")));
            EXPECT_TRUE(result.refused[0].contains(QLatin1String(c.reason))) << result.refused[0].toStdString();
        } else {
            EXPECT_TRUE(result.refused.isEmpty()) << result.refused.join(u',').toStdString();
        }
    }
    // The list's pipe is not taken: only the good file, twice (once by name, once from the list).
    ASSERT_EQ(queue->Count(), 2);
    EXPECT_EQ(queue->Get(0)->FileName(), good);
    EXPECT_EQ(queue->Get(1)->FileName(), good);

    // A relative name is taken against the current folder; the record holds the absolute name.
    const QString before = QDir::currentPath();
    // The current folder is put back right after the call, so a failed check cannot leave it
    // changed for later tests.
    ASSERT_TRUE(QDir::setCurrent(music_));
    const TzvAddResult relative = dm.AddFiles(QStringLiteral("./good.mp3\npipe.mp3"), db, false);
    QDir::setCurrent(before);
    EXPECT_EQ(relative.added, 1);
    EXPECT_EQ(relative.refused.size(), 1);
    ASSERT_EQ(db->Count(), 1);
    EXPECT_EQ(db->Get(0)->FileName(), good);
}

// 20000 copies of one file, plus a missing file. AddFilesInSteps returns at once and hands over
// the result later through the callback. A 0 ms timer counts loop turns, and more than 5 turns
// shows the work was split into steps.
TEST_F(PublicDMTest, AddFilesInStepsKeepsTheLoopRunningAndEndsWithTheResult) {
    const QString good = Touch(QStringLiteral("good.mp3"));
    QString text;
    for (int i = 0; i < 20000; ++i) text += good + u'\n';
    text += music_ + QStringLiteral("gone.mp3");
    TzvPublicDataModule dm;
    TzvTrackList* queue = dm.ListByName(QStringLiteral("Queue"));
    std::optional<TzvAddResult> result;
    int turns = 0; // loop turns while the files were being added
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    dm.AddFilesInSteps(text, queue, false, [&](const TzvAddResult& r) { result = r; });
    EXPECT_FALSE(result) << "returns before the work is done";
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 60000));
    EXPECT_GT(turns, 5);
    EXPECT_EQ(result->added, 20000);
    EXPECT_EQ(result->refused, QStringList{music_ + QStringLiteral("gone.mp3: file not found")});
    EXPECT_EQ(queue->Count(), 20000);
}

TEST_F(PublicDMTest, AddFileReadsTagsOfNewFilesOnly) {
    TzvPublicDataModule dm;
    TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
    int reads = 0;
    auto reader = [&](TzvTrackList* list, TzvTrack& t) {
        EXPECT_EQ(list, db);
        t.SetTitle(QStringLiteral("read"));
        ++reads;
    };
    EXPECT_TRUE(dm.AddFile(QStringLiteral("/m/a.mp3"), db, reader));
    EXPECT_FALSE(dm.AddFile(QStringLiteral("/M/A.mp3"), db, reader));
    EXPECT_FALSE(dm.AddFile(QStringLiteral("/m/a.doc"), db, reader));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(db->Get(0)->Title(), QStringLiteral("Read"));
}

// An empty export writes no file. Each record gives "#EXTINF:duration,artist - title" and then its
// name in the code page, with é as byte 0xE9, all with CR LF. ReadM3U appends names to lines that
// already hold entries and skips the #EXTINF lines.
TEST_F(PublicDMTest, ExportAndReadM3U) {
    TzvTrackList list;
    TzvTrack* a = list.AddNew();
    a->SetFileName(Touch(QStringLiteral("é.mp3")));
    a->SetTitle(QStringLiteral("Title"));
    a->SetDuration(200);
    TzvTrack* b = list.AddNew();
    b->SetFileName(QStringLiteral("/m/b.mp3"));
    b->SetArtist(QStringLiteral("Artist"));
    const QString path = home_.Path() + QStringLiteral("/out.m3u");
    TzvPublicDataModule::ExportM3U(path, {});
    EXPECT_FALSE(QFile::exists(path));
    TzvPublicDataModule::ExportM3U(path, {a, b});
    const QByteArray expected = "#EXTM3U\r\n#EXTINF:200, - Title\r\n" + ToCodePage(music_) +
                                "\xE9.mp3\r\n#EXTINF:0,Artist - \r\n/m/b.mp3\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    QStringList lines{QStringLiteral("kept")};
    TzvPublicDataModule::ReadM3U(path, lines); // Windows-1252 lines, CR LF
    EXPECT_EQ(lines, (QStringList{QStringLiteral("kept"), music_ + QStringLiteral("é.mp3")}));
}

// Each case is appended twice, giving two lines plus the empty piece after the final LF. A line
// starts with today's date in the system short format. Empty fields drop their " - ", so an
// all-empty track leaves only two spaces before CR LF.
TEST_F(PublicDMTest, PlayHistoryLine) {
    TzvPublicDataModule dm;
    const QString path = DataFolder() + QStringLiteral("PlayHistory.txt");
    const struct {
        const char *trackNo, *artist, *title, *text;
    } cases[] = {
        {"", "", "Only Title", "   Only Title \r\n"},
        {"03", "Artist", "Title", "   03 - Artist - Title \r\n"},
        {"", "", "", "  \r\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        TzvTrack t;
        t.SetTrackNo(QString::fromLatin1(c.trackNo));
        t.SetArtist(QString::fromLatin1(c.artist));
        t.SetTitle(QString::fromLatin1(c.title));
        dm.AppendPlayHistory(t);
        dm.AppendPlayHistory(t);
        const QList<QByteArray> lines = ReadBytes(path).split('\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE((lines[0] + '\n').endsWith(c.text)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].startsWith(
            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toLatin1()));
    }
}

// The hook's "/m/b.mp3" matches the record "/m/B.mp3" despite the case. processEvents drains the
// refreshes that adding the records caused before the log is cleared. After ZM_SHUTDOWN the module
// reports Closing, and a later change causes no refresh.
TEST_F(PublicDMTest, ListChangesRefreshThePlayingTrackUntilShutdown) {
    QStringList refreshed;
    TzvLibraryHooks hooks;
    hooks.PlayingFileName = [] { return QStringLiteral("/m/b.mp3"); };
    hooks.RefreshPlayingTrack = [&](const TzvTrack& t) { refreshed << t.Title(); };
    TzvPublicDataModule::SetHooks(hooks);
    TzvPublicDataModule dm;
    TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
    db->AddNew()->SetFileName(QStringLiteral("/m/a.mp3"));
    TzvTrack* b = db->AddNew();
    b->SetFileName(QStringLiteral("/m/B.mp3"));
    QCoreApplication::processEvents();
    refreshed.clear();
    b->SetTitle(QStringLiteral("new"));
    WaitFor([&] { return !refreshed.isEmpty(); }, 1000);
    EXPECT_EQ(refreshed, QStringList{QStringLiteral("New")});

    SendTo(&dm, ZM_SHUTDOWN);
    EXPECT_TRUE(dm.Closing());
    b->SetTitle(QStringLiteral("later"));
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.size(), 1);
}

// The pending track is a copy that keeps its owner, the queue. Playing it calls the Play hook and
// removes the original record from the queue.
TEST_F(PublicDMTest, PendingTrackPlaysAndLeavesTheQueue) {
    QStringList played;
    TzvLibraryHooks hooks;
    hooks.Play = [&](const TzvTrack& t) { played << t.FileName(); };
    TzvPublicDataModule::SetHooks(hooks);
    TzvPublicDataModule dm;
    TzvTrackList* queue = dm.ListByName(QStringLiteral("Queue"));
    queue->AddNew()->SetFileName(QStringLiteral("/m/a.mp3"));
    queue->AddNew()->SetFileName(QStringLiteral("/m/b.mp3"));
    dm.PendingTrack().AssignWithOwner(*queue->Get(1));
    SendTo(&dm, ZM_PLAYPENDINGTRACK);
    EXPECT_EQ(played, QStringList{QStringLiteral("/m/b.mp3")});
    EXPECT_EQ(Names(*queue), QStringList{QStringLiteral("a.mp3")});
}

// A grid showing a list: records in its own order, and the changes it was told about.
class FakeView : public IzvTrackListView {
public:
    // Returns the rows the test set, in the test's own order, which can differ from the list's
    // order.
    std::vector<TzvTrack*> FilteredTracks() const override { return rows; }
    // Logs each change the list reports as a (kind, index) pair.
    void ListChanged(int kind, int index) override { changes.push_back({kind, index}); }
    std::vector<TzvTrack*> rows;
    std::vector<std::pair<int, int>> changes;
};

// Five artists are added inside one update, with word rules off so "beta" and "BETA" keep their
// case. The last change after EndUpdate is (2, -1). The value list is sorted without regard to
// case, comes with the empty value first, and holds one entry for "beta" and "BETA".
TEST_F(PublicDMTest, AGridIsToldAndGetsValueLists) {
    TzvPublicDataModule dm;
    MessageProbe probe;
    TzvTrackList* db = dm.ListByName(QStringLiteral("Database"));
    FakeView view;
    db->SetDataSource(&view);
    const char* artists[] = {"beta", "Alpha", "BETA", "", "gamma"};
    db->BeginUpdate();
    for (const char* artist : artists) {
        TzvTrack* t = db->AddNew();
        t->SetFileName(QStringLiteral("/m/%1.mp3").arg(db->Count()));
        TzvTagSettings::Instance().SetUseWordRules(false);
        t->SetArtist(QString::fromLatin1(artist));
        TzvTagSettings::Instance().SetUseWordRules(true);
    }
    db->EndUpdate();
    ASSERT_TRUE(WaitFor([&] { return !view.changes.empty(); }, 2000));
    EXPECT_EQ(view.changes.back(), std::make_pair(2, -1));
    ASSERT_TRUE(WaitFor([&] { return !probe.Take(ZM_TAGVALUELISTSCHANGED).empty(); }, 5000));
    EXPECT_EQ(dm.ArtistValues(), (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                              QStringLiteral("gamma")}));

    // The pools follow the grid's rows, not the list.
    view.rows = {db->Get(4), db->Get(0)};
    // With rtNone the play pool equals the grid's rows in the grid's order, not the list's whole
    // contents.
    db->BuildPools({rtNone});
    EXPECT_EQ(db->PlayPool(), view.rows);
    db->SetDataSource(nullptr);
}

// The genre table has 148 rows, ordered by description without regard to case, so its first row is
// id 123. The rating table has 8 rows, each at the index equal to its id.
TEST_F(PublicDMTest, LookupTables) {
    const auto& genres = TzvPublicDataModule::GenreTable();
    ASSERT_EQ(genres.size(), 148u);
    EXPECT_EQ(genres.front(), (TzvLookupRow{123, QStringLiteral("A capella")}));
    for (std::size_t i = 1; i < genres.size(); ++i)
        EXPECT_LE(genres[i - 1].Description.compare(genres[i].Description, Qt::CaseInsensitive), 0);
    const auto& ratings = TzvPublicDataModule::RatingTable();
    ASSERT_EQ(ratings.size(), 8u);
    EXPECT_EQ(ratings[2], (TzvLookupRow{2, QStringLiteral("Very Good")}));
    EXPECT_EQ(ratings[7], (TzvLookupRow{7, QStringLiteral("Terrible")}));
}

} // namespace
