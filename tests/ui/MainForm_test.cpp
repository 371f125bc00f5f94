/*
 * Tests the main window against fake panels registered per kind. Each test builds a window in the
 * fixture's fresh home and drives it by posting dispatcher messages, sending Qt events, clicking,
 * or triggering the shared command actions. It then reads back the status bar, splitter, gadget
 * state and stored settings. The fixture registers one factory per panel kind before each test and
 * clears the registry after it, so a test that clears the registry again gets a window with no
 * panels. gLibrary holds the fake list built by the Database factory, which lets the filter test
 * count filter calls.
 */
#include "FakePanels.h"

#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Registry_zv.h"
#include "ui/Commands_zv.h"
#include "ui/KeyboardHook_zv.h"
#include "ui/MainFrm.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/StatusBar_zv.h"
#include "ui/TrayIcon_zv.h"
#include "ui/ribbon/Ribbon_zv.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitterHandle>
#include <QStatusTipEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Written by the Database factory whenever a window builds its library panel, so it holds the
// latest one. Nothing here resets it, so it is only meaningful while the window that made it
// exists.
FakeList* gLibrary = nullptr;

// Wraps CreateEmbedded<T> as a registry factory. When created is given, each call also stores the
// new panel there, so the test can reach the panel the window builds. The lambda copies the
// pointer-to-pointer, so the target must outlive every window built from this factory.
template <class T> TzvPanelRegistry::Factory Make(T** created = nullptr) {
    return [created](QWidget* host) {
        T* form = TzvBaseForm::CreateEmbedded<T>(host);
        if (created) *created = form;
        return form;
    };
}

// A fresh home and the panels a full build has, as fakes.
class MainFormTest : public ::testing::Test {
protected:
    // Clearing first drops factories left by an earlier test before this test registers Database,
    // Player, TagEditor and the four gadget kinds. Startup play and the keyboard hook are switched
    // off, so a window neither plays nor installs a hook unless a test turns them on.
    void SetUp() override {
        TzvPanelRegistry::Clear();
        TzvPanelRegistry::Register(TzvPanelKind::Database, Make<FakeList>(&gLibrary));
        TzvPanelRegistry::Register(TzvPanelKind::Player, Make<FakePanel>());
        TzvPanelRegistry::Register(TzvPanelKind::TagEditor, Make<FakePanel>());
        for (TzvPanelKind kind : {TzvPanelKind::Equalizer, TzvPanelKind::CrossFader,
                                  TzvPanelKind::RandomSettings, TzvPanelKind::PlayerControls})
            TzvPanelRegistry::Register(kind, Make<FakePanel>());
        TzvAppSettings::Instance().StartupPlay = false;
        TzvAppSettings::Instance().KeyboardHook = false;
    }
    // The commands module is a singleton that every test shares, so the active list a test set is
    // dropped before the registry is cleared.
    void TearDown() override {
        TzvCommandsDataModule::Instance().SetActiveList(nullptr);
        TzvPanelRegistry::Clear();
    }
    // Posts the message and then drains the event queue. By the time this returns, the form has
    // handled the message and the result can be checked at once.
    static void Post(TzvMainForm& form, UINT msg, WPARAM w = 0, LPARAM l = 0) {
        PostTo(&form, msg, w, l);
        QCoreApplication::processEvents();
    }
    // Gives each test its fresh home. As a member it exists from before SetUp until after
    // TearDown.
    TestHome home_;
};

} // namespace

