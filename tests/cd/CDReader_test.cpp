// Reading a disc image into the list "CD", named by a CDDB server on 127.0.0.1.

#include "DiscImage.h"
#include "FakeCddbServer.h"
#include "TestSupport.h"
#include "cd/CDDBConnect_zv.h"
#include "cd/CDReader_zv.h"
#include "core/Singletons_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The standard disc's identification: 440 Hz 2 s, 1000 Hz 3 s, a data track.
const char kId[] = "0d000603";

/// Answers with a fixed choice and records what it was offered; meanwhile (when set) runs
/// first, as what happens while a real dialog is open.
class FixedChooser : public IzvCDDBMatchChooser {
public:
    explicit FixedChooser(std::optional<int> answer) : answer_(answer) {}
    // Records the offered titles before running meanwhile, so offered holds what the reader passed
    // in even when meanwhile changes the disc. The answer is an index into titles, or nullopt,
    // which the tests use as a cancelled choice.
    std::optional<int> ChooseMatch(const QStringList& titles) override {
        offered = titles;
        if (meanwhile) meanwhile();
        return answer_;
    }
    QStringList offered;
    std::function<void()> meanwhile;

private:
    std::optional<int> answer_;
};

// Builds a complete "210" read answer for kId in the given category. lines are the DTITLE/TTITLE
// lines, each ending in \r\n, and the lone "." line closes the entry. The header names kId even
// when the test's query offered another disc id.
QByteArray Entry(const QByteArray& category, const QByteArray& lines) {
    return "210 " + category + " " + kId +
           " CD database entry follows (until terminating `.')\r\n# xmcd\r\n" + lines + ".\r\n";
}

class CDReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // MakeDiscImage writes disc.cue and disc.bin into the temporary folder, and CDAddImage
        // registers them as a drive. It returns -1 when it fails, which the assert stops at. Every
        // lookup in this fixture then goes to the fake server on 127.0.0.1.
        drive_ = zv::audio::CDAddImage(MakeDiscImage(dir_.path(), StandardDisc()));
        ASSERT_GE(drive_, 0);
        TzvCDDBSettings::Instance().SetServerURL(server_.BaseUrl());
    }
    void TearDown() override { TzvSingletons::FreeAll(); }

    /// Reads the disc with chooser and waits for the lookup; returns (artist, title) of each
    /// track.
    std::vector<std::pair<QString, QString>> Read(IzvCDDBMatchChooser* chooser = nullptr) {
        // The reader is local and is destroyed on return, after WaitForLookup. Listed reads list_,
        // a fixture member that outlives it, so the names the lookup wrote are what gets returned.
        TzvCDReader reader(list_, chooser);
        reader.SetDrive(drive_);
        reader.ReadDisc();
        reader.WaitForLookup();
        return Listed();
    }

    /// (artist, title) of each listed track.
    std::vector<std::pair<QString, QString>> Listed() const {
        // Each pair is (Artist, Title) in list order; an empty list gives an empty vector.
        std::vector<std::pair<QString, QString>> names;
        for (int i = 0; i < list_.Count(); ++i)
            names.emplace_back(list_.Get(i)->Artist(), list_.Get(i)->Title());
        return names;
    }

    /// Puts another disc into the drive: two audio tracks of 4 s and 1 s. Returns its disc id.
    QString ChangeDisc() {
        // Overwrites disc.cue and disc.bin under the same default name, so the drive number stays
        // the same while its contents change.
        MakeDiscImage(dir_.path(), {{660, 300}, {880, 75}});
        // CDGetID gives "id count frames... seconds", for example "0d000603 3 150 300 525 8".
        // section keeps the first word, the 8-digit id. When the drive has no id the result is an
        // empty string.
        return zv::audio::CDGetID(drive_, zv::audio::kCdIdCddb).value_or(QString()).section(u' ', 0, 0);
    }

    /// The requests received whose command starts with prefix.
    QStringList RequestsFor(const QString& prefix) const {
        // Recorded requests are whole targets such as
        // "/~cddb/cddb.cgi?cmd=cddb+read+rock+0d000603&hello=...", so filter matches "cmd=" plus
        // prefix anywhere inside them.
        return server_.Requests().filter(QStringLiteral("cmd=") + prefix);
    }

    TestHome home_;
    CapturedBoxes boxes_;
    QTemporaryDir dir_;
    FakeCddbServer server_;
    TzvTrackList list_;
    int drive_ = -1;
};

