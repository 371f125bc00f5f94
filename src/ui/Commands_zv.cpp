#include "ui/Commands_zv.h"

#include <QAction>
#include <QKeySequence>

namespace {

TzvCommandsDataModule* gModule = nullptr;

struct TzvCommandRow {
    QAction* TzvCommandsDataModule::*Member;
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;
    QKeyCombination Shortcut;
    int Image;
    bool Checkable;
};

constexpr QKeyCombination kNone{};

// One row per command: component name, category, caption (& marks the access key), hint,
// shortcut, small image index, toggles.
const TzvCommandRow kCommands[] = {
    {&TzvCommandsDataModule::actExitZevo, "actExitZevo", "File", "E&xit", "Exit", Qt::ALT | Qt::Key_F4, 30, false},
    {&TzvCommandsDataModule::actBack, "actBack", "Player", "&Back", "Previous track", Qt::CTRL | Qt::Key_B, 3, false},
    {&TzvCommandsDataModule::actPlay, "actPlay", "Player", "&Play", "Play", Qt::CTRL | Qt::Key_P, 0, true},
    {&TzvCommandsDataModule::actPause, "actPause", "Player", "P&ause", "Pause", kNone, 2, true},
    {&TzvCommandsDataModule::actStop, "actStop", "Player", "&Stop", "Stop", Qt::CTRL | Qt::Key_S, 4, false},
    {&TzvCommandsDataModule::actStopAfterCurrent, "actStopAfterCurrent", "Player", "Stop after &current", "", Qt::CTRL | Qt::ALT | Qt::Key_S, -1, true},
    {&TzvCommandsDataModule::actNext, "actNext", "Player", "&Next", "Next track", Qt::CTRL | Qt::Key_N, 1, false},
    {&TzvCommandsDataModule::actReset, "actReset", "Player", "&Reset player", "Reset player", Qt::CTRL | Qt::Key_R, -1, false},
    {&TzvCommandsDataModule::actMute, "actMute", "Player", "&Mute", "Mute", Qt::CTRL | Qt::Key_M, 11, true},
    {&TzvCommandsDataModule::actSmartVolume, "actSmartVolume", "Player", "Smart &volume", "Smart volume", Qt::CTRL | Qt::Key_O, 7, true},
    {&TzvCommandsDataModule::actRepeatSong, "actRepeatSong", "Player", "Repeat song", "Repeat current track", kNone, 5, true},
    {&TzvCommandsDataModule::actRepeatAll, "actRepeatAll", "Player", "Repeat all", "Repeat all tracks", kNone, 6, true},
    {&TzvCommandsDataModule::actAddFolder, "actAddFolder", "File", "&Add folder", "Add files from a folder", kNone, 18, false},
    {&TzvCommandsDataModule::actAddFiles, "actAddFiles", "File", "Add &files", "Add individual files", kNone, 42, false},
    {&TzvCommandsDataModule::actSendMail, "actSendMail", "Help", "Send &mail...", "Send feedback about the current version", kNone, 28, false},
    {&TzvCommandsDataModule::actHideZevo, "actHideZevo", "", "Hide", "Hide Zevo", kNone, -1, false},
    {&TzvCommandsDataModule::actShowZevo, "actShowZevo", "", "Show", "Show Zevo", kNone, -1, false},
    {&TzvCommandsDataModule::actVersion, "actVersion", "Help", "Version", "Current Zevo version", kNone, 29, false},
    {&TzvCommandsDataModule::actPlayFocusedTrack, "actPlayFocusedTrack", "List", "&Play selection", "Play selection", kNone, -1, false},
    {&TzvCommandsDataModule::actSelectionToQueue, "actSelectionToQueue", "List", "En&queue selection", "Enqueue selection", kNone, -1, false},
    {&TzvCommandsDataModule::actLocatePlayingTrack, "actLocatePlayingTrack", "List", "&Locate playing track", "Locate playing track", kNone, 16, false},
    {&TzvCommandsDataModule::actOpenInExplorer, "actOpenInExplorer", "List", "&Open file in Explorer", "Open in explorer", kNone, 38, false},
    {&TzvCommandsDataModule::actCheckForUpdate, "actCheckForUpdate", "Help", "Check for &update", "Check for update", kNone, 45, false},
    {&TzvCommandsDataModule::actAddPlayingTrackToLog, "actAddPlayingTrackToLog", "", "Add playing track to &log", "", kNone, 20, false},
    {&TzvCommandsDataModule::actCheckFiles, "actCheckFiles", "Tools", "&Check for missing files", "Check for missing files", kNone, 44, false},
    {&TzvCommandsDataModule::actSaveTags, "actSaveTags", "Tools", "&Save tags", "Save tags", kNone, 24, false},
    {&TzvCommandsDataModule::actRefreshTags, "actRefreshTags", "Tools", "&Refresh tag info", "Refresh tags", kNone, 40, false},
    {&TzvCommandsDataModule::actOrganize, "actOrganize", "Tools", "&Organize music files", "Organizer", kNone, 43, false},
    {&TzvCommandsDataModule::actRemoveMissingFiles, "actRemoveMissingFiles", "Tools", "R&emove missing files", "Remove missing files", kNone, 39, false},
    {&TzvCommandsDataModule::actOnlineInfo, "actOnlineInfo", "List", "&Get online info for selection", "Get online information", kNone, 25, false},
    {&TzvCommandsDataModule::actSelectionToEncoder, "actSelectionToEncoder", "List", "Rip/&convert selection", "Encode selection", kNone, -1, false},
    {&TzvCommandsDataModule::actSelectionToM3U, "actSelectionToM3U", "List", "Export selection to M&3U", "Export selection to M3U", kNone, -1, false},
    {&TzvCommandsDataModule::actZevoSupport, "actZevoSupport", "Help", "Zevo &support...", "Online Zevo support", kNone, 25, false},
    {&TzvCommandsDataModule::actZevoWebsite, "actZevoWebsite", "Help", "Zevo &website...", "Zevo homepage", kNone, 25, false},

    {&TzvCommandsDataModule::actViewEncoder, "actViewEncoder", "View", "R&ipper/converter", "Encoder", kNone, -1, true},
    {&TzvCommandsDataModule::actViewTagEdit, "actViewTagEdit", "View", "&Edit tags", "Tageditor", kNone, -1, true},
    {&TzvCommandsDataModule::actViewCrossFader, "actViewCrossFader", "View", "&Crossfader", "Crossfader", kNone, -1, true},
    {&TzvCommandsDataModule::actViewEqualizer, "actViewEqualizer", "View", "&Equalizer", "Equalizer", kNone, -1, true},
    {&TzvCommandsDataModule::actViewCompressor, "actViewCompressor", "View", "Compressor", "Compressor", kNone, -1, true},
    {&TzvCommandsDataModule::actViewRandomSettings, "actViewRandomSettings", "Gadgets", "Options for &random ", "Random", kNone, -1, true},
    {&TzvCommandsDataModule::actViewPlayerControls, "actViewPlayerControls", "View", "Player controls", "Player controls", kNone, -1, true},
    {&TzvCommandsDataModule::actViewSettings, "actViewSettings", "Tools", "Setti&ngs", "Application settings", kNone, -1, false},
    {&TzvCommandsDataModule::actViewQuickFilter, "actViewQuickFilter", "Library", "Quick&filter", "Quickfilter", kNone, -1, true},
    {&TzvCommandsDataModule::actViewAlbumInfo, "actViewAlbumInfo", "Library", "Album &info", "Album information", kNone, -1, true},
    {&TzvCommandsDataModule::actFilter, "actFilter", "Filter", "F&ilter", "Filter text", kNone, -1, false},
    {&TzvCommandsDataModule::actClearNewStatus, "actClearNewStatus", "Grids", "Clear 'new' &status for selection", "Clear 'new' status", kNone, -1, false},
};

constexpr const char* kCategoryProperty = "zvCategory";
constexpr const char* kImageProperty = "zvImageIndex";

}  // namespace