TEST_F(MainFormTest, StatusBarFollowsTheActiveList) {
    TzvMainForm form;
    TzvStatusBar* bar = form.StatusPanels();
    // Panel 6 is the save-state text with its light. A new window starts saved and green.
    EXPECT_EQ(bar->PanelText(6), QStringLiteral("All saved"));
    EXPECT_EQ(bar->StateLight()->Color(), QColor(Qt::green));

    FakeList list;
    list.shown = 12;
    list.total = 250;
    list.selected = 1;
    // WPARAM carries the new active list, cast to IzvDataForm first so the pointer is that
    // interface's subobject. With 12 of 250 shown and 1 selected, panel 0 reads "12/250 Music
    // files", panel 1 uses the singular, and the group caption names the list.
    Post(form, ZM_ACTIVEGRIDCHANGED, WPARAM(static_cast<IzvDataForm*>(&list)));
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("12/250 Music files"));
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("1 item selected"));
    EXPECT_EQ(form.ActiveListGroup()->Caption(), QStringLiteral("Active list: Database"));

    // With every item shown and the caption cleared, panel 0 drops to the bare count "250", and 7
    // selected takes the plural. This message carries no pointer, so the form re-reads the list it
    // already holds.
    list.shown = 250;
    list.selected = 7;
    list.caption.clear();
    Post(form, ZM_GRIDSELECTIONCHANGED);
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("250"));
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("7 items selected"));

    // A zero WPARAM means no active list, which empties both count panels.
    Post(form, ZM_ACTIVEGRIDCHANGED, 0);
    EXPECT_EQ(bar->PanelText(0), QString());
    EXPECT_EQ(bar->PanelText(1), QString());

    const QString status = QStringLiteral("Adding files...");
    // LPARAM points at the UTF-16 buffer of a QString that lives here. Because Post handles events
    // before it returns, the buffer only needs to last until then.
    Post(form, ZM_STATUSTEXT, 0, LPARAM(status.utf16()));
    EXPECT_EQ(bar->PanelText(2), status);
    // A hint covers that text only while it is shown.
    QStatusTipEvent hint(QStringLiteral("Previous track"));
    QCoreApplication::sendEvent(&form, &hint);
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("Previous track"));
    // A status tip with an empty text ends the hint, and panel 2 falls back to the kept status
    // text.
    QStatusTipEvent hintEnds{QString()};
    QCoreApplication::sendEvent(&form, &hintEnds);
    EXPECT_EQ(bar->PanelText(2), status);
    const QString task = QStringLiteral("Saving tags");
    // Maintenance text goes to panel 3, separate from the status text in panel 2.
    Post(form, ZM_MAINTENANCETEXT, 0, LPARAM(task.utf16()));
    EXPECT_EQ(bar->PanelText(3), task);

    // WPARAM is the position and LPARAM the total: 40 of 100 shows the bar, and 0 of 100 hides it
    // again.
    Post(form, ZM_PROGRESS, 40, 100);
    EXPECT_TRUE(bar->ProgressVisible());
    Post(form, ZM_PROGRESS, 0, 100);
    EXPECT_FALSE(bar->ProgressVisible());

    // Save states: the light's colour, and the text where the state has one.
    const struct {
        int state;
        QColor light;
        const char* text;
    } states[] = {{1, Qt::yellow, "Saving tags"},
                  {4, Qt::red, "Unsaved tags"},
                  {2, Qt::blue, "Unsaved tags"},
                  {3, Qt::green, "All saved"},
                  {5, QColor(0, 128, 128), "Unsaved changes"},
                  {6, QColor(128, 0, 128), "Unsaved changes"},
                  {0, QColor(), "Unsaved changes"}};
    // The states are posted one after another, so each check also covers the change from the
    // previous state. States 5, 6 and 0 share the same text, and 0 leaves the light with a
    // default, invalid QColor. The state is streamed so a failure names it.
    for (const auto& s : states) {
        Post(form, ZM_SAVESTATE, WPARAM(s.state));
        EXPECT_EQ(bar->StateLight()->Color(), s.light) << s.state;
        EXPECT_EQ(bar->PanelText(6), QString::fromLatin1(s.text)) << s.state;
    }
}

TEST_F(MainFormTest, ClickOnTheSplitterHidesAndShowsTheRightPanel) {
    TzvMainForm form;
    // Shown, so the splitter lays out its handles and a mouse click can reach one.
    form.show();
    // handle(1) sits between the first and second widgets. A splitter's handle(0) is never shown.
    QSplitterHandle* handle = form.Splitter()->handle(1);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(form.RightPanelShown());
    // The point lies inside the thin handle. The first click hides the right panel and the second
    // shows it again.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(2, 20));
    EXPECT_FALSE(form.RightPanelShown());
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(2, 20));
    EXPECT_TRUE(form.RightPanelShown());
}