using Names = std::vector<std::pair<QString, QString>>;

// The names of a disc no lookup named: an empty artist, "TrackNN" numbered from 01, and "(data)"
// for the third track, the data track.
const Names kGeneric = {{"", "Track01"}, {"", "Track02"}, {"", "(data)"}};

// DTITLE is split at " / " into the disc artist "The Band" and the album. A TTITLE with its own "
// / " gives that track its own artist ("Guest Singer"). Every other track, the data track
// included, takes the disc artist.
TEST_F(CDReaderTest, AnExactMatchFillsEveryFieldOfTheThreeTracks) {
    server_.Answer(QStringLiteral("cddb+query"),
                   QByteArray("200 rock ") + kId + " The Band / First Album\r\n");
    server_.Answer(
        QStringLiteral("cddb+read+rock+") + kId,
        Entry("rock", "DTITLE=The Band / First Album\r\nTTITLE0=Opening\r\nTTITLE1=Guest Singer / Duet\r\n"));
    EXPECT_EQ(Read(), (Names{{"The Band", "Opening"}, {"Guest Singer", "Duet"}, {"The Band", "(data)"}}));
    ASSERT_EQ(list_.Count(), 3);
    const QString cue = dir_.path() + QStringLiteral("/disc.cue");
    for (int i = 0; i < 3; ++i) {
        const TzvTrack& track = *list_.Get(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(track.CDDrive(), drive_);
        // TrackNo is two digits from 01. FileName is the .cue path with "/TrackNN.cda" appended,
        // as if the image were a folder.
        EXPECT_EQ(track.TrackNo(), QStringLiteral("0%1").arg(i + 1));
        EXPECT_EQ(track.FileName(), cue + QStringLiteral("/Track0%1.cda").arg(i + 1));
        EXPECT_EQ(track.AlbumArtist(), QStringLiteral("The Band"));
        EXPECT_EQ(track.Album(), QStringLiteral("First Album"));
        EXPECT_EQ(track.Genre(), QStringLiteral("rock"));
        EXPECT_EQ(track.State(), TzvTrackStates({tsTagNotSupported}));
    }
    // Durations are whole seconds at 75 sectors a second: 150 / 75 = 2 and 225 / 75 = 3.
    EXPECT_EQ(list_.Get(0)->Duration(), 2);
    EXPECT_EQ(list_.Get(1)->Duration(), 3);
    EXPECT_EQ(list_.Get(2)->Duration(), 0) << "a data track has no duration";
    // The query carries the whole identification, blanks as "+", and the hello fields.
    ASSERT_FALSE(server_.Requests().isEmpty());
    // The identification is id, track count, the three start frames and the disc length in
    // seconds.
    EXPECT_EQ(server_.Requests().first(),
              QStringLiteral("/~cddb/cddb.cgi?cmd=cddb+query+0d000603+3+150+300+525+8"
                             "&hello=ZevoUser+Unknown+Zevo+1.0&proto=4"));
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

TEST_F(CDReaderTest, MissingAndEmptyTrackTitlesGiveGenericTitles) {
    struct Case {
        const char* name;
        QByteArray lines;
        Names expected;
    };
    // In the second case TTITLE0 is empty, so TTITLE1 and TTITLE2 are ignored and every title is
    // generic. In the third, keys match in any case, and TTITLE2 replaces "(data)" on the data
    // track.
    const Case cases[] = {
        {"fewer titles than tracks",
         "DTITLE=Solo\r\nTTITLE0=Only One\r\n",
         {{"Solo", "Only One"}, {"Solo", "Track02"}, {"Solo", "(data)"}}},
        {"an empty title ends the list",
         "DTITLE=Solo\r\nTTITLE0=\r\nTTITLE1=Second\r\nTTITLE2=Third\r\n",
         {{"Solo", "Track01"}, {"Solo", "Track02"}, {"Solo", "(data)"}}},
        {"names without regard to case, the data track named",
         "dtitle=A / B\r\nttitle0=x\r\nTtitle1=y\r\nTTITLE2=Extras\r\n",
         {{"A", "x"}, {"A", "y"}, {"A", "Extras"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answer replaces the body under the same prefix, so each case's answers take the place of
        // the previous case's.
        server_.Answer(QStringLiteral("cddb+query"), QByteArray("200 misc ") + kId + " x\r\n");
        server_.Answer(QStringLiteral("cddb+read"), Entry("misc", c.lines));
        EXPECT_EQ(Read(), c.expected);
    }
}

TEST_F(CDReaderTest, SeveralMatchesAreChosenThroughTheChooser) {
    // A 210 list offers two discs. The chooser's index 1 picks the jazz line, whose own category
    // and id (0d000604) make up the read command. Only the jazz answer names "Take Five"; reading
    // the rock entry would give "Wrong". The genre comes from the chosen line's category.
    server_.Answer(QStringLiteral("cddb+query"),
                   QByteArray("210 Found exact matches, list follows (until terminating `.')\r\n"
                              "rock 0d000603 Band / Album\r\n"
                              "jazz 0d000604 Trio / Live Album\r\n.\r\n"));
    server_.Answer(QStringLiteral("cddb+read+rock"),
                   Entry("rock", "DTITLE=Band / Album\r\nTTITLE0=Wrong\r\n"));
    server_.Answer(QStringLiteral("cddb+read+jazz+0d000604"),
                   Entry("jazz", "DTITLE=Trio / Live Album\r\nTTITLE0=Take Five\r\n"));
    FixedChooser second(1);
    EXPECT_EQ(Read(&second), (Names{{"Trio", "Take Five"}, {"Trio", "Track02"}, {"Trio", "(data)"}}));
    EXPECT_EQ(second.offered, (QStringList{"Band / Album", "Trio / Live Album"}));
    EXPECT_EQ(list_.Get(0)->Genre(), QStringLiteral("jazz"));

    // Cancelled (an inexact list too): generic titles, no disc artist.
    server_.Answer(QStringLiteral("cddb+query"),
                   QByteArray("211 close matches\r\nrock 0d000603 Band / Album\r\n.\r\n"));
    FixedChooser cancel(std::nullopt);
    EXPECT_EQ(Read(&cancel), kGeneric);
    EXPECT_EQ(cancel.offered, (QStringList{"Band / Album"}));
    EXPECT_EQ(list_.Get(0)->AlbumArtist(), QString());
}

TEST_F(CDReaderTest, WordsFromTheServerCannotChangeTheReadRequest) {
    // The category "rock&cmd=evil" and id "0d000603&proto=1" come from the server. In the read
    // request & and = become %26 and %3D, so they stay inside the cmd value and add no query
    // fields. The two requests are the query and then the read.
    server_.Answer(QStringLiteral("cddb+query"),
                   QByteArray("211 close\r\nrock&cmd=evil 0d000603&proto=1 Band / Album\r\n.\r\n"));
    FixedChooser first(0);
    Read(&first);
    const QStringList requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1],
              QStringLiteral("/~cddb/cddb.cgi?cmd=cddb+read+rock%26cmd%3Devil+0d000603%26proto%3D1"
                             "&hello=ZevoUser+Unknown+Zevo+1.0&proto=4"));
}

TEST_F(CDReaderTest, FailedLookupsAreShownAndLeaveGenericTitles) {
    struct Case {
        const char* name;
        QByteArray query; // empty: no server at the address
        QString box;
    };
    const Case cases[] = {
        {"unknown disc", "202 No match for disc ID 0d000603.\r\n",
         "This disc isn't listed in de FreeDB database... Sorry about that!"},
        {"unexpected code", "403 Database entry is corrupt.\r\n",
         "CDDB returned unexpected response - Database entry is corrupt."},
        {"no server", "", "Unable to connect to the CDDB server\r\n\r\nReturned error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A CapturedBoxes per case, so each case expects exactly one box of its own.
        CapturedBoxes boxes;
        if (c.query.isEmpty())
            TzvCDDBSettings::Instance().SetServerURL(QStringLiteral("http://127.0.0.1:1"));
        else
            server_.Answer(QStringLiteral("cddb+query"), c.query);
        EXPECT_EQ(Read(), kGeneric);
        ASSERT_EQ(boxes.Texts().size(), 1);
        // Compared by prefix, since the "no server" box goes on with the connection error after
        // "Returned error: ".
        EXPECT_TRUE(boxes.Texts()[0].startsWith(c.box)) << boxes.Texts()[0].toStdString();
    }
}

TEST_F(CDReaderTest, TheDriveWatchReadsANewDiscOnceAndEmptiesTheListWhenItGoes) {
    server_.Answer(QStringLiteral("cddb+query"), QByteArray("202 No match\r\n"));
    TzvCDReader reader(list_, nullptr);
    const QStringList drives = reader.ListDrives();
    ASSERT_GT(drives.size(), drive_);
    // A ListDrives entry is "path: description", indexed by drive number.
    EXPECT_EQ(drives[drive_], dir_.path() + QStringLiteral("/disc.cue: Disc image disc.cue"));
    reader.SetDrive(drive_);
    reader.Start();
    ASSERT_TRUE(WaitFor([&] { return list_.Count() == 3; }, 5000));
    EXPECT_TRUE(reader.RipEnabled());
    EXPECT_TRUE(WaitFor([&] {
        return reader.StatusText() == QStringLiteral("Door closed & unlocked - CD found");
    })) << reader.StatusText().toStdString();
    // A predicate that never holds makes WaitFor run the event loop for the full 600 ms, giving
    // the drive watch time to poll the same disc again.
    WaitFor([] { return false; }, 600);
    // A 202 answer ends the lookup with no read request, so a second request could only be a
    // second query for the same disc.
    EXPECT_EQ(server_.Requests().size(), 1) << "the same disc is read once";

    // Without its .cue the image is a drive with no disc, which the watch has to notice.
    QFile::remove(dir_.path() + QStringLiteral("/disc.cue"));
    ASSERT_TRUE(WaitFor([&] { return list_.Count() == 0; }, 5000));
    EXPECT_FALSE(reader.RipEnabled());
    EXPECT_EQ(reader.StatusText(), QStringLiteral("Door closed & unlocked - No CD in drive"));
}

TEST_F(CDReaderTest, ASlowServerLeavesTheMainLoopRunningAndTheTitlesFollow) {
    // The query answer is held back 1500 ms, so ReadDisc has to return long before it arrives.
    server_.Answer(QStringLiteral("cddb+query"), QByteArray("200 rock ") + kId + " x\r\n", 1500);
    server_.Answer(QStringLiteral("cddb+read"),
                   Entry("rock", "DTITLE=The Band / First Album\r\nTTITLE0=Opening\r\nTTITLE1=Second\r\n"));
    TzvCDReader reader(list_, nullptr);
    reader.SetDrive(drive_);
    reader.ReadDisc();
    // Back before the server answered: the disc is listed at once with generic titles.
    ASSERT_TRUE(reader.LookupRunning());
    EXPECT_EQ(Listed(), kGeneric);
    EXPECT_TRUE(reader.RipEnabled());
    EXPECT_EQ(reader.StatusText(), QStringLiteral("Querying freedb..."));

    // The drive watch runs on meanwhile without reading the disc again or hiding the query.
    QStringList statuses;
    // Statuses are kept only while the lookup runs: the drive watch must leave "Querying
    // freedb..." in place until the lookup has finished.
    QObject::connect(&reader, &TzvCDReader::StatusTextChanged, [&](const QString& text) {
        if (reader.LookupRunning()) statuses << text;
    });
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer counts turns of the event loop; 10 ticks means the loop ran for at least 200
    // ms during the lookup.
    tick.start(20);
    reader.Start();
    ASSERT_TRUE(WaitFor([&] { return !reader.LookupRunning(); }, 10000));
    EXPECT_GE(ticks, 10) << "the main loop ran while the server took its time";
    EXPECT_EQ(Listed(), (Names{{"The Band", "Opening"}, {"The Band", "Second"}, {"The Band", "(data)"}}));
    EXPECT_EQ(list_.Get(0)->Album(), QStringLiteral("First Album"));
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(u',').toStdString();
    EXPECT_TRUE(WaitFor([&] {
        return reader.StatusText() == QStringLiteral("Door closed & unlocked - CD found");
    })) << reader.StatusText().toStdString();
    // One query and one read: the drive watch started during the lookup did not query the same
    // disc again.
    EXPECT_EQ(server_.Requests().size(), 2);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

TEST_F(CDReaderTest, ADiscChangedDuringTheLookupDropsTheOldAnswer) {
    struct Case {
        const char* name;
        QByteArray query;     // the first disc's answer
        int delayMs;          // of that answer
        bool changeInChooser; // else while the first query runs
        int newDelayMs;       // of the second disc's answer
    };
    // The old answer, if it were applied, would come after the new one (first case) or while
    // the new lookup runs (second case).
    const Case cases[] = {
        {"while the query runs", QByteArray("200 rock ") + kId + " Old\r\n", 1500, false, 0},
        {"while the chooser is open", "211 close\r\nrock 0d000603 Old\r\n.\r\n", 0, true, 1000},
    };
    // Two entries, because the disc from ChangeDisc has two audio tracks and no data track.
    const Names fresh = {{"New", "Fresh"}, {"New", "Track02"}};
    const Names freshGeneric = {{"", "Track01"}, {"", "Track02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the three-track disc back, since the previous case left the two-track disc in the
        // drive.
        MakeDiscImage(dir_.path(), StandardDisc());
        TzvCDReader reader(list_, nullptr);
        FixedChooser chooser(0);
        reader.SetChooser(&chooser);
        reader.SetDrive(drive_);
        // Keyed by id, so the old and new discs' queries get different answers. Requests
        // accumulate across cases, which is why the rock reads are counted from before.
        server_.Answer(QStringLiteral("cddb+query+") + kId, c.query, c.delayMs);
        server_.Answer(QStringLiteral("cddb+read+rock"),
                       Entry("rock", "DTITLE=Old / Disc\r\nTTITLE0=Stale\r\n"));
        server_.Answer(QStringLiteral("cddb+read+jazz"),
                       Entry("jazz", "DTITLE=New / Disc\r\nTTITLE0=Fresh\r\n"));
        const int before = RequestsFor(QStringLiteral("cddb+read+rock")).size();
        // The drive watch sees the other disc (in the chooser: during the dialog's event loop).
        bool changed = false;
        const auto change = [&] {
            const QString id = ChangeDisc();
            server_.Answer(QStringLiteral("cddb+query+") + id, "200 jazz " + id.toLatin1() + " New\r\n",
                           c.newDelayMs);
            // Poll runs one drive-watch check at once, so the change is seen now and not at the
            // watch's next timer tick.
            reader.Poll();
            changed = true;
        };
        if (c.changeInChooser) chooser.meanwhile = change;
        reader.ReadDisc();
        if (!c.changeInChooser) change();
        // From the change on the list shows the new disc only, generic until its names come.
        std::vector<Names> strays;
        // For 2.5 s, every list seen after the change that is neither the new disc's generic names
        // nor its fresh names is kept as a stray.
        WaitFor(
            [&] {
                const Names now = Listed();
                if (changed && now != freshGeneric && now != fresh) strays.push_back(now);
                return false;
            },
            2500);
        EXPECT_TRUE(strays.empty()) << "an old answer was applied";
        EXPECT_FALSE(reader.LookupRunning());
        EXPECT_EQ(Listed(), fresh);
        EXPECT_EQ(RequestsFor(QStringLiteral("cddb+read+rock")).size(), before)
            << "the old disc's lookup went on";
        EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
    }
}

TEST_F(CDReaderTest, StoppingOrFreeingTheReaderAbandonsASlowLookup) {
    // The query answer is held back 8000 ms, longer than the 5000 ms the reader's destruction may
    // take.
    server_.Answer(QStringLiteral("cddb+query"), QByteArray("200 rock ") + kId + " x\r\n", 8000);
    server_.Answer(QStringLiteral("cddb+read"), Entry("rock", "DTITLE=Late / Disc\r\nTTITLE0=Late\r\n"));
    QElapsedTimer freeing;
    {
        TzvCDReader reader(list_, nullptr);
        reader.SetDrive(drive_);
        reader.Start();
        reader.ReadDisc();
        ASSERT_TRUE(reader.LookupRunning());
        // Stop has to end the running lookup itself and leave the generic titles listed.
        reader.Stop();
        EXPECT_FALSE(reader.LookupRunning());
        EXPECT_EQ(Listed(), kGeneric);
        // A lookup running when the reader is freed (at shutdown) is cancelled, not waited out.
        reader.ReadDisc();
        ASSERT_TRUE(reader.LookupRunning());
        freeing.start();
    }
    EXPECT_LT(freeing.elapsed(), 5000) << "the reader waited for the slow server";
    // The late answer was not applied to the list after the reader was gone.
    EXPECT_EQ(Listed(), kGeneric);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

} // namespace
