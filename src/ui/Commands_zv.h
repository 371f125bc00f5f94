#pragma once
// TzvCommandsDataModule: every user command that more than one surface offers, as one QAction
// each. Ribbon buttons, menus, the tray menu, list popups and the player panel all bind to these
// actions, so caption, hint, shortcut, image, enabled and checked state live in one place.
// Shortcuts are application-wide.
//
// The window-level commands (actView..., actFilter, actClearNewStatus) live here as well, so the
// list popups can bind to them; the main window connects what they do.
//
// Thread: main.

#include <QObject>
#include <QString>

class QAction;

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

private:
    TzvCommandsDataModule();
    ~TzvCommandsDataModule() override;
};
