// The CD view over a disc image named by a CDDB server on 127.0.0.1: the drive list, the drive
// watch filling the grid, the multiple-matches dialog asked on the way, and "Rip CD".

#include "../cd/DiscImage.h"
#include "../cd/FakeCddbServer.h"
#include "TestSupport.h"
#include "cd/CDDBConnect_zv.h"
#include "cd/CDReader_zv.h"
#include "core/Singletons_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "library/GridView_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"
#include "ui/cd/CDDBMultipleMatchesFrm.h"
#include "ui/cd/CDFrm.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char kId[] = "0d000603";

class CDFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive_ = zv::audio::CDAddImage(MakeDiscImage(dir_.path(), StandardDisc()));
        ASSERT_GE(drive_, 0);
        TzvCDDBSettings::Instance().SetServerURL(server_.BaseUrl());
        TzvCDReader::Instance().SetChooser(&dialog_);
    }
    void TearDown() override {
        TzvCommandsDataModule::Free();
        TzvSingletons::FreeAll();
    }

    static QString Cell(QAbstractItemView* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    }

    TestHome home_;
    CapturedBoxes boxes_;
    QTemporaryDir dir_;
    FakeCddbServer server_;
    TzvCDDBMatchDialog dialog_;
    int drive_ = -1;
};

// First in this file: once a disc image is added it stays a drive for the rest of the run.
TEST(CDForm, WithoutADriveTheViewShowsNoDoorState) {
    TestHome home;
    {
        TzvCDForm form(TzvCDReader::Instance());
        form.FinishCreating();
        form.resize(900, 300);
        form.show();
        form.Activate();
        auto* drives = form.findChild<QComboBox*>(QStringLiteral("cbDrives"));
        if (drives->isEnabled()) GTEST_SKIP() << "this machine has a CD drive";
        EXPECT_EQ(drives->currentText(), QStringLiteral("No CD-Players found"));
        TzvCDReader::Instance().Poll(); // a tick of the drive watch
        auto* status = form.findChild<QLabel*>(QStringLiteral("lbStatus"));
        EXPECT_FALSE(status->isVisible()) << status->text().toStdString();
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("btnRipCD"))->isEnabled());
        form.Deactivate();
    }
    TzvCommandsDataModule::Free();
    TzvSingletons::FreeAll();
}

TEST_F(CDFormTest, AShownViewReadsTheDiscAsksAmongMatchesAndRipsEveryTrack) {
    server_.Answer(QStringLiteral("cddb+query"),
                   QByteArray("210 Found exact matches, list follows (until terminating `.')\r\n"
                              "rock 0d000603 Band / Album\r\n"
                              "jazz 0d000603 Trio / Live Album\r\n.\r\n"));
    server_.Answer(QStringLiteral("cddb+read+jazz"),
                   QByteArray("210 jazz ") + kId +
                       " entry follows\r\nDTITLE=Trio / Live Album\r\nTTITLE0=Take Five\r\n"
                       "TTITLE1=Guest / Blue Rondo\r\n.\r\n");

    // The user picks the second entry when the dialog comes up during the drive watch's read.
    QStringList offered;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TCDDBMultipleMatchesForm*>(QApplication::activeModalWidget());
        if (!form) return;
        auto* list = form->findChild<QListWidget*>(QStringLiteral("lbMatches"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        list->setCurrentRow(1);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    user.start();

    TzvCDForm form(TzvCDReader::Instance());
    form.FinishCreating();
    form.resize(900, 300);
    form.show();
    // The program makes the commands module at start-up, before any list window announces itself.
    TzvCommandsDataModule::Instance();
    form.Activate();
    auto* drives = form.findChild<QComboBox*>(QStringLiteral("cbDrives"));
    ASSERT_TRUE(drives->isEnabled());
    ASSERT_GT(drives->count(), drive_);
    drives->setCurrentIndex(drive_);
    EXPECT_EQ(drives->currentText(), dir_.path() + QStringLiteral("/disc.cue: Disc image disc.cue"));

    QAbstractItemView* grid = form.Grid();
    // The disc is listed at once with generic titles; the lookup's answer renames the rows.
    ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 3; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !TzvCDReader::Instance().LookupRunning(); }, 10000));
    user.stop();
    EXPECT_EQ(offered, (QStringList{"Band / Album", "Trio / Live Album"}));
    const QStringList headers = {"#", "Artist", "Title", "Album", "Duration", "FileName"};
    for (int column = 0; column < headers.size(); ++column)
        EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    const QString cue = dir_.path() + QStringLiteral("/disc.cue");
    const QStringList rows[] = {
        {"01", "Trio", "Take Five", "Live Album", "0:02", cue + "/Track01.cda"},
        {"02", "Guest", "Blue Rondo", "Live Album", "0:03", cue + "/Track02.cda"},
        {"03", "Trio", "(data)", "Live Album", "0:00", cue + "/Track03.cda"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(Cell(grid, row, column), rows[row][column]) << row << "," << column;
    auto* status = form.findChild<QLabel*>(QStringLiteral("lbStatus"));
    EXPECT_TRUE(WaitFor([&] {
        return status->text() == QStringLiteral("Door closed & unlocked - CD found");
    })) << status->text().toStdString();
    if (qEnvironmentVariableIsSet("ZEVO_SCREENSHOTS"))
        form.grab().save(qEnvironmentVariable("ZEVO_SCREENSHOTS") + QStringLiteral("/cd.png"));

    // "Rip CD" hands every row, selected or not, to "Rip/convert selection", which runs the
    // data module's SelectionToEncoder on the active list (the main window connects it so).
    TzvTrackList& jobs = *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Encoder"));
    QAction* toEncoder = TzvCommandsDataModule::Instance().actSelectionToEncoder;
    QObject::connect(toEncoder, &QAction::triggered,
                     [&] { TzvPublicDataModule::Instance().SelectionToEncoder(form.GridView()); });
    form.Grid()->FocusSourceRow(1);
    auto* rip = form.findChild<QPushButton*>(QStringLiteral("btnRipCD"));
    ASSERT_TRUE(rip->isEnabled());
    QTest::mouseClick(rip, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return jobs.Count() == 3; }));
    EXPECT_EQ(form.SelectedCount(), 3);
    EXPECT_EQ(jobs.Get(0)->Title(), QStringLiteral("Take Five"));
    EXPECT_EQ(jobs.Get(2)->FileName(), cue + QStringLiteral("/Track03.cda"));

    // Leaving the view stops the watch.
    form.Deactivate();
    EXPECT_FALSE(TzvCDReader::Instance().Running());
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

} // namespace
