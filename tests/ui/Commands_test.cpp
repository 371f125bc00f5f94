/*
 * Tests TzvCommandsDataModule, which enables its actions from the state it is given: list
 * operations set through SetListOperations, an active list window, a main window, the playing
 * track and support settings. Each test sets that state and calls ActionsUpdate before reading
 * isEnabled or isChecked, or before triggering an action to see what it hands on. The module is
 * one instance for the whole run, so tests undo the active list, main window, registered dialogs
 * and operations they set before they end.
 */
#include "FakePanels.h"

#include "app/Panels_zv.h"
#include "core/Core_zv.h"
#include "core/Registry_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/DBMaintainer_zv.h"
#include "ui/Commands_zv.h"
#include "ui/PanelRegistry_zv.h"

#include "TestSupport.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

// One row of the enable rules: the active list's name, how many rows it has selected, whether its
// grid has focus and whether a track is loaded, then the expected state. selection stands for the
// M3U, encoder and online-info commands together.
struct ListCommandCase {
    const char* name;
    QString list;
    int selected;
    bool focused;
    bool trackLoaded;
    // Expected: play selection, enqueue, locate, explorer, M3U/encoder/online.
    bool play, enqueue, locate, explorer, selection;
};

// gtest finds this overload by argument-dependent lookup and prints the case name instead of raw
// bytes.
void PrintTo(const ListCommandCase& c, std::ostream* os) {
    *os << c.name;
}

class ListCommands : public ::testing::TestWithParam<ListCommandCase> {};

// Fills all seven operation slots with one lambda that appends the grid it was given, which shows
// whether any operation ran and with which grid. calls is captured by reference, so it must
// outlive the returned operations.
TzvListOperations RecordingOperations(std::vector<IzvGridView*>& calls) {
    auto record = [&calls](IzvGridView* grid) { calls.push_back(grid); };
    return {record, record, record, record, record, record, record};
}

} // namespace

// The disabled actions are triggered as well, to show that triggering them runs no operation.
TEST(Commands, WithoutAnActiveListEveryListCommandIsDisabled) {
    std::vector<IzvGridView*> calls;
    TzvCommandsDataModule::SetListOperations(RecordingOperations(calls));
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.SetActiveList(nullptr);
    c.ActionsUpdate();
    for (QAction* action : c.findChildren<QAction*>()) {
        if (TzvCommandsDataModule::Category(action) != QLatin1String("List")) continue;
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
    }
    EXPECT_TRUE(calls.empty());

    // A list window that is gone without saying so counts as none.
    auto* list = new FakeList;
    list->selected = 3;
    list->grid.focused = true;
    c.SetActiveList(list);
    c.ActionsUpdate();
    EXPECT_TRUE(c.actSelectionToQueue->isEnabled());
    // The list is deleted without being cleared from the module. The next ActionsUpdate then
    // reports no active list and disables the commands.
    delete list;
    c.ActionsUpdate();
    EXPECT_EQ(c.ActiveList(), nullptr);
    EXPECT_FALSE(c.actSelectionToQueue->isEnabled());
}

// In these cases nothing is enabled with no selection and no focus, a queue cannot enqueue into
// itself, a radio list cannot be opened in the explorer, and locating is off whenever no track is
// loaded.
TEST_P(ListCommands, EnabledByListSelectionAndFocus) {
    const ListCommandCase& p = GetParam();
    std::vector<IzvGridView*> calls;
    TzvCommandsDataModule::SetListOperations(RecordingOperations(calls));
    TzvPlayingTrack::Instance().SetFileName(p.trackLoaded ? QStringLiteral("/music/a.mp3") : QString());
    FakeList list;
    list.name = p.list;
    list.selected = p.selected;
    list.grid.focused = p.focused;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.SetActiveList(&list);
    c.ActionsUpdate();
    EXPECT_EQ(c.actPlayFocusedTrack->isEnabled(), p.play);
    EXPECT_EQ(c.actSelectionToQueue->isEnabled(), p.enqueue);
    EXPECT_EQ(c.actLocatePlayingTrack->isEnabled(), p.locate);
    EXPECT_EQ(c.actOpenInExplorer->isEnabled(), p.explorer);
    EXPECT_EQ(c.actSelectionToM3U->isEnabled(), p.selection);
    EXPECT_EQ(c.actSelectionToEncoder->isEnabled(), p.selection);
    EXPECT_EQ(c.actOnlineInfo->isEnabled(), p.selection);

    // An enabled command hands the active list's grid to its operation.
    if (p.play) {
        c.actPlayFocusedTrack->trigger();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], list.GridView());
    }
    // list is a local about to be destroyed, so the shared module is cleared of it first.
    c.SetActiveList(nullptr);
}

