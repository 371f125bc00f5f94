// The library maintainer with the real data module, real files and the real tag code: the
// background tag save around the playing file, and the file check with auto-remove.

#include "LibraryTestSupport.h"
#include "MaintenanceTestSupport.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/PublicDM.h"
#include "library/TrackTags_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagFixtures.h"
#include "tags/TagSettings_zv.h"
#include "tags/Tags_zv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace fixtures;

namespace {

// Each test gets its own home, captured message boxes, a music folder and a data module. The hook
// reports playing_ as the playing file, so a test decides which file counts as playing.
class DBMaintainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        music_ = home_.Path() + QStringLiteral("/music/");
        QDir().mkpath(music_);
        TzvLibraryHooks hooks;
        hooks.PlayingFileName = [this] { return playing_; };
        TzvPublicDataModule::SetHooks(hooks);
        data_ = std::make_unique<TzvPublicDataModule>();
        // The tests use the lists only once the module reports them loaded.
        ASSERT_TRUE(WaitFor([this] { return data_->ListsLoaded(); }));
    }
    void TearDown() override {
        TzvSingletons::FreeAll(); // stops the maintainer's tasks before the lists go
        data_.reset();
        // The hook's lambda points into this fixture, so it is dropped after the data module is
        // gone.
        TzvPublicDataModule::SetHooks({});
    }
    TzvDBMaintainer& Maintainer() { return TzvDBMaintainer::Instance(); }
    /// The file names (without folder) of the list's records, or of those marked missing.
    static QStringList Names(const TzvTrackList& list, bool onlyMissing = false) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            if (!onlyMissing || list.Get(i)->State().Contains(tsFileNotFound))
                names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }
    // The name must be one of the module's lists, since the result is dereferenced without a
    // check.
    TzvTrackList& List(const char* name) { return *data_->ListByName(QString::fromLatin1(name)); }
    /// An MP3 file whose tag holds title.
    QString Song(const QString& name, const QByteArray& title) {
        const QString path = music_ + name;
        // EXPECT is used here rather than ASSERT, because gtest's ASSERT works only in functions
        // that return void.
        EXPECT_TRUE(WriteFile(path, Tag(3, 0, Frame23("TIT2", Latin1Text(title)), 100) + Audio(8000)));
        return path;
    }
    TzvTrack* Add(TzvTrackList& list, const QString& fileName) {
        TzvTrack* track = list.AddNew();
        track->SetFileName(fileName);
        return track;
    }
    // Reads the tag from disk rather than from the record, so it shows what a save actually wrote.
    static QString TitleInFile(const QString& path) {
        TzvTags tags;
        tags.ReadFromFile(path, false);
        return tags.Title();
    }
    /// Waits for a log line of the maintainer holding text.
    bool LogHas(const QString& text, int timeoutMs = 15000) {
        return WaitFor(
            [&] {
                const QStringList lines = LogText().split(u'\n');
                return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                    return line.contains(QStringLiteral("[DBMaintainer]")) && line.contains(text);
                });
            },
            timeoutMs);
    }
    /// The ZM_SAVESTATE values posted so far.
    static std::vector<WPARAM> SaveStates(const MessageProbe& probe) {
        std::vector<WPARAM> states;
        for (const auto& m : probe.Entries())
            if (m.msg == ZM_SAVESTATE) states.push_back(m.wParam);
        return states;
    }
    bool Idle() {
        return WaitFor([this] { return Maintainer().Busy() == TzvDBMaintainer::kNoTask; }, 15000);
    }

    // Members are destroyed in reverse order, so data_ goes before boxes_ and home_.
    TestHome home_;
    CapturedBoxes boxes_;
    QString music_;
    QString playing_;
    std::unique_ptr<TzvPublicDataModule> data_;
};

