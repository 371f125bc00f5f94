/*
 * Builds one QAction per row of kCommands, stores each in the module field the row names, and
 * wires the program-wide effects. Triggering an action runs its effect and then ActionsUpdate at
 * once. Dispatcher messages reach event(), which either updates at once or coalesces through
 * RequestUpdate into one queued ActionsUpdate. List commands read the active list and the list
 * operation at trigger time, both kept in state shared with the file scope (gModule,
 * gListOperations). Icons come from the desktop theme by image index, with Adwaita set up on first
 * use.
 */
#include "ui/Commands_zv.h"

#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/GridView_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "ui/ExceptionDisplay_zv.h"
#include "ui/FormInterfaces_zv.h"
#include "ui/PanelRegistry_zv.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QKeySequence>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

namespace {

// The single module: created by Instance, deleted and reset by Free.
TzvCommandsDataModule* gModule = nullptr;
// Kept outside the module so SetListOperations works before the module exists; a module created
// later reads the operations as set.
TzvListOperations gListOperations;

// System commands posted to the main window (WM_SYSCOMMAND).
constexpr WPARAM kScMinimize = 61472;
// Show posts this one; Hide posts kScMinimize unless the tray is set never to show.
constexpr WPARAM kScRestore = 61728;

// Freedesktop icon names of the small image list, by image index. The first name the theme has
// wins; every one of them is in Adwaita, the fallback theme the project installs.
struct TzvImageRow {
    // The image index an action carries, matched by Image().
    int Index;
    // Up to two theme names tried in order; an unused slot is nullptr.
    const char* Names[2];
};
const TzvImageRow kImages[] = {
    {0, {"media-playback-start", nullptr}},
    {1, {"media-skip-forward", nullptr}},
    {2, {"media-playback-pause", nullptr}},
    {3, {"media-skip-backward", nullptr}},
    {4, {"media-playback-stop", nullptr}},
    {5, {"media-playlist-repeat-song", "media-playlist-repeat"}},
    {6, {"media-playlist-repeat", nullptr}},
    {7, {"multimedia-volume-control", "audio-volume-medium"}},
    {11, {"audio-volume-high", nullptr}},
    {12, {"audio-volume-muted", nullptr}},
    {16, {"edit-find", nullptr}},
    {18, {"folder-new", nullptr}},
    {20, {"list-add", nullptr}},
    {24, {"document-save", nullptr}},
    {25, {"web-browser", nullptr}},
    {28, {"mail-send", nullptr}},
    {29, {"help-about", nullptr}},
    {30, {"application-exit", nullptr}},
    {38, {"system-file-manager", nullptr}},
    {39, {"edit-delete", nullptr}},
    {40, {"view-refresh", nullptr}},
    {42, {"document-open", nullptr}},
    {43, {"view-sort-ascending", nullptr}},
    {44, {"system-search", nullptr}},
    {45, {"software-update-available", nullptr}},
};

// Runs once per process because of the static flag; Image calls it before its first theme lookup,
// so search paths and theme are set before any icon is asked for.
void EnsureIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // Offscreen, under Xvfb and on desktops that name no theme, Qt finds no icons at all.
    // Platforms without a desktop theme (offscreen) search no folders at all: add the XDG ones.
    QStringList paths = QIcon::themeSearchPaths();
    // Each generic data folder contributes "<folder>/icons", e.g. "/usr/share" gives
    // "/usr/share/icons"; a folder already listed is not added twice.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + QStringLiteral("/icons");
        if (!paths.contains(icons)) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // A missing theme name or the bare hicolor theme is replaced by Adwaita; any other theme the
    // desktop names is kept.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

struct TzvCommandRow {
    // Pointer to the module field that receives the action, so the constructor can fill named
    // members in one loop.
    QAction* TzvCommandsDataModule::*Member;
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;
    // kNone when the command has no shortcut.
    QKeyCombination Shortcut;
    // -1 when the command has no image.
    int Image;
    bool Checkable;
};

// The empty key combination; the constructor skips setting a shortcut for rows equal to it.
constexpr QKeyCombination kNone{};

// One row per command: component name, category, caption (& marks the access key), hint,
// shortcut, small image index, toggles.
const TzvCommandRow kCommands[] = {
    {&TzvCommandsDataModule::actExitZevo, "actExitZevo", "File", "E&xit", "Exit", Qt::ALT | Qt::Key_F4, 30,
     false},
    {&TzvCommandsDataModule::actBack, "actBack", "Player", "&Back", "Previous track", Qt::CTRL | Qt::Key_B, 3,
     false},
    {&TzvCommandsDataModule::actPlay, "actPlay", "Player", "&Play", "Play", Qt::CTRL | Qt::Key_P, 0, true},
    {&TzvCommandsDataModule::actPause, "actPause", "Player", "P&ause", "Pause", kNone, 2, true},
    {&TzvCommandsDataModule::actStop, "actStop", "Player", "&Stop", "Stop", Qt::CTRL | Qt::Key_S, 4, false},
    {&TzvCommandsDataModule::actStopAfterCurrent, "actStopAfterCurrent", "Player", "Stop after &current", "",
     Qt::CTRL | Qt::ALT | Qt::Key_S, -1, true},
    {&TzvCommandsDataModule::actNext, "actNext", "Player", "&Next", "Next track", Qt::CTRL | Qt::Key_N, 1,
     false},
    {&TzvCommandsDataModule::actReset, "actReset", "Player", "&Reset player", "Reset player",
     Qt::CTRL | Qt::Key_R, -1, false},
    {&TzvCommandsDataModule::actMute, "actMute", "Player", "&Mute", "Mute", Qt::CTRL | Qt::Key_M, 11, true},
    {&TzvCommandsDataModule::actSmartVolume, "actSmartVolume", "Player", "Smart &volume", "Smart volume",
     Qt::CTRL | Qt::Key_O, 7, true},
    {&TzvCommandsDataModule::actRepeatSong, "actRepeatSong", "Player", "Repeat song", "Repeat current track",
     kNone, 5, true},
    {&TzvCommandsDataModule::actRepeatAll, "actRepeatAll", "Player", "Repeat all", "Repeat all tracks", kNone,
     6, true},
    {&TzvCommandsDataModule::actAddFolder, "actAddFolder", "File", "&Add folder", "Add files from a folder",
     kNone, 18, false},
    {&TzvCommandsDataModule::actAddFiles, "actAddFiles", "File", "Add &files", "Add individual files", kNone,
     42, false},
    {&TzvCommandsDataModule::actSendMail, "actSendMail", "Help", "Send &mail...",
     "Send feedback about the current version", kNone, 28, false},
    {&TzvCommandsDataModule::actHideZevo, "actHideZevo", "", "Hide", "Hide Zevo", kNone, -1, false},
    {&TzvCommandsDataModule::actShowZevo, "actShowZevo", "", "Show", "Show Zevo", kNone, -1, false},
    {&TzvCommandsDataModule::actVersion, "actVersion", "Help", "Version", "Current Zevo version", kNone, 29,
     false},
    {&TzvCommandsDataModule::actPlayFocusedTrack, "actPlayFocusedTrack", "List", "&Play selection",
     "Play selection", kNone, -1, false},
    {&TzvCommandsDataModule::actSelectionToQueue, "actSelectionToQueue", "List", "En&queue selection",
     "Enqueue selection", kNone, -1, false},
    {&TzvCommandsDataModule::actLocatePlayingTrack, "actLocatePlayingTrack", "List", "&Locate playing track",
     "Locate playing track", kNone, 16, false},
    {&TzvCommandsDataModule::actOpenInExplorer, "actOpenInExplorer", "List", "Show in file &manager",
     "Show in file manager", kNone, 38, false},
    {&TzvCommandsDataModule::actCheckForUpdate, "actCheckForUpdate", "Help", "Check for &update",
     "Check for update", kNone, 45, false},
    {&TzvCommandsDataModule::actAddPlayingTrackToLog, "actAddPlayingTrackToLog", "",
     "Add playing track to &log", "", kNone, 20, false},
    {&TzvCommandsDataModule::actCheckFiles, "actCheckFiles", "Tools", "&Check for missing files",
     "Check for missing files", kNone, 44, false},
    {&TzvCommandsDataModule::actSaveTags, "actSaveTags", "Tools", "&Save tags", "Save tags", kNone, 24,
     false},
    {&TzvCommandsDataModule::actRefreshTags, "actRefreshTags", "Tools", "&Refresh tag info", "Refresh tags",
     kNone, 40, false},
    {&TzvCommandsDataModule::actOrganize, "actOrganize", "Tools", "&Organize music files", "Organizer", kNone,
     43, false},
    {&TzvCommandsDataModule::actRemoveMissingFiles, "actRemoveMissingFiles", "Tools", "R&emove missing files",
     "Remove missing files", kNone, 39, false},
    {&TzvCommandsDataModule::actOnlineInfo, "actOnlineInfo", "List", "&Get online info for selection",
     "Get online information", kNone, 25, false},
    {&TzvCommandsDataModule::actSelectionToEncoder, "actSelectionToEncoder", "List", "Rip/&convert selection",
     "Encode selection", kNone, -1, false},
    {&TzvCommandsDataModule::actSelectionToM3U, "actSelectionToM3U", "List", "Export selection to M&3U",
     "Export selection to M3U", kNone, -1, false},
    {&TzvCommandsDataModule::actZevoSupport, "actZevoSupport", "Help", "Zevo &support...",
     "Online Zevo support", kNone, 25, false},
    {&TzvCommandsDataModule::actZevoWebsite, "actZevoWebsite", "Help", "Zevo &website...", "Zevo homepage",
     kNone, 25, false},

    {&TzvCommandsDataModule::actViewEncoder, "actViewEncoder", "View", "R&ipper/converter", "Encoder", kNone,
     -1, true},
    {&TzvCommandsDataModule::actViewTagEdit, "actViewTagEdit", "View", "&Edit tags", "Tageditor", kNone, -1,
     true},
    {&TzvCommandsDataModule::actViewCrossFader, "actViewCrossFader", "View", "&Crossfader", "Crossfader",
     kNone, -1, true},
    {&TzvCommandsDataModule::actViewEqualizer, "actViewEqualizer", "View", "&Equalizer", "Equalizer", kNone,
     -1, true},
    {&TzvCommandsDataModule::actViewCompressor, "actViewCompressor", "View", "Compressor", "Compressor",
     kNone, -1, true},
    {&TzvCommandsDataModule::actViewRandomSettings, "actViewRandomSettings", "Gadgets",
     "Options for &random ", "Random", kNone, -1, true},
    {&TzvCommandsDataModule::actViewPlayerControls, "actViewPlayerControls", "View", "Player controls",
     "Player controls", kNone, -1, true},
    {&TzvCommandsDataModule::actViewSettings, "actViewSettings", "Tools", "Setti&ngs", "Application settings",
     kNone, -1, false},
    {&TzvCommandsDataModule::actViewQuickFilter, "actViewQuickFilter", "Library", "Quick&filter",
     "Quickfilter", kNone, -1, true},
    {&TzvCommandsDataModule::actViewAlbumInfo, "actViewAlbumInfo", "Library", "Album &info",
     "Album information", kNone, -1, true},
    {&TzvCommandsDataModule::actFilter, "actFilter", "Filter", "F&ilter", "Filter text", kNone, -1, false},
    {&TzvCommandsDataModule::actClearNewStatus, "actClearNewStatus", "Grids",
     "Clear 'new' &status for selection", "Clear 'new' status", kNone, -1, false},
};

// Dynamic properties carrying each row's category and image index on its action; Category and
// ImageIndex read them back.
constexpr const char* kCategoryProperty = "zvCategory";
constexpr const char* kImageProperty = "zvImageIndex";

} // namespace