TEST_F(MainFormTest, GadgetButtonsAreOneExclusiveGroup) {
    TzvMainForm form;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    QAction* gadgets[] = {c.actViewEqualizer, c.actViewCrossFader, c.actViewRandomSettings,
                          c.actViewPlayerControls};
    // Each gadget is pressed in turn. Afterwards only the pressed action is checked and a gadget
    // panel exists, so a new gadget unchecks the previous one.
    for (QAction* pressed : gadgets) {
        pressed->trigger();
        for (QAction* other : gadgets)
            EXPECT_EQ(other->isChecked(), other == pressed) << other->objectName().toStdString();
        EXPECT_TRUE(form.GadgetForm());
    }
    // The shown gadget's button again hides it, and the panel is freed.
    QPointer<TzvBaseForm> shown = form.GadgetForm();
    // Player controls were pressed last, so this is the shown gadget's own button.
    c.actViewPlayerControls->trigger();
    EXPECT_EQ(form.Gadget(), TzvMainFormSettings::sfNone);
    for (QAction* action : gadgets)
        EXPECT_FALSE(action->isChecked());
    // The panel is freed by a deferred delete, so those events must be flushed before the pointer
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    // A gadget shown over the tag editor brings the player; hiding it brings the editor back.
    c.actViewTagEdit->trigger();
    // The tag editor is the right panel before any gadget. The equalizer replaces it with the
    // player, and pressing the same action again restores the editor.
    EXPECT_EQ(form.RightPanel(), TzvMainFormSettings::rpfTagEditor);
    c.actViewEqualizer->trigger();
    EXPECT_EQ(form.RightPanel(), TzvMainFormSettings::rpfPlayer);
    c.actViewEqualizer->trigger();
    EXPECT_EQ(form.RightPanel(), TzvMainFormSettings::rpfTagEditor);

    // Its own close button frees the gadget; the window forgets it.
    c.actViewCrossFader->trigger();
    // Closed through the panel itself rather than its action. After the deferred delete the window
    // reports no gadget and unchecks the action.
    form.GadgetForm()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.Gadget(), TzvMainFormSettings::sfNone);
    EXPECT_FALSE(c.actViewCrossFader->isChecked());
}

TEST_F(MainFormTest, UnregisteredKindsShowNoCommand) {
    // Drops the registrations SetUp made, so the window is built with no panel kinds at all.
    TzvPanelRegistry::Clear();
    TzvMainForm form;
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    // The list also holds actViewEncoder and actAddFolder next to the view commands whose kinds
    // are now missing.
    for (QAction* action : {c.actViewEqualizer, c.actViewCrossFader, c.actViewRandomSettings,
                            c.actViewPlayerControls, c.actViewTagEdit, c.actViewEncoder, c.actAddFolder})
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    // Without a Database factory there is no main panel and no form for it.
    EXPECT_EQ(form.MainPanel(), TzvMainFormSettings::mpfNone);
    EXPECT_EQ(form.MainPanelForm(TzvMainFormSettings::mpfDatabase), nullptr);
}

TEST_F(MainFormTest, SettingsRoundTripAndAltF4SavesOnce) {
    // Shut the core down first, so the close below saves nothing but the window's record.
    TzvCore::Instance().Shutdown();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed 40 and 30 pixels inside the available area, so the stored rectangle lies on a monitor
    // and comes back unchanged.
    const QRect placed(screen.left() + 40, screen.top() + 30, 760, 560);
    {
        TzvMainForm form;
        form.show();
        form.setGeometry(placed);
        // Tag editor first, then the RandomSettings gadget. The gadget brings the player back over
        // the editor, which is why the player is the stored right panel.
        TzvCommandsDataModule::Instance().actViewTagEdit->trigger();
        TzvCommandsDataModule::Instance().actViewRandomSettings->trigger();
        // Sizes 460 and 300. The right part's 300 is what comes back as SplitRightPanel.
        form.Splitter()->setSizes({460, 300});
        form.Ribbon()->SetShowTabGroups(false);
        // The form must be the active window before Alt+F4 is pressed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        // Created just before the close, so it counts only the saves the close produces.
        MessageRecorder recorder;
        QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(form.isVisible());
        form.close(); // a second close request saves nothing more
        // Waits for the save to arrive, then waits another 50 ms so that a late duplicate would
        // show up before the test checks for exactly one.
        EXPECT_TRUE(WaitFor([&] { return recorder.Count(ZM_SETTINGSSAVED) >= 1; }));
        QTest::qWait(50);
        EXPECT_EQ(recorder.Count(ZM_SETTINGSSAVED), 1);
    }
    // A new window reads what the first one stored when it closed.
    TzvMainForm again;
    const TzvMainFormSettings& s = again.Settings();
    // Right and Bottom are stored one past the last pixel, so one is subtracted to rebuild the
    // QRect. For example, with the screen at 0, left 40 and width 760 give Right 800 and a last
    // column of 799.
    EXPECT_EQ(QRect(QPoint(s.Left, s.Top), QPoint(s.Right - 1, s.Bottom - 1)), placed);
    EXPECT_FALSE(s.Maximized);
    EXPECT_EQ(s.SplitRightPanel, 300);
    EXPECT_FALSE(s.ShowTabGroups);
    EXPECT_EQ(s.MainPanelForm, TzvMainFormSettings::mpfDatabase);
    EXPECT_EQ(s.SettingForm, TzvMainFormSettings::sfRandomSettings);
    // The gadget brought the player back over the tag editor.
    EXPECT_EQ(s.RightPanelForm, TzvMainFormSettings::rpfPlayer);
    EXPECT_EQ(again.Gadget(), TzvMainFormSettings::sfRandomSettings);
    EXPECT_EQ(again.geometry(), placed);
    EXPECT_FALSE(again.Ribbon()->ShowTabGroups());
}