TEST_F(DBMaintainerTest, TagSaveLeavesThePlayingFileAndRetriesLater) {
    MessageProbe probe;
    const QString a = Song(QStringLiteral("a.mp3"), "Old A");
    const QString b = Song(QStringLiteral("b.mp3"), "Old B");
    TzvTrackList& library = List("Database");
    TzvTrack* recA = Add(library, a);
    TzvTrack* recB = Add(library, b);
    // Reading the tags fills both records from their files, so the titles start as "Old A" and
    // "Old B".
    ReadTags(&library, *recA);
    ReadTags(&library, *recB);
    playing_ = a;
    // A file in the temporary folder that must survive while any tag is unsaved and be gone after
    // the retry.
    const QString leftover = TempFolder() + QStringLiteral("picture.tmp");
    ASSERT_TRUE(WriteFile(leftover, "x"));

    // Editing tags starts the tag save by itself, about a second later.
    recA->SetTitle(QStringLiteral("New A"));
    recB->SetTitle(QStringLiteral("New B"));
    // The first pass writes b.mp3 but skips a.mp3 because the hook names it as playing, and then
    // logs the retry warning.
    ASSERT_TRUE(LogHas(QStringLiteral("Warning! Unable to save all tags, will try again later")))
        << LogText().toStdString();
    EXPECT_EQ(TitleInFile(b), QStringLiteral("New B"));
    EXPECT_EQ(TitleInFile(a), QStringLiteral("Old A")) << "the playing file is not written";
    EXPECT_TRUE(recA->State().Contains(tsTagNotSaved));
    EXPECT_FALSE(recB->State().Contains(tsTagNotSaved));
    EXPECT_TRUE(QFile::exists(leftover)) << "no clean-up while tags are unsaved";

    // Once the file no longer plays, the retry saves it and cleans the temporary folder.
    playing_.clear();
    // Once the hook returns an empty name, the retry may write a.mp3; the longer wait gives it
    // time to come round.
    ASSERT_TRUE(LogHas(QStringLiteral("Succes! Saved the tags"), 30000)) << LogText().toStdString();
    EXPECT_EQ(TitleInFile(a), QStringLiteral("New A"));
    EXPECT_FALSE(recA->State().Contains(tsTagNotSaved));
    EXPECT_TRUE(LogHas(QStringLiteral("Clean-up the temp directory")));
    EXPECT_FALSE(QFile::exists(leftover));

    // The library file follows the saved tags shortly after.
    std::vector<WPARAM> states;
    // The last save state must end up as 3. The whole list must also hold a 1 and a 4 from
    // earlier.
    EXPECT_TRUE(WaitFor([&] {
        states = SaveStates(probe);
        return !states.empty() && states.back() == 3;
    })) << "all saved at the end";
    EXPECT_NE(std::find(states.begin(), states.end(), WPARAM(1)), states.end()) << "a save started";
    EXPECT_NE(std::find(states.begin(), states.end(), WPARAM(4)), states.end()) << "unsaved tags reported";
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join("\n").toStdString();
}

