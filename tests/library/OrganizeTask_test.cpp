// The organizer run as the library maintainer's task: files move, the end is logged, and the
// errors of a run go to "Organizer.log" with a message for an interactive run.

#include "LibraryTestSupport.h"
#include "MaintenanceTestSupport.h"
#include "TestSupport.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/Organizer_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagFixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace fixtures;

namespace {

class OrganizeTaskTest : public ::testing::Test {
protected:
    // The lists must finish loading before the organizer is registered; the ASSERT ends the test
    // early if they never load. Organized files go under Organized in the test home, with one
    // folder per artist.
    void SetUp() override {
        data_ = std::make_unique<TzvPublicDataModule>();
        ASSERT_TRUE(WaitFor([this] { return data_->ListsLoaded(); }));
        RegisterOrganizer();
        Maintainer().OrganizeRootDir = home_.Path() + QStringLiteral("/Organized");
        Maintainer().OrganizeDirPart = TzvDBMaintainer::odpArtist;
    }
    // After the singletons are freed, the data module goes, and then the organize work is set to
    // an empty value so no work carries into the next test.
    void TearDown() override {
        TzvSingletons::FreeAll(); // stops the maintainer's tasks before the lists go
        data_.reset();
        TzvDBMaintainer::SetOrganizeWork({});
    }
    static TzvDBMaintainer& Maintainer() { return TzvDBMaintainer::Instance(); }
    // Writes an audio fixture under in/ and adds a Database record for it with the given artist
    // and title. The empty state makes it an ordinary record and not a newly added one.
    TzvTrack* Add(const char* name, const char* artist, const char* title) {
        const QString path = home_.Path() + QStringLiteral("/in/") + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteFile(path, Audio(8000)));
        TzvTrack* track = data_->ListByName(QStringLiteral("Database"))->AddNew();
        track->SetFileName(path);
        track->SetArtist(QString::fromLatin1(artist));
        track->SetTitle(QString::fromLatin1(title));
        track->SetState({}); // read and saved
        return track;
    }
    // Requests an interactive run and waits up to 15 seconds for the run's end line in the
    // application log. That line is written even when the run had errors.
    bool RunInteractive() {
        Maintainer().RequestOrganize(true);
        return WaitFor([] { return LogText().contains(QStringLiteral("Succes! Organized music files")); },
                       15000);
    }

    TestHome home_;
    CapturedBoxes boxes_;
    std::unique_ptr<TzvPublicDataModule> data_;
};

// With the artist folder part the file lands at Organized/Band/"Band - Song.mp3", and the record
// follows it. A clean run shows no message box and writes no Organizer.log.
TEST_F(OrganizeTaskTest, MovesTheLibraryFiles) {
    TzvTrack* track = Add("a.mp3", "Band", "Song");
    ASSERT_TRUE(RunInteractive()) << LogText().toStdString();
    const QString moved = home_.Path() + QStringLiteral("/Organized/Band/Band - Song.mp3");
    EXPECT_EQ(track->FileName(), moved);
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_TRUE(boxes_.Texts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(LogFolder() + QStringLiteral("Organizer.log")));
}

// The empty title makes the tags incomplete. The run still ends normally, but the error goes to
// Organizer.log, a box gives the log's path, and the record keeps its old file name. In the log
// the message lines are split by a plain "\n".
TEST_F(OrganizeTaskTest, ErrorsGoToTheOrganizerLogAndTheUserIsTold) {
    TzvTrack* track = Add("a.mp3", "Band", "");
    const QString before = track->FileName();
    ASSERT_TRUE(RunInteractive()) << LogText().toStdString();
    const QString log = LogFolder() + QStringLiteral("Organizer.log");
    ASSERT_TRUE(WaitFor([&] { return !boxes_.Texts().isEmpty(); }));
    EXPECT_EQ(boxes_.Texts().front(), QStringLiteral("The organizer had errors, a log is saved to ") + log);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Unable to organize a file with incomplete tags.\nfile: ") + before))
        << text.toStdString();
    EXPECT_EQ(track->FileName(), before);
}

} // namespace