// Created on the first call; the constructor registers with the dispatcher and sets initial
// states, so the first Instance() call has those effects too.
TzvCommandsDataModule& TzvCommandsDataModule::Instance() {
    if (!gModule) gModule = new TzvCommandsDataModule;
    return *gModule;
}

// The module without creating it: nullptr before the first Instance call and after Free.
TzvCommandsDataModule* TzvCommandsDataModule::Existing() {
    return gModule;
}

void TzvCommandsDataModule::Free() {
    // Deleting the module deletes every action, since each is parented to it; any pointer to an
    // action held elsewhere dangles afterwards.
    delete gModule;
    gModule = nullptr;
}

// The three addresses are stored under section "Support"; ReloadSupport reads them again through
// LoadSettings.
TzvSupportSettings::TzvSupportSettings() : TZevoObject(true) {
    SetSection(QStringLiteral("Support"));
    SetStoresSettings(true);
}

TzvCommandsDataModule::TzvCommandsDataModule() : support_(MakeZevoObject<TzvSupportSettings>()) {
    setObjectName(QStringLiteral("zvCommandsDataModule"));
    for (const TzvCommandRow& row : kCommands) {
        // Parented to the module, so the action lives exactly as long as the module does.
        auto* action = new QAction(QString::fromUtf8(row.Caption), this);
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setToolTip(QString::fromUtf8(row.Hint));
        action->setStatusTip(QString::fromUtf8(row.Hint));
        if (row.Shortcut != kNone) {
            action->setShortcut(QKeySequence(row.Shortcut));
            // The key fires in any window of the program, not only in the one that shows the
            // action.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        action->setCheckable(row.Checkable);
        action->setProperty(kCategoryProperty, QString::fromLatin1(row.Category));
        action->setProperty(kImageProperty, row.Image);
        action->setIcon(Image(row.Image));
        // Stores the action in the field the row names, e.g. the first row fills actExitZevo.
        this->*row.Member = action;
    }
    // actVersion only displays the version text; ActionsUpdate keeps it disabled on every run.
    actVersion->setEnabled(false);
    actViewCompressor->setEnabled(false);
    ConnectEffects();
    Register(this, QStringLiteral("TzvCommandsDataModule"));
    // Runs synchronously so the actions carry real checked and enabled states from construction
    // on, without waiting for a message.
    ActionsUpdate();
}

TzvCommandsDataModule::~TzvCommandsDataModule() {
    Unregister(this);
}

QIcon TzvCommandsDataModule::Image(int index) {
    // Negative indices, the -1 of rows without an image, give a null icon without touching the
    // theme setup.
    if (index < 0) return {};
    EnsureIconTheme();
    for (const TzvImageRow& row : kImages) {
        if (row.Index != index) continue;
        // The first name the theme has wins: for index 5 "media-playlist-repeat-song" if present,
        // else "media-playlist-repeat".
        for (const char* name : row.Names) {
            if (name && QIcon::hasThemeIcon(QLatin1String(name)))
                return QIcon::fromTheme(QLatin1String(name));
        }
        // Neither name is in the theme: the first name is asked for anyway.
        return QIcon::fromTheme(QLatin1String(row.Names[0]));
    }
    // An index without a row, such as 8, gives a null icon.
    return {};
}

void TzvCommandsDataModule::SetListOperations(TzvListOperations operations) {
    // Replaces all seven operations at once; an existing module re-runs its rules on the next turn
    // so commands show or hide to match.
    gListOperations = std::move(operations);
    if (gModule) gModule->RequestUpdate();
}

// activeListObject_ is a QPointer to the same object as activeList_ and becomes null when that
// QObject is destroyed; that is what turns the raw interface pointer into nullptr here.
IzvDataForm* TzvCommandsDataModule::ActiveList() const {
    // The window may be gone without having announced it.
    return activeListObject_ ? activeList_ : nullptr;
}

void TzvCommandsDataModule::SetActiveList(IzvDataForm* form) {
    activeList_ = form;
    // The QObject side is found by dynamic_cast so the QPointer can watch it.
    activeListObject_ = form ? dynamic_cast<QObject*>(form) : nullptr;
    // A form that is not a QObject cannot be watched, so it is not kept at all.
    if (!activeListObject_) activeList_ = nullptr;
    RequestUpdate();
}

void TzvCommandsDataModule::SetMainWindow(QWidget* window) {
    // Held in a QPointer: once the window is destroyed, Hide, Show and Exit do nothing.
    mainWindow_ = window;
    RequestUpdate();
}

void TzvCommandsDataModule::ReloadSupport() {
    support_->LoadSettings();
    RequestUpdate();
}

void TzvCommandsDataModule::ConnectListCommand(QAction* action,
                                               TzvListOperations::Operation TzvListOperations::*op) {
    // op is a pointer-to-member into TzvListOperations, so the operation is looked up when the
    // action fires and a later SetListOperations applies to actions already connected.
    connect(action, &QAction::triggered, this, [this, op] {
        IzvDataForm* list = ActiveList();
        const auto& operation = gListOperations.*op;
        // Without an active list or an operation nothing runs and no update is requested.
        if (!list || !operation) return;
        RunGuarded(this, [&] { operation(list->GridView()); });
        // Queued, so several requests in this turn still give one ActionsUpdate.
        RequestUpdate();
    });
}

void TzvCommandsDataModule::ConnectEffects() {
    // Each effect runs, then the states are read back at once: a checkable action has toggled
    // itself already, and the engine may not change state at all (nothing to play).
    auto on = [this](QAction* action, std::function<void()> effect) {
        // The effect is moved into the connection, one copy per action.
        connect(action, &QAction::triggered, this, [this, effect = std::move(effect)] {
            RunGuarded(this, effect);
            ActionsUpdate();
        });
    };
    on(actBack, [] { TzvPlayer::Instance().Previous(); });
    on(actPlay, [] { TzvPlayer::Instance().Play(); });
    on(actPause, [] { TzvPlayer::Instance().Pause(); });
    on(actStop, [] { TzvPlayer::Instance().Stop(); });
    on(actStopAfterCurrent, [] { TzvPlayer::Instance().StopAfterCurrent(); });
    on(actNext, [] { TzvPlayer::Instance().Next(); });
    on(actReset, [] { TzvPlayer::Instance().Reset(); });
    on(actMute, [] { TzvPlayer::Instance().Mute(); });
    // Each toggle reads the player's current value, not the action's checked state; ActionsUpdate
    // then sets the check from the player, so the player stays the source of the shown state.
    on(actSmartVolume, [] {
        TzvPlayer& player = TzvPlayer::Instance();
        player.SetSmartVolume(!player.SmartVolume());
    });
    on(actRepeatSong, [] {
        TzvPlayer& player = TzvPlayer::Instance();
        player.SetRepeatSong(!player.RepeatSong());
    });
    on(actRepeatAll, [] {
        TzvPlayer& player = TzvPlayer::Instance();
        player.SetRepeatAll(!player.RepeatAll());
    });
    on(actAddFolder, [this] { TzvPanelRegistry::ShowDialog(TzvDialogKind::AddFolder, MainWindow()); });
    on(actAddFiles, [this] { TzvPanelRegistry::ShowDialog(TzvDialogKind::AddFiles, MainWindow()); });
    on(actOrganize, [this] { TzvPanelRegistry::ShowDialog(TzvDialogKind::Organizer, MainWindow()); });
    on(actCheckFiles, [] { TzvDBMaintainer::Instance().RequestFileCheck(); });
    on(actSaveTags, [] { TzvDBMaintainer::Instance().RequestTagSave(); });
    on(actRefreshTags, [] { TzvDBMaintainer::Instance().RequestTagRefresh(false); });
    on(actRemoveMissingFiles, [] { TzvDBMaintainer::Instance().RemoveMissingFiles(); });
    on(actAddPlayingTrackToLog, [] {
        // A copy of the playing track; nothing is logged when no track is loaded or it has no file
        // name.
        std::unique_ptr<TzvTrack> playing = TzvPlayingTrack::Instance().TrackCopy();
        if (playing && !playing->FileName().isEmpty())
            TzvPublicDataModule::Instance().AppendPlayHistory(*playing);
    });
    on(actExitZevo, [this] {
        // Exit only closes the main window; without a main window it does nothing.
        if (mainWindow_) mainWindow_->close();
    });
    on(actHideZevo, [this] { Hide(); });
    on(actShowZevo, [this] { Show(); });
    on(actSendMail, [this] { SendMail(); });
    // The address comes from the settings and passes OpenPage's scheme check before anything
    // opens.
    on(actZevoSupport, [this] { OpenPage(support_->SupportPage); });
    on(actZevoWebsite, [this] { OpenPage(support_->HomePage); });
    on(actClearNewStatus, [this] {
        // Only lists that also implement IzvNewStatus clear anything; for other lists, or none,
        // the command does nothing.
        if (auto* status = dynamic_cast<IzvNewStatus*>(ActiveList())) status->ClearNewStatus();
    });

    ConnectListCommand(actPlayFocusedTrack, &TzvListOperations::PlaySelection);
    ConnectListCommand(actSelectionToQueue, &TzvListOperations::EnqueueSelection);
    ConnectListCommand(actSelectionToEncoder, &TzvListOperations::SelectionToEncoder);
    ConnectListCommand(actLocatePlayingTrack, &TzvListOperations::LocatePlayingTrack);
    ConnectListCommand(actOpenInExplorer, &TzvListOperations::OpenInExplorer);
    ConnectListCommand(actSelectionToM3U, &TzvListOperations::ExportM3U);
    ConnectListCommand(actOnlineInfo, &TzvListOperations::OnlineInfo);

    // Repeat modes change also from the random options gadget and from automation.
    if (TzvNewFileProvider* provider = TzvNewFileProvider::Existing())
        connect(provider, &TzvNewFileProvider::RepeatChanged, this, &TzvCommandsDataModule::RequestUpdate);
}

void TzvCommandsDataModule::Hide() {
    if (!mainWindow_) return;
    // When the tray is set never to show, the window is minimized directly instead of posting the
    // system command.
    if (TzvAppSettings::Instance().TrayVisible == zv::ivNever) {
        mainWindow_->showMinimized();
        return;
    }
    // Posted, not sent: the main window receives it on a later event-loop turn.
    QCoreApplication::postEvent(mainWindow_, new TzvMessageEvent(WM_SYSCOMMAND, kScMinimize, 0));
}

void TzvCommandsDataModule::Show() {
    if (!mainWindow_) return;
    QCoreApplication::postEvent(mainWindow_, new TzvMessageEvent(WM_SYSCOMMAND, kScRestore, 0));
}

void TzvCommandsDataModule::SendMail() {
    const QString address = support_->SupportMail.trimmed();
    // No address configured: nothing opens, and ActionsUpdate keeps actSendMail disabled in that
    // case.
    if (address.isEmpty()) return;
    // Built as a URL with its parts encoded, so an address from the settings cannot add headers.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Zevo Version: ") + TzvCore::Instance().Version());
    // An empty body item is still added, so the query ends in "&body=".
    query.addQueryItem(QStringLiteral("body"), QString());
    url.setQuery(query);
    // Hands the mailto URL to the desktop's default mail handler.
    QDesktopServices::openUrl(url);
}

void TzvCommandsDataModule::OpenPage(const QString& address) {
    // fromUserInput turns a bare host such as "example.org" into an http URL, so such settings
    // values still pass the scheme check below.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    // Only web pages: a settings value must not open local files or run other handlers.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    QDesktopServices::openUrl(url);
}

void TzvCommandsDataModule::RequestUpdate() {
    // Coalescing: a ZM_ENGINESTATECHANGED and a ZM_PLAYINGTRACKCHANGED in the same turn queue one
    // call; the second request returns here.
    if (updatePending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before ActionsUpdate, so a request made during the update queues a fresh
            // run.
            updatePending_ = false;
            ActionsUpdate();
        },
        Qt::QueuedConnection);
}