TEST_F(MainFormTest, RectangleOnNoMonitorOpensCentred) {
    {
        // Scoped so these values are closed and in place before the window reads them.
        auto settings = OpenSettings();
        // A rectangle far from any screen, stored as maximized.
        settings->setValue(QStringLiteral("MainForm/Left"), -30000);
        settings->setValue(QStringLiteral("MainForm/Top"), -30000);
        settings->setValue(QStringLiteral("MainForm/Right"), -29000);
        settings->setValue(QStringLiteral("MainForm/Bottom"), -29300);
        settings->setValue(QStringLiteral("MainForm/Maximized"), QStringLiteral("True"));
    }
    TzvMainForm form;
    form.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form.geometry().center()));
    // The centre must lie within 4 pixels of the screen's centre by Manhattan distance, and the
    // maximized flag is dropped together with the off-screen rectangle.
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 4);
    EXPECT_FALSE(form.isMaximized());
}

TEST_F(MainFormTest, FilterIsAppliedOnceAfterTheLastKey) {
    TzvMainForm form;
    form.show();
    ASSERT_TRUE(gLibrary);
    // Measured from the count after construction, so any call made while the window opens is left
    // out.
    const int before = gLibrary->filterCalls;
    // Four quick keystrokes. The check below expects no call before the filter delay has passed.
    QTest::keyClicks(form.FilterBox(), QStringLiteral("beat"));
    EXPECT_EQ(gLibrary->filterCalls, before); // nothing before the pause
    EXPECT_TRUE(WaitFor([&] { return gLibrary->filterCalls > before; }));
    // Waits a full delay beyond the first call, so a second, late call would be seen before the
    // test checks for only one.
    QTest::qWait(TzvMainForm::kFilterDelay + 150);
    EXPECT_EQ(gLibrary->filterCalls, before + 1);
    EXPECT_EQ(gLibrary->filter, QStringLiteral("beat"));

    // Esc empties the box, and the empty filter follows.
    QTest::keyClick(form.FilterBox(), Qt::Key_Escape);
    EXPECT_TRUE(form.FilterBox()->text().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return gLibrary->filter.isEmpty(); }));
}