// The name generator uses each case's name, which gtest requires to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ListCommands,
                         ::testing::Values(ListCommandCase{"LibraryWithSelection", "Database", 5, true, true,
                                                           true, true, true, true, true},
                                           ListCommandCase{"LibraryNothingSelected", "Database", 0, false,
                                                           false, false, false, false, false, false},
                                           ListCommandCase{"QueueCannotEnqueueToItself", "Queue", 2, true,
                                                           false, true, false, false, true, true},
                                           ListCommandCase{"RadioHasNoFileToShow", "Radio", 1, true, true,
                                                           true, true, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hide is enabled exactly when the window is visible and not minimised. The expectation after
// showMinimized follows isMinimized because the platform decides whether minimising takes effect.
// The window is detached at the end because it is a local.
TEST(Commands, HideAndShowAreNeverEnabledTogether) {
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    QWidget window;
    c.SetMainWindow(&window);
    auto check = [&](bool shown) {
        c.ActionsUpdate();
        EXPECT_EQ(c.actHideZevo->isEnabled(), shown);
        EXPECT_EQ(c.actShowZevo->isEnabled(), !shown);
    };
    check(false);
    window.show();
    check(true);
    window.showMinimized();
    check(!window.isMinimized());
    window.hide();
    check(false);
    c.SetMainWindow(nullptr);
}

// Checking one repeat mode unchecks the other, and triggering the checked one again leaves both
// off.
TEST(Commands, RepeatSongAndRepeatAllExcludeEachOther) {
    TestHome home;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.actRepeatAll->trigger();
    EXPECT_TRUE(c.actRepeatAll->isChecked());
    c.actRepeatSong->trigger();
    EXPECT_TRUE(c.actRepeatSong->isChecked());
    EXPECT_FALSE(c.actRepeatAll->isChecked());
    c.actRepeatAll->trigger();
    EXPECT_TRUE(c.actRepeatAll->isChecked());
    EXPECT_FALSE(c.actRepeatSong->isChecked());
    c.actRepeatAll->trigger();
    EXPECT_FALSE(c.actRepeatAll->isChecked());
    EXPECT_FALSE(c.actRepeatSong->isChecked());
}

// ActionsUpdate disables the version command even after it was enabled by hand.
TEST(Commands, VersionIsDisabledAndShowsTheVersion) {
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.actVersion->setEnabled(true);
    c.ActionsUpdate();
    EXPECT_FALSE(c.actVersion->isEnabled());
    EXPECT_EQ(c.actVersion->text(), TzvCore::Instance().Version());
}

// A negative ImageIndex means an action has no image; every other index must give a non-null
// image.
TEST(Commands, EveryImageIndexHasAnImage) {
    for (QAction* action : TzvCommandsDataModule::Instance().findChildren<QAction*>()) {
        const int index = TzvCommandsDataModule::ImageIndex(action);
        if (index < 0) continue;
        EXPECT_FALSE(TzvCommandsDataModule::Image(index).isNull())
            << action->objectName().toStdString() << " image " << index;
    }
}

// In a fresh TestHome none of the three help commands is enabled. After the mail address and home
// page are stored and ReloadSupport rereads them, mail and website are enabled while support stays
// off. The inner block closes the settings object before the reload.
TEST(Commands, HelpCommandsNeedTheirAddress) {
    TestHome home;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    c.ReloadSupport();
    c.ActionsUpdate();
    EXPECT_FALSE(c.actSendMail->isEnabled());
    EXPECT_FALSE(c.actZevoSupport->isEnabled());
    EXPECT_FALSE(c.actZevoWebsite->isEnabled());
    {
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("Support/SupportMail"), QStringLiteral("help@example.org"));
        settings->setValue(QStringLiteral("Support/HomePage"), QStringLiteral("https://example.org/"));
    }
    c.ReloadSupport();
    c.ActionsUpdate();
    EXPECT_TRUE(c.actSendMail->isEnabled());
    EXPECT_FALSE(c.actZevoSupport->isEnabled());
    EXPECT_TRUE(c.actZevoWebsite->isEnabled());
}

// Each dialog kind gets a counting handler registered after RegisterPanels, and each command must
// open its dialog exactly once. kind is copied into the capture by name because C++17 lambdas
// cannot capture structured bindings. The registry, list operations and organize work are reset
// afterwards for later tests.
TEST(Commands, ADialogCommandOpensItsDialogOncePerRun) {
    TestHome home;
    RegisterPanels(); // as the program wires them
    const TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    const std::pair<QAction*, TzvDialogKind> commands[] = {{c.actAddFolder, TzvDialogKind::AddFolder},
                                                           {c.actAddFiles, TzvDialogKind::AddFiles},
                                                           {c.actOrganize, TzvDialogKind::Organizer}};
    std::map<TzvDialogKind, int> opened;
    for (const auto& [action, kind] : commands)
        TzvPanelRegistry::RegisterDialog(kind, [&opened, kind = kind](QWidget*) { ++opened[kind]; });
    for (const auto& [action, kind] : commands) {
        action->trigger();
        EXPECT_EQ(opened[kind], 1) << action->objectName().toStdString();
    }
    TzvPanelRegistry::Clear();
    TzvCommandsDataModule::SetListOperations({});
    TzvDBMaintainer::SetOrganizeWork({});
}