TzvCommandsDataModule& TzvCommandsDataModule::Instance() {
    if (!gModule) gModule = new TzvCommandsDataModule;
    return *gModule;
}

TzvCommandsDataModule* TzvCommandsDataModule::Existing() { return gModule; }

void TzvCommandsDataModule::Free() {
    delete gModule;
    gModule = nullptr;
}

TzvCommandsDataModule::TzvCommandsDataModule() {
    setObjectName(QStringLiteral("zvCommandsDataModule"));
    for (const TzvCommandRow& row : kCommands) {
        auto* action = new QAction(QString::fromUtf8(row.Caption), this);
        action->setObjectName(QString::fromLatin1(row.Name));
        action->setToolTip(QString::fromUtf8(row.Hint));
        action->setStatusTip(QString::fromUtf8(row.Hint));
        if (row.Shortcut != kNone) {
            action->setShortcut(QKeySequence(row.Shortcut));
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        action->setCheckable(row.Checkable);
        action->setProperty(kCategoryProperty, QString::fromLatin1(row.Category));
        action->setProperty(kImageProperty, row.Image);
        this->*row.Member = action;
    }
    actVersion->setEnabled(false);
    actViewCompressor->setEnabled(false);
}

TzvCommandsDataModule::~TzvCommandsDataModule() = default;

QString TzvCommandsDataModule::Category(const QAction* action) {
    return action->property(kCategoryProperty).toString();
}

int TzvCommandsDataModule::ImageIndex(const QAction* action) {
    return action->property(kImageProperty).toInt();
}