// Records added to or deleted from the library are in its file a few seconds later, saved on the
// maintainer's worker; until then the save state says the library has unsaved changes.
TEST_F(DBMaintainerTest, AddedAndDeletedRecordsAreSavedWithinSeconds) {
    TzvTrackList& library = List("Database");
    const QString file = library.FileName();
    // Before the first save the library file does not exist, so recordsInFile returns -1.
    ASSERT_FALSE(QFile::exists(file));
    // Loads a separate list from the file, so it counts what is on disk and not the records in
    // memory.
    auto recordsInFile = [&] {
        if (!QFile::exists(file)) return -1;
        TzvTrackList stored;
        stored.SetFileName(file);
        stored.LoadFromFile();
        return stored.Count();
    };
    // Each step's stored count is what the file must hold afterwards: 2 after adding two records,
    // 1 after deleting the first.
    const struct {
        const char* what;
        std::function<void()> change;
        int stored;
    } steps[] = {
        {"added",
         [&] {
             Add(library, music_ + "a.mp3");
             Add(library, music_ + "b.mp3");
         },
         2},
        {"deleted", [&] { library.Delete(0); }, 1},
    };
    for (const auto& step : steps) {
        // A new probe for each step, so SaveStates sees only the messages posted after that step's
        // change.
        MessageProbe probe;
        step.change();
        ASSERT_TRUE(WaitFor([&] { return !SaveStates(probe).empty(); })) << step.what;
        // The first state posted after a change must be 5, while the list still reports itself
        // modified.
        EXPECT_EQ(SaveStates(probe).front(), WPARAM(5)) << step.what << ": unsaved changes";
        EXPECT_TRUE(library.Modified()) << step.what;
        ASSERT_TRUE(WaitFor([&] { return recordsInFile() == step.stored; })) << step.what;
        EXPECT_TRUE(WaitFor([&] { return SaveStates(probe).back() == 3; })) << step.what << ": all saved";
        EXPECT_FALSE(library.Modified()) << step.what;
    }
    EXPECT_TRUE(LogHas(QStringLiteral("Succes! Auto-saved the databases")));
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join("\n").toStdString();
}

TEST_F(DBMaintainerTest, FileCheckFlagsMissingFilesAndAutoRemoveDeletesOnlyThem) {
    const QString kept = Song(QStringLiteral("kept.mp3"), "Kept");
    const QString back = Song(QStringLiteral("back.mp3"), "Back");
    const QString gone = music_ + QStringLiteral("gone.mp3");
    TzvTrackList& library = List("Database");
    Add(library, kept);
    Add(library, gone);
    TzvTrack* returned = Add(library, back);
    // back.mp3 exists on disk but starts out flagged missing; the check must clear the flag, since
    // it is not listed as missing afterwards.
    returned->SetState(returned->State() + tsFileNotFound); // missing before, present now
    // A URL record gets the format RADIO and must never be flagged, although no file exists for
    // it.
    TzvTrack* station = Add(library, QStringLiteral("http://127.0.0.1:1/stream"));
    ASSERT_EQ(station->Format(), QStringLiteral("RADIO"));
    Add(List("Queue"), gone);
    Add(List("Queue"), kept);
    Add(List("History"), gone);
    Add(List("Radio"), gone);

    // With auto-remove off, the check only flags records; the library must keep all four.
    Maintainer().FileCheckAutoRemove = false;
    Maintainer().RequestFileCheck();
    ASSERT_TRUE(LogHas(QStringLiteral("Succes! Checked the databases for missing files")));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Names(library, true), QStringList{QStringLiteral("gone.mp3")})
        << "radio records are never missing";
    EXPECT_EQ(Names(List("Queue"), true), QStringList{QStringLiteral("gone.mp3")});
    EXPECT_EQ(Names(List("History"), true), QStringList{QStringLiteral("gone.mp3")});
    EXPECT_TRUE(Names(List("Radio"), true).isEmpty()) << "the radio list is not checked";
    EXPECT_EQ(library.Count(), 4) << "nothing removed without auto-remove";

    Maintainer().FileCheckAutoRemove = true;
    Maintainer().RequestFileCheck();
    ASSERT_TRUE(LogHas(QStringLiteral("Succes! Removed missing files from the databases")));
    ASSERT_TRUE(Idle());
    // Auto-remove deletes gone.mp3 from the library, Queue and History but not from the unchecked
    // Radio list; the remaining records keep their order.
    EXPECT_EQ(Names(library), (QStringList{QStringLiteral("kept.mp3"), QStringLiteral("back.mp3"),
                                           QStringLiteral("stream")}));
    EXPECT_EQ(Names(List("Queue")), QStringList{QStringLiteral("kept.mp3")});
    EXPECT_TRUE(Names(List("History")).isEmpty());
    EXPECT_EQ(Names(List("Radio")), QStringList{QStringLiteral("gone.mp3")});
}

} // namespace