void TzvCommandsDataModule::ActionsUpdate() {
    // Hide and Show first, whatever changed: exactly one of them is enabled.
    const bool shown = mainWindow_ && mainWindow_->isVisible() && !mainWindow_->isMinimized();
    actHideZevo->setEnabled(shown);
    actShowZevo->setEnabled(!shown);

    // No player yet gives state 0, so play, pause, mute and stop-after-current all show unchecked.
    const quint32 state = TzvPlayer::Existing() ? TzvPlayer::Existing()->EngineState() : 0;
    actPlay->setChecked(state & esPlaying);
    actPause->setChecked(state & esPaused);
    actMute->setChecked(state & esMuted);
    // The same property ImageIndex reads, so surfaces that draw by index follow the mute state: 12
    // when muted, 11 when not.
    actMute->setProperty("zvImageIndex", (state & esMuted) ? 12 : 11);
    actMute->setIcon(Image((state & esMuted) ? 12 : 11));
    actStopAfterCurrent->setChecked(state & esStopAfterCurrent);
    // Without a player, smart volume and the repeat modes keep their last checks.
    if (TzvPlayer* player = TzvPlayer::Existing()) {
        actSmartVolume->setChecked(player->SmartVolume());
        actRepeatSong->setChecked(player->RepeatSong());
        actRepeatAll->setChecked(player->RepeatAll());
    }

    IzvDataForm* list = ActiveList();
    IzvGridView* grid = list ? list->GridView() : nullptr;
    const bool focused = grid && grid->FocusedRecord();
    const int selected = list ? list->SelectedCount() : 0;
    const QString listName = list ? list->ListName() : QString();
    TzvPlayingTrack* playing = TzvPlayingTrack::Existing();
    // Locating the playing track also needs an active list to search in.
    const bool loaded = list && playing && !playing->FileName().isEmpty();

    // Visibility follows whether the operation is set; the enabled state follows the command's own
    // condition.
    auto rule = [](QAction* action, const TzvListOperations::Operation& op, bool enabled) {
        action->setVisible(bool(op));
        action->setEnabled(enabled);
    };
    rule(actPlayFocusedTrack, gListOperations.PlaySelection, focused);
    rule(actLocatePlayingTrack, gListOperations.LocatePlayingTrack, loaded);
    // Enqueueing is disabled in the list named "Queue" itself and when nothing is selected.
    rule(actSelectionToQueue, gListOperations.EnqueueSelection,
         list && listName != QLatin1String("Queue") && selected > 0);
    rule(actSelectionToM3U, gListOperations.ExportM3U, selected > 0);
    rule(actSelectionToEncoder, gListOperations.SelectionToEncoder, selected > 0);
    rule(actOnlineInfo, gListOperations.OnlineInfo, selected > 0);
    // Not offered as enabled in the list named "Radio", nor without a focused record.
    rule(actOpenInExplorer, gListOperations.OpenInExplorer,
         list && listName != QLatin1String("Radio") && focused);

    // The caption is the version text, refreshed on every run.
    actVersion->setText(TzvCore::Instance().Version());
    actVersion->setEnabled(false);

    // Commands whose dialog or address nobody provides are not offered.
    actAddFolder->setVisible(TzvPanelRegistry::HasDialog(TzvDialogKind::AddFolder));
    actAddFiles->setVisible(TzvPanelRegistry::HasDialog(TzvDialogKind::AddFiles));
    actOrganize->setVisible(TzvPanelRegistry::HasDialog(TzvDialogKind::Organizer));
    // Each help command is enabled only when its address, trimmed, is non-empty.
    actSendMail->setEnabled(!support_->SupportMail.trimmed().isEmpty());
    actZevoSupport->setEnabled(!support_->SupportPage.trimmed().isEmpty());
    actZevoWebsite->setEnabled(!support_->HomePage.trimmed().isEmpty());
    // The update check belongs to the application maintainer, which this build does not have.
    actCheckForUpdate->setVisible(false);
    // Emitted last, so windows applying their own rules already see the module's states.
    emit Updated();
}

