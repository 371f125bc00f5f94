// The ripper/converter window driving real encoding jobs (lame) of short WAV files.

#include "../encoder/EncoderFixture.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "ui/encoder/EncoderFrm.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The tests below use File, WriteToneWav, TrackOf, WaitFor and boxes from EncoderFixture; boxes
// collects the texts of message boxes and is printed whenever a wait fails, so an encoder error
// shows in the failure output.
class EncoderFormTest : public EncoderFixture {
protected:
    void SetUp() override {
        EncoderFixture::SetUp();
        // Turned off because both tests expect both rows still to be in the grid, each showing
        // 100, after the jobs have finished.
        Encoder().SetAutoRemove(false);
    }

    /// Adds a tone of seconds as a track titled title to the list "Encoder".
    void AddJob(const QString& title, double seconds) {
        // The WAV file is named after the title, so "Long" becomes Long.wav under the fixture's
        // folder.
        const QString wav = File(title + QStringLiteral(".wav"));
        // A single tone segment lasting seconds. Its length sets how long the job runs, so a
        // 90-second tone is still encoding when Stop is pressed.
        WriteToneWav(wav, {{440, seconds}});
        auto track = TrackOf(wav);
        // Only the title is set, which is why the expected outputs at the end fall back to
        // "Unknown Album" and "Unknown Artist".
        track->SetTitle(title);
        Jobs().AddTracks({track.get()});
    }
    // The lookup result is dereferenced without a check, so the list named "Encoder" has to exist
    // whenever this is called.
    static TzvTrackList& Jobs() {
        return *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Encoder"));
    }
    /// The Progress cell's value of row.
    static int Progress(QAbstractItemView* grid, int row) {
        // Column 0 in EditRole holds an int. In these tests 0 means waiting, 1..99 means running,
        // 100 means done and -1 means aborted.
        return grid->model()->index(row, 0).data(Qt::EditRole).toInt();
    }
};

// The long job has to still be running when Stop is clicked, and the short one has to finish
// quickly once it gets its turn.
TEST_F(EncoderFormTest, TheProgressColumnFollowsTheJobsThroughStopAndStart) {
    AddJob(QStringLiteral("Long"), 90);
    AddJob(QStringLiteral("Short"), 1);
    TzvEncoderQueue& queue = TzvEncoderQueue::Instance();
    // The unique_ptr deletes the window when the test ends, whether or not an assertion returns
    // early.
    std::unique_ptr<TzvEncoderForm> form(TzvEncoderForm::CreateWindow(nullptr, queue));
    form->show();
    QAbstractItemView* grid = form->Grid();
    // Buttons are found by object name, so renaming one in the form leaves a null pointer here.
    auto* startStop = form->findChild<QPushButton*>(QStringLiteral("btnStartStop"));
    auto* settings = form->findChild<QPushButton*>(QStringLiteral("btnSettings"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Progress"));
    // Rows may not be there right after the window opens, so the test waits until both jobs show.
    ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 2; }));
    EXPECT_EQ(startStop->text(), QStringLiteral("Start"));

    QTest::mouseClick(startStop, Qt::LeftButton);
    // The long job runs: its row shows a percentage below 100, the short one still waits.
    ASSERT_TRUE(WaitFor([&] { return Progress(grid, 0) > 0 && Progress(grid, 0) < 100; }, 20000))
        << boxes.Texts().join(u'\n').toStdString();
    // Jobs run in list order: the job the queue is working on is the first track of the "Encoder"
    // list.
    EXPECT_EQ(queue.CurrentJob(), Jobs().Get(0));
    EXPECT_EQ(Progress(grid, 1), 0);
    EXPECT_EQ(startStop->text(), QStringLiteral("Stop"));
    // Settings stay locked for as long as a job is encoding.
    EXPECT_FALSE(settings->isEnabled());

    // Stop: the running track is aborted, the next one is not started.
    QTest::mouseClick(startStop, Qt::LeftButton);
    // Stopping is not immediate. The wait ends only once the row shows -1 and the encoder reports
    // it is no longer busy.
    ASSERT_TRUE(WaitFor([&] { return Progress(grid, 0) == -1 && !TzvEncoder::Instance().Busy(); }, 20000));
    // The button caption switches back to Start after the abort, so it is polled as well.
    EXPECT_TRUE(WaitFor([&] { return startStop->text() == QStringLiteral("Start"); }));
    EXPECT_TRUE(settings->isEnabled());
    // Stopping must not move on to the next job, so the short track is still waiting.
    EXPECT_EQ(Progress(grid, 1), 0);

    // Start again: the aborted track waits again, then both complete in turn.
    QTest::mouseClick(startStop, Qt::LeftButton);
    // The 60 s limit covers the full 90-second tone starting over from the beginning, followed by
    // the 1-second one.
    ASSERT_TRUE(WaitFor([&] { return Progress(grid, 0) == 100 && Progress(grid, 1) == 100; }, 60000))
        << boxes.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(
        WaitFor([&] { return startStop->text() == QStringLiteral("Start") && settings->isEnabled(); }));
    // Output goes to out/<album>/<artist> - <title>.mp3.
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("out/Unknown Album/Unknown Artist - Long.mp3"))));
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("out/Unknown Album/Unknown Artist - Short.mp3"))));
    // Any message box shown during the whole run fails the test and prints its text.
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'\n').toStdString();
}

