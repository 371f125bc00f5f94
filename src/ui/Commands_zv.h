#pragma once
// TzvCommandsDataModule: every user command that more than one surface offers, as one QAction
// each. Ribbon buttons, menus, the tray menu, list popups and the player panel all bind to these
// actions, so caption, hint, shortcut, image, enabled and checked state live in one place.
// Shortcuts are application-wide.
//
// The window-level commands (actView..., actFilter, actClearNewStatus) live here as well, so the
// list popups can bind to them; the main window connects what they do.
//
// The module connects the effects of the program-wide commands (player, next-track provider,
// smart volume, library tasks, Hide/Show/Exit, help pages) and recomputes enabled and checked
// states whenever a message says something they depend on changed (ActionsUpdate, coalesced
// into one run per event-loop turn; no timer polls). It stores the active list from
// ZM_ACTIVEGRIDCHANGED (wParam: the IzvDataForm* of the list window, or 0).
//
// Thread: main.

#include "core/Classes_zv.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QIcon;
class QWidget;
class IzvDataForm;
class IzvGridView;

/// The selection operations of the active list, filled by the program's wiring from the public
/// data module. A command whose operation is empty is hidden: nothing pretends to work.
struct TzvListOperations {
    using Operation = std::function<void(IzvGridView* grid)>;
    Operation PlaySelection;
    Operation EnqueueSelection;
    Operation SelectionToEncoder;
    Operation LocatePlayingTrack;
    Operation OpenInExplorer;
    Operation ExportM3U;
    Operation OnlineInfo;
};

/// Addresses for the help commands; empty by default, which disables the command.
/// Section "Support".
class TzvSupportSettings : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(QString SupportMail MEMBER SupportMail)
    Q_PROPERTY(QString SupportPage MEMBER SupportPage)
    Q_PROPERTY(QString HomePage MEMBER HomePage)
public:
    TzvSupportSettings();
    QString SupportMail;
    QString SupportPage;
    QString HomePage;
};

class TzvCommandsDataModule : public QObject {
    Q_OBJECT
public:
    /// The one module of the program, created on first use.
    static TzvCommandsDataModule& Instance();
    static TzvCommandsDataModule* Existing();
    static void Free();

    // Commands of the whole program.
    QAction* actExitZevo = nullptr;
    QAction* actBack = nullptr;
    QAction* actPlay = nullptr;
    QAction* actPause = nullptr;
    QAction* actStop = nullptr;
    QAction* actStopAfterCurrent = nullptr;
    QAction* actNext = nullptr;
    QAction* actReset = nullptr;
    QAction* actMute = nullptr;
    QAction* actSmartVolume = nullptr;
    QAction* actRepeatSong = nullptr;
    QAction* actRepeatAll = nullptr;
    QAction* actAddFolder = nullptr;
    QAction* actAddFiles = nullptr;
    QAction* actSendMail = nullptr;
    QAction* actHideZevo = nullptr;
    QAction* actShowZevo = nullptr;
    QAction* actVersion = nullptr;
    QAction* actPlayFocusedTrack = nullptr;
    QAction* actSelectionToQueue = nullptr;
    QAction* actLocatePlayingTrack = nullptr;
    QAction* actOpenInExplorer = nullptr;
    QAction* actCheckForUpdate = nullptr;
    QAction* actAddPlayingTrackToLog = nullptr;
    QAction* actCheckFiles = nullptr;
    QAction* actSaveTags = nullptr;
    QAction* actRefreshTags = nullptr;
    QAction* actOrganize = nullptr;
    QAction* actRemoveMissingFiles = nullptr;
    QAction* actOnlineInfo = nullptr;
    QAction* actSelectionToEncoder = nullptr;
    QAction* actSelectionToM3U = nullptr;
    QAction* actZevoSupport = nullptr;
    QAction* actZevoWebsite = nullptr;

    // Commands of the main window.
    QAction* actViewEncoder = nullptr;
    QAction* actViewTagEdit = nullptr;
    QAction* actViewCrossFader = nullptr;
    QAction* actViewEqualizer = nullptr;
    QAction* actViewCompressor = nullptr;
    QAction* actViewRandomSettings = nullptr;
    QAction* actViewPlayerControls = nullptr;
    QAction* actViewSettings = nullptr;
    QAction* actViewQuickFilter = nullptr;
    QAction* actViewAlbumInfo = nullptr;
    QAction* actFilter = nullptr;
    QAction* actClearNewStatus = nullptr;

    /// Category of a command ("Player", "List", ...; empty for menu-only commands).
    static QString Category(const QAction* action);
    /// Index into the small image list, or -1.
    static int ImageIndex(const QAction* action);
    /// The image of an image index from the desktop's icon theme (Adwaita when the desktop names
    /// none); a null icon for -1.
    static QIcon Image(int index);

    /// The list operations; commands without one are hidden.
    static void SetListOperations(TzvListOperations operations);

    /// The list window that became active last, or nullptr (also once it is gone).
    IzvDataForm* ActiveList() const;
    void SetActiveList(IzvDataForm* form);

    /// The window that Hide, Show and Exit act on.
    void SetMainWindow(QWidget* window);
    QWidget* MainWindow() const { return mainWindow_; }

    /// Recomputes every enabled, checked, caption and image rule now.
    void ActionsUpdate();
    /// Runs ActionsUpdate once on the next event-loop turn, however often it is asked.
    void RequestUpdate();

    const TzvSupportSettings& Support() const { return *support_; }
    /// Reads the support addresses again.
    void ReloadSupport();

signals:
    /// ActionsUpdate ran: windows apply their own command rules after it.
    void Updated();

protected:
    bool event(QEvent* event) override;

private:
    TzvCommandsDataModule();
    ~TzvCommandsDataModule() override;
    void ConnectEffects();
    void ConnectListCommand(QAction* action, TzvListOperations::Operation TzvListOperations::*op);
    void Hide();
    void Show();
    void SendMail();
    static void OpenPage(const QString& address);

    IzvDataForm* activeList_ = nullptr;
    QPointer<QObject> activeListObject_;
    QPointer<QWidget> mainWindow_;
    TzvObjectPtr<TzvSupportSettings> support_;
    bool updatePending_ = false;
};