bool TzvCommandsDataModule::event(QEvent* event) {
    // Other events go to QObject; every TzvMessageEvent is consumed, handled or not.
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    TzvMessage& msg = static_cast<TzvMessageEvent*>(event)->Message;
    switch (msg.Msg) {
    case WM_QUERYENDSESSION:
        // A nonzero result tells the session that it may end, as far as this module is concerned.
        msg.Result = 1;
        break;
    case ZM_ACTIVEGRIDCHANGED:
        // wParam carries the IzvDataForm* or 0, which clears the active list; SetActiveList queues
        // an update, and the call below applies the states at once.
        SetActiveList(reinterpret_cast<IzvDataForm*>(msg.wParam));
        ActionsUpdate();
        break;
    case ZM_GRIDSELECTIONCHANGED:
    case ZM_GRIDFILTERCHANGED:
        // At once: a list may run a selection command right after announcing its selection.
        ActionsUpdate();
        break;
    case ZM_APPSETTINGSCHANGED:
        // Reloads the three addresses and queues an update for the help commands.
        ReloadSupport();
        break;
    case ZM_ENGINESTATECHANGED:
    case ZM_SMARTVOLUMECHANGED:
    case ZM_NEXTTRACKSETTINGSCHANGED:
    case ZM_PLAYINGTRACKCHANGED:
    case ZM_TRACKLISTCHANGED:
    case ZM_WINDOWSTATECHANGED:
        // These only queue: several of them in one turn give one update.
        RequestUpdate();
        break;
    default:
        break;
    }
    return true;
}

QString TzvCommandsDataModule::Category(const QAction* action) {
    // Empty for rows whose category is empty, such as actHideZevo.
    return action->property(kCategoryProperty).toString();
}

int TzvCommandsDataModule::ImageIndex(const QAction* action) {
    // -1 for rows without an image; an action not made from the table, without the property, reads
    // as 0.
    return action->property(kImageProperty).toInt();
}
