#pragma once
// TzvMainForm: the main window. A ribbon across the top, the page area with the main panels
// (music library, CD player, internet radio, visualisation) on the left, a right panel with the
// player and the current gadget, the tag editor and the Queue/History lists, and the status bar.
// It owns the tray icon, minimising to the tray, the quick filter box, the keyboard hook and the
// close sequence, which saves TzvMainFormSettings once.
//
// Panels come from TzvPanelRegistry: a kind nobody registered shows no tab and no command.
// Embedded panels are created on first use and kept, except the gadget panel, which is freed
// whenever it is hidden.
//
// Dispatcher messages arrive as TzvMessageEvent (registered as "TzvMainForm"); system commands
// minimise (61472) and restore (61728) and application commands (793) come the same way.
//
// Thread: main.

#include "core/Messages_zv.h"
#include "ui/BaseForm_zv.h"
#include "ui/MainFormSettings_zv.h"

#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

class QLineEdit;
class QTabWidget;
class TzvRibbon;
class TzvRibbonGroup;
class TzvStatusBar;
class TzvTrayIcon;

/// A splitter whose handle, clicked without dragging, asks to show or hide the right panel.
class TzvClickSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
signals:
    void HandleClicked();

protected:
    QSplitterHandle* createHandle() override;
};

class TzvMainForm : public QMainWindow {
    Q_OBJECT
public:
    using MainKind = TzvMainFormSettings::TzvMainPanelFormType;
    using RightKind = TzvMainFormSettings::TzvRightPanelFormType;
    using GadgetKind = TzvMainFormSettings::TzvSettingsFormType;

    explicit TzvMainForm(QWidget* parent = nullptr);
    ~TzvMainForm() override;

    void SetMainPanel(MainKind kind);
    void SetRightPanel(RightKind kind);
    void SetGadget(GadgetKind kind);
    MainKind MainPanel() const { return mainKind_; }
    RightKind RightPanel() const { return rightKind_; }
    GadgetKind Gadget() const { return gadgetKind_; }
    /// The embedded window of a main panel kind, the gadget, the player, the tag editor.
    TzvBaseForm* MainPanelForm(MainKind kind) const;
    TzvBaseForm* GadgetForm() const { return gadget_; }

    /// Shows or hides the right panel, as a click on the splitter does.
    void ToggleRightPanel();
    /// True once the close sequence has run.
    bool RightPanelShown() const;

    const TzvMainFormSettings& Settings() const { return *settings_; }
    TzvRibbon* Ribbon() const { return ribbon_; }
    TzvRibbonGroup* ActiveListGroup() const { return activeListGroup_; }
    TzvStatusBar* StatusPanels() const { return statusBar_; }
    TzvTrayIcon* Tray() const { return tray_; }
    QLineEdit* FilterBox() const { return filterBox_; }
    TzvClickSplitter* Splitter() const { return splitter_; }
    /// Interval of the quick-filter timer (350 ms; tests may shorten nothing else).
    static constexpr int kFilterDelay = 350;
    static constexpr int kStartupPlayDelay = 250;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildLayout();
    void BuildRibbon();
    void ConnectCommands();
    void WndProc(TzvMessage& msg);
    void RefreshStatusBar();
    void UpdateWindowCommands();
    void RestorePlacement(bool showing);
    void SavePlacement();
    void MinimizeToTray();
    void RestoreFromTray();
    void TrayRestoreSteps();
    void StartupPlayTick();
    void ApplyFilter();
    void ToggleGadget(GadgetKind kind);
    void ToggleEncoder();
    bool WindowShown() const;
    void CenterOnScreen();

    TzvObjectPtr<TzvMainFormSettings> settings_;
    TzvRibbon* ribbon_ = nullptr;
    TzvRibbonGroup* activeListGroup_ = nullptr;
    QLineEdit* filterBox_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* pageHosts_[4] = {};
    QPointer<TzvBaseForm> mainPanels_[4];
    TzvClickSplitter* splitter_ = nullptr;
    QWidget* rightPanel_ = nullptr;
    QWidget* playerArea_ = nullptr;
    QWidget* playerHost_ = nullptr;
    QWidget* gadgetHost_ = nullptr;
    QWidget* tagEditorArea_ = nullptr;
    QTabWidget* listTabs_ = nullptr;
    QPointer<TzvBaseForm> player_;
    QPointer<TzvBaseForm> tagEditor_;
    QPointer<TzvBaseForm> gadget_;
    int gadgetGeneration_ = 0; // counts the gadgets made, so a freed one is told from its successor
    QPointer<QWidget> encoderWindow_;
    TzvStatusBar* statusBar_ = nullptr;
    /// The last free text of panel 2 (ZM_STATUSTEXT), shown again when a hint ends.
    QString statusText_;
    TzvTrayIcon* tray_ = nullptr;
    QTimer filterTimer_;
    QTimer startupTimer_;

    MainKind mainKind_ = TzvMainFormSettings::mpfNone;
    RightKind rightKind_ = TzvMainFormSettings::rpfNone;
    GadgetKind gadgetKind_ = TzvMainFormSettings::sfNone;
    bool creating_ = true;
    bool shownOnce_ = false;
    bool returnToTagEditor_ = false;
    bool closing_ = false;
    bool minimizing_ = false;
    bool updatePending_ = false;
};