TEST_F(MainFormTest, WithoutATrayHideMinimisesAndTheTrayHintKeepsAmpersands) {
    // ivMinimized asks for an icon only when minimised. The test setup has no tray, so hiding
    // falls back to minimising.
    TzvAppSettings::Instance().TrayVisible = zv::ivMinimized;
    TzvMainForm form;
    form.show();
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    // The hide command is not enabled right after show, so the test waits for it before
    // triggering.
    ASSERT_TRUE(WaitFor([&] { return c.actHideZevo->isEnabled(); }));
    c.actHideZevo->trigger();
    // Offscreen there is no tray: the window stays on the taskbar, minimised, with no icon.
    EXPECT_TRUE(WaitFor([&] { return form.isMinimized(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Tray()->IsVisible());
    EXPECT_TRUE(WaitFor([&] { return c.actShowZevo->isEnabled() && !c.actHideZevo->isEnabled(); }));

    // The ampersand comes back unchanged in the hint rather than being taken as a mnemonic marker.
    form.Tray()->PlayingTrackChanged(QStringLiteral("1 - Simon & Garfunkel - Cecilia"), QString());
    EXPECT_EQ(form.Tray()->Hint(), QStringLiteral("1 - Simon & Garfunkel - Cecilia"));
    // A radio status text (buffering and the like) leaves the hint alone.
    form.Tray()->PlayingTrackChanged(QStringLiteral("Other"), QStringLiteral("Buffering"));
    EXPECT_EQ(form.Tray()->Hint(), QStringLiteral("1 - Simon & Garfunkel - Cecilia"));
}

TEST(TrayIcon, VisibilityRules) {
    using zv::ivAlways, zv::ivMinimized, zv::ivNever;
    EXPECT_TRUE(TzvTrayIcon::ShouldShow(ivAlways, true));
    // For ivMinimized the result depends on the second argument: true gives no icon, false gives
    // one.
    EXPECT_FALSE(TzvTrayIcon::ShouldShow(ivMinimized, true));
    EXPECT_TRUE(TzvTrayIcon::ShouldShow(ivMinimized, false));
    EXPECT_FALSE(TzvTrayIcon::ShouldShow(ivNever, false));
    // Headless there is no tray: every setting behaves as ivNever.
    EXPECT_EQ(TzvTrayIcon::Effective(ivAlways), ivNever);
}

TEST_F(MainFormTest, KeyboardHookFailureIsReportedAndTheWindowGoesOn) {
    CapturedBoxes boxes;
    int uninstalled = 0;
    // The install callback returns false to act as a failed install, and the uninstall callback
    // counts its calls.
    SetKeyboardHook([] { return false; }, [&] { ++uninstalled; });
    TzvAppSettings::Instance().KeyboardHook = true;
    {
        TzvMainForm form;
        // Said without holding the start: no box, the status bar names it.
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_TRUE(form.StatusPanels()->PanelText(2).startsWith(QStringLiteral("Could not install Keyboardhook.")));
        EXPECT_EQ(form.MainPanel(), TzvMainFormSettings::mpfDatabase);
    }
    // A hook that failed to install is not uninstalled when the window goes.
    EXPECT_EQ(uninstalled, 0); // nothing was installed, so nothing is taken down

    bool installed = false;
    SetKeyboardHook([&] { return installed = true; }, [&] { ++uninstalled; });
    { TzvMainForm form; }
    EXPECT_TRUE(installed);
    EXPECT_EQ(uninstalled, 1);
    // Empty callbacks replace these lambdas, which capture this test's locals, so they are not
    // kept after the test ends.
    SetKeyboardHook({}, {});
}

TEST_F(MainFormTest, CommandHintsGoToTheStatusBarWhenWanted) {
    TzvMainForm form;
    for (const bool wanted : {true, false}) {
        TzvAppSettings::Instance().ShowStatusbarHints = wanted;
        // Panel 2 is blanked each round, so the check sees only what this tip writes.
        form.StatusPanels()->SetPanelText(2, QString());
        QStatusTipEvent tip(QStringLiteral("Previous track"));
        QCoreApplication::sendEvent(&form, &tip);
        EXPECT_EQ(form.StatusPanels()->PanelText(2), wanted ? QStringLiteral("Previous track") : QString());
    }
    // Restores the singleton setting that later tests share.
    TzvAppSettings::Instance().ShowStatusbarHints = true;
}

TEST_F(MainFormTest, CommandsAndScreenTipsSpeakOfThisSystem) {
    TzvMainForm form;
    // Matches, case-insensitively, names from another desktop system and the backslash path
    // separator. The four backslashes in the C++ literal become two in the pattern, which match
    // one backslash.
    const QRegularExpression otherSystem(QStringLiteral("windows|explorer|registry|\\\\"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList texts;
    // Collects the text, tooltip and status tip of every action the commands module owns, plus
    // both screen-tip fields of every ribbon button in the window, and checks each one.
    for (const QAction* action : TzvCommandsDataModule::Instance().findChildren<QAction*>())
        texts << action->text() << action->toolTip() << action->statusTip();
    for (const TzvRibbonButton* button : form.findChildren<TzvRibbonButton*>())
        texts << button->ScreenTip().Title << button->ScreenTip().Description;
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(otherSystem)) << text.toStdString();
    EXPECT_EQ(TzvCommandsDataModule::Instance().actOpenInExplorer->text(),
              QStringLiteral("Show in file &manager"));
}