// No jobs are added before the window opens, so the queue starts out empty.
TEST_F(EncoderFormTest, AutoStartStartsAndKeepsTakingNewTracks) {
    TzvEncoderQueue& queue = TzvEncoderQueue::Instance();
    std::unique_ptr<TzvEncoderForm> form(TzvEncoderForm::CreateWindow(nullptr, queue));
    form->show();
    auto* autoStart = form->findChild<QCheckBox*>(QStringLiteral("chbAutoStart"));
    auto* startStop = form->findChild<QPushButton*>(QStringLiteral("btnStartStop"));
    EXPECT_FALSE(autoStart->isChecked());
    // click() toggles the box and emits its signals synchronously, so the encoder and the queue
    // are already updated when the next lines check them.
    autoStart->click();
    EXPECT_TRUE(TzvEncoder::Instance().AutoStart());
    EXPECT_TRUE(queue.Running());
    // The streamed message is printed only when this check fails.
    EXPECT_FALSE(startStop->isEnabled()) << "Start is pointless while auto-start runs";

    // Tracks handed over later are encoded without pressing Start.
    AddJob(QStringLiteral("Later"), 60);
    AddJob(QStringLiteral("Last"), 1);
    QAbstractItemView* grid = form->Grid();
    // Jobs added after the window was opened must appear as rows and start on their own, with no
    // click on Start.
    ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 2 && Progress(grid, 0) > 0; }, 20000));
    // The picture is taken only when ZEVO_SCREENSHOTS names a folder.
    if (qEnvironmentVariableIsSet("ZEVO_SCREENSHOTS")) {
        // A picture of the job well under way.
        WaitFor([&] { return Progress(grid, 0) >= 25; }, 20000);
        form->grab().save(qEnvironmentVariable("ZEVO_SCREENSHOTS") + QStringLiteral("/encoder.png"));
    }
    ASSERT_TRUE(WaitFor([&] { return Progress(grid, 0) == 100 && Progress(grid, 1) == 100; }, 60000))
        << boxes.Texts().join(u'\n').toStdString();
    // The queue keeps running after every job is done, ready to take new tracks.
    EXPECT_TRUE(queue.Running());
}

// No jobs are added here; only the header and the column layout are checked.
TEST_F(EncoderFormTest, ProgressColumnStaysFirstAndIsNeverGrouped) {
    std::unique_ptr<TzvEncoderForm> form(TzvEncoderForm::CreateWindow(nullptr, TzvEncoderQueue::Instance()));
    form->show();
    TzvTrackGrid* grid = form->Grid();
    QHeaderView* header = grid->header();
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
    // A Fixed section cannot be resized by the user.
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);

    // Column 0 is dropped from the request, and only column 2 is grouped.
    form->SetGrouping({0, 2});
    EXPECT_EQ(grid->GridModel()->GroupColumns(), std::vector<int>{2});
    // Grouping is cleared again so it does not affect the drag checks that follow.
    form->SetGrouping({});

    // Dragged away, or another column dragged in front of it: it goes back to the front.
    header->moveSection(0, 3);
    // The form moves the column back after the drag, which may not happen at once, so the test
    // waits.
    EXPECT_TRUE(WaitFor([&] { return header->visualIndex(0) == 0; }));
    // This takes the section at visual index 4 to the front. Once Progress reclaims the front,
    // that section ends up right after it, at visual index 1.
    header->moveSection(4, 0);
    EXPECT_TRUE(WaitFor([&] { return header->visualIndex(0) == 0; }));
    EXPECT_EQ(header->visualIndex(4), 1);

    // A stored layout that moves, widens and groups it is taken without that.
    std::vector<TzvColumnState> states = form->ColumnStates();
    // The stored layout is built from the form's own states with column 0 swapped with column 5,
    // widened and grouped. Loading it must undo all three changes.
    std::swap(states[0].Position, states[5].Position);
    states[0].Width = 300;
    states[0].GroupIndex = 0;
    // The states go through their stream form, the same path a saved layout takes when it is
    // loaded.
    form->StreamToColumns(ColumnsToStream(states));
    EXPECT_EQ(header->visualIndex(0), 0);
    // The 300 asked for is ignored; column 0 keeps width 100.
    EXPECT_EQ(header->sectionSize(0), 100);
    // The group index given to column 0 is dropped, so nothing is grouped.
    EXPECT_TRUE(grid->GridModel()->GroupColumns().empty());
}

TEST_F(EncoderFormTest, OpensFullyOnTheScreenFirstAndWhereItWasLeft) {
    // availableGeometry leaves out areas the platform reserves, such as a taskbar.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    {
        std::unique_ptr<TzvEncoderForm> form(
            TzvEncoderForm::CreateWindow(nullptr, TzvEncoderQueue::Instance()));
        const QSize least = form->minimumSizeHint();
        // On a screen smaller than the window's minimum, the window cannot fit, so the test is
        // skipped rather than failed.
        if (least.width() > area.width() || least.height() > area.height())
            GTEST_SKIP() << "the screen is smaller than the window can be";
        form->show();
        // The first opening places the whole window inside the usable area.
        EXPECT_TRUE(area.contains(form->geometry())) << form->geometry().bottom();
        // Moved partly off the screen and closed there.
        form->move(area.right() - 100, area.bottom() - 50);
        // The geometry is recorded before the first window is hidden and, at the closing brace,
        // destroyed.
        left = form->geometry();
        form->hide();
    }
    std::unique_ptr<TzvEncoderForm> form(TzvEncoderForm::CreateWindow(nullptr, TzvEncoderQueue::Instance()));
    form->show();
    // A second window opened later is pulled back fully onto the screen.
    EXPECT_TRUE(area.contains(form->geometry())) << form->geometry().x();
    // The size it was left at is kept, even though the position had to change.
    EXPECT_EQ(form->size(), left.size());
}

} // namespace
