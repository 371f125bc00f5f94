/*
 * Builds the main window's ribbon from the command actions and pairs each button with a screen
 * tip, a title and description defined once as a constant in the anonymous namespace.
 * BuildMainRibbon takes every action from the TzvCommandsDataModule instance and places it in the
 * application menu, the quick access bar, or groups on the Start, Lists, Tools and Help tabs, so
 * one action can appear in several places. It also creates the filter line edit and returns it in
 * a TzvMainRibbon, together with the Active list group and three caption buttons, for the caller
 * to wire up. The function connects no signals itself, and it ends by making tab index 0 active.
 */
#include "ui/MainRibbon_zv.h"

#include "ui/Commands_zv.h"
#include "ui/ribbon/Ribbon_zv.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

using Tip = TzvScreenTip;

// The tips are namespace-scope constants so that one tip can serve both a quick-access entry and a
// group button; kAddFolder, kAddFiles, kTagEdit, kEncoder and kSettings are each passed twice
// below.
const Tip kAddFolder{QStringLiteral("Add Folder"),
                     QStringLiteral("Select a folder (including it's subfolders) to search for music files. "
                                    "Any new files will be imported into the music library.")};
const Tip kAddFiles{QStringLiteral("Add Files"),
                    QStringLiteral("Select one or more music files to add to the music library.")};
// kFilter is never handed to the ribbon as a screen tip; its title and description are formatted
// into the filter box's tooltip instead.
const Tip kFilter{
    QStringLiteral("Filter"),
    QStringLiteral("Only show records that contain the filtertext anywhere in any field. The filter is "
                   "case-insensitive. Press F3 to enter the filter, press Esc to clear the filter.")};
// The transport tips are referenced by address in the player loop, which is sound only because
// namespace-scope constants outlive the function.
const Tip kBack{QStringLiteral("Previous"),
                QStringLiteral("Go back one track in the history until the history is empty.")};
const Tip kPlay{
    QStringLiteral("Play"),
    QStringLiteral(
        "Start playback. Restart current track if it's already playing. Unpause if playback is paused.")};
const Tip kPause{QStringLiteral("Pause"), QStringLiteral("Pause or unpause playback.")};
const Tip kStop{
    QStringLiteral("Stop"),
    QStringLiteral("Stop playback. The current track remains loaded. To unload a track use reset.")};
const Tip kNext{QStringLiteral("Next"),
                QStringLiteral("Select the next track. Which track is choosen depends on current filtering, "
                               "repeat and random settings.")};
const Tip kReset{QStringLiteral("Reset"),
                 QStringLiteral("Unload the current track from the player, releasing it for modifications by "
                                "the tageditor or other programs.")};
const Tip kRepeatSong{QStringLiteral("Repeat One"), QStringLiteral("Repeat the current track.")};
const Tip kRepeatAll{QStringLiteral("Repeat All"),
                     QStringLiteral("Repeat the current list. The current list is among other things "
                                    "determined by the random settings.")};
const Tip kMute{QStringLiteral("Mute"), QStringLiteral("Mute or unmute the sound output.")};
const Tip kSmartVolume{
    QStringLiteral("Smart volume"),
    QStringLiteral("Turn smart volume on or off. Smart volume is a technology to make different tracks sound "
                   "equally loud without limiting the dynamics of the music.")};
// This tip and kTagSettings and kRipSettings go to caption buttons, whose returned pointers are
// stored in the result rather than bound to an action here.
const Tip kSmartVolumeSettings{QStringLiteral("Smart volume settings"),
                               QStringLiteral("Show the smart volume settings dialog.")};
const Tip kEqualizer{
    QStringLiteral("Equalizer"),
    QStringLiteral(
        "Show or hide the graphical equalizer. Right click on the equalizer to select a predefined preset.")};
const Tip kCrossFader{
    QStringLiteral("CrossFader"),
    QStringLiteral("Show or hide the crossfader. Use the crossfader for gapless playback. Use the smart mode "
                   "to automatically monitor the output signal. When the ouputlevel is below the treshold "
                   "for a while, the next track is started .")};
const Tip kRandom{
    QStringLiteral("Random play"),
    QStringLiteral("Set various options for random playing. You can choose between classic random or rated "
                   "random. The latter plays only files with selected ratings.")};
const Tip kPlayerControls{
    QStringLiteral("Advanced controls"),
    QStringLiteral("With the advanced player controls you can set various options like music library play, "
                   "introscan, playback speed and playback direction.")};
const Tip kQuickFilter{QStringLiteral("Quickfilter"),
                       QStringLiteral("Show or hide the quickfilters for the music library")};
const Tip kAlbumInfo{
    QStringLiteral("Album information"),
    QStringLiteral("Show or hide album information below the music library. Rightclick on the album "
                   "information panel for more options. The informationpanel is resizable.")};
const Tip kLocate{QStringLiteral("Locate playing track"),
                  QStringLiteral("Locate and focus the playing track in the activated list.")};
const Tip kExplorer{QStringLiteral("Show in file manager"),
                    QStringLiteral("Show the selected file in the file manager.")};
const Tip kPlaySelection{QStringLiteral("Play selection"),
                         QStringLiteral("Play the selected track(s). If more than one track are selected, "
                                        "the first track is played whilst the rest is queued.")};
const Tip kEnqueue{QStringLiteral("Enqueue selection"),
                   QStringLiteral("Copy all selected tracks to the queue.")};
const Tip kRipSelection{
    QStringLiteral("Rip/convert selection"),
    QStringLiteral("Copy all selected tracks to the ripper/converter (a.k.a. encoder). After copying the "
                   "selected files, the ripper/converter will be shown automatically. With the "
                   "ripper/converter you can convert any supported format to .mp3 files.")};
const Tip kRipSettings{QStringLiteral("Ripper/converter settings"),
                       QStringLiteral("Show the ripper/converter (a.k.a. encoder) settings dialog.")};
const Tip kM3U{
    QStringLiteral("Selection to m3u"),
    QStringLiteral("Create a m3u file for the selected tracks. M3U files can be used as playlist for several "
                   "applications such as Nero Burning Rom, WinAmp, Media Player etc.")};
const Tip kClearNew{QStringLiteral("Clear new status"),
                    QStringLiteral("Clear the 'new' flag for all selected tracks. This flag prevents files "
                                   "from inadvertently being organized before you have corrected the tags. "
                                   "The flag will be cleared automatically after editing the tags.")};
const Tip kOnline{
    QStringLiteral("Online information"),
    QStringLiteral("Show the online info dialog which allows you to search for album/artist info on the "
                   "internet for the selected tracks. The information can be stored in the embedded tags.")};
const Tip kTagEdit{QStringLiteral("Tageditor"), QStringLiteral("Show or hide the tageditor")};
const Tip kTagSettings{QStringLiteral("Tageditor settings"),
                       QStringLiteral("Show the tageditor settings dialog. With the tagsettings you can "
                                      "change the way tags are capitalized. You can also specify word "
                                      "replacements which can help to replace common mistakes etc.")};
const Tip kSaveTags{
    QStringLiteral("Save tags"),
    QStringLiteral("Save all changed track information to the embedded tags. Any files that are in use by "
                   "either the player or an external program, will be skipped. The changes remain in the "
                   "database and will be saved to the tags when the file is no longer in use.")};
const Tip kRefreshTags{
    QStringLiteral("Refresh tags"),
    QStringLiteral(
        "Read all tags for any changed file again. This is especially usefull if you use an external program "
        "to edit the embedded tags.. This task can be automated  via settings -> tabsheet library.")};
const Tip kCheckFiles{
    QStringLiteral("Check for missing files"),
    QStringLiteral("Scan the lists for tracks that can't be found on their listed location and mark those "
                   "files as missing. This task can be automated  via settings -> tabsheet library.")};
const Tip kRemoveMissing{QStringLiteral("Remove missing files"),
                         QStringLiteral("Remove all tracks that are marked as missing from the lists. This "
                                        "task can be automated  via settings -> tabsheet library.")};
const Tip kOrganize{QStringLiteral("Organize files"), QStringLiteral("Show the organize files dialog")};
const Tip kEncoder{QStringLiteral("Ripper/converter"),
                   QStringLiteral("Show or hide the ripper/converter (a.k.a.encoder)")};
// kHelp is set on the ribbon's help button directly, since that button takes no action from the
// commands module.
const Tip kHelp{QStringLiteral("Help"), QStringLiteral("Get support")};
const Tip kSettings{QStringLiteral("Settings"), QStringLiteral("Show the application settings dialog.")};

} // namespace

// Fills the given ribbon in a fixed order: application menu, quick access bar, then each tab's
// groups from left to right. It returns the widgets the caller must connect or keep: the filter
// box, the Active list group and the smart volume, tag and ripper/converter settings caption
// buttons.
TzvMainRibbon BuildMainRibbon(TzvRibbon* ribbon) {
    // Every menu entry, quick-access entry and group button below uses an action from this one
    // module.
    TzvCommandsDataModule& c = TzvCommandsDataModule::Instance();
    TzvMainRibbon parts;

    // Of the four actions in the application menu, only actExitZevo appears nowhere else; add
    // folder, add files and settings are also on the quick access bar and in a group.
    QMenu* menu = ribbon->ApplicationMenu();
    menu->addAction(c.actAddFolder);
    menu->addAction(c.actAddFiles);
    menu->addSeparator();
    menu->addAction(c.actViewSettings);
    menu->addAction(c.actExitZevo);

    ribbon->AddQuickAccess(c.actAddFolder, kAddFolder);
    ribbon->AddQuickAccess(c.actAddFiles, kAddFiles);
    ribbon->AddQuickAccess(c.actViewTagEdit, kTagEdit);
    ribbon->AddQuickAccess(c.actViewEncoder, kEncoder);
    ribbon->AddQuickAccess(c.actViewSettings, kSettings);
    ribbon->HelpButton()->SetScreenTip(kHelp);

    // Every group on the Start tab is added with this one caption string; Lists, Tools and Help
    // follow the same pattern below.
    const QString start = QStringLiteral("Start");
    TzvRibbonGroup* g = ribbon->AddGroup(start, QStringLiteral("Add music"));
    g->AddLarge(c.actAddFolder, kAddFolder);
    g->AddLarge(c.actAddFiles, kAddFiles);

    g = ribbon->AddGroup(start, QStringLiteral("Filter"));
    // The box is created without a parent and handed to the group by AddWidget below; the pointer
    // also goes back to the caller in parts.Filter.
    parts.Filter = new QLineEdit;
    parts.Filter->setObjectName(QStringLiteral("zvFilterBox"));
    parts.Filter->setPlaceholderText(QStringLiteral("Filter text"));
    parts.Filter->setAccessibleName(QStringLiteral("Filter"));
    parts.Filter->setClearButtonEnabled(true);
    // The minimum width is sixteen average characters of the box's own font; with an average
    // character width of 7 pixels that is 112 pixels.
    parts.Filter->setMinimumWidth(parts.Filter->fontMetrics().averageCharWidth() * 16);
    // Gives a bold title line followed by the description as a paragraph, so the box's tooltip
    // reads like the screen tips of the buttons around it.
    parts.Filter->setToolTip(
        QStringLiteral("<qt><b>%1</b><p>%2</p></qt>").arg(kFilter.Title, kFilter.Description));
    g->AddWidget(parts.Filter);

    g = ribbon->AddGroup(start, QStringLiteral("Player"));
    // The transport buttons show their images only, as a player's buttons do, so the group
    // keeps its width on a narrow window; their screen tips name them.
    for (auto [action, tip] : {std::pair{c.actBack, &kBack},
                               {c.actPlay, &kPlay},
                               {c.actPause, &kPause},
                               {c.actStop, &kStop},
                               {c.actNext, &kNext}}) {
        // Icon-only style is set only when the action has an icon; on an action without one, that
        // style would leave a button with neither image nor text.
        TzvRibbonButton* button = g->AddSmall(action, *tip);
        if (!action->icon().isNull()) button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Repeat and reset come after the separator with their normal style, so they keep their text
    // labels.
    g->AddSeparator();
    g->AddSmall(c.actRepeatSong, kRepeatSong);
    g->AddSmall(c.actRepeatAll, kRepeatAll);
    g->AddSmall(c.actReset, kReset);

    g = ribbon->AddGroup(start, QStringLiteral("Volume"));
    g->AddSmall(c.actMute, kMute);
    g->AddSmall(c.actSmartVolume, kSmartVolume);
    parts.SmartVolumeSettings =
        g->AddCaptionButton(QStringLiteral("Smart volume settings"), kSmartVolumeSettings);

    g = ribbon->AddGroup(start, QStringLiteral("Gadgets"));
    g->AddSmall(c.actViewEqualizer, kEqualizer);
    // The compressor action has no screen tip, unlike its neighbours; the same is true of the
    // update check, website, support, mail and version actions in the Help group.
    g->AddSmall(c.actViewCompressor);
    g->AddSmall(c.actViewCrossFader, kCrossFader);
    g->AddSeparator();
    g->AddSmall(c.actViewRandomSettings, kRandom);
    g->AddSmall(c.actViewPlayerControls, kPlayerControls);

    const QString lists = QStringLiteral("Lists");
    g = ribbon->AddGroup(lists, QStringLiteral("Music library"));
    g->AddLarge(c.actViewQuickFilter, kQuickFilter);
    g->AddLarge(c.actViewAlbumInfo, kAlbumInfo);

    g = ribbon->AddGroup(lists, QStringLiteral("Active list"));
    // The group pointer is returned in parts.ActiveList so the caller can reach the selection
    // commands added to it below.
    parts.ActiveList = g;
    g->AddSmall(c.actLocatePlayingTrack, kLocate);
    g->AddSmall(c.actOpenInExplorer, kExplorer);
    g->AddSeparator();
    g->AddSmall(c.actPlayFocusedTrack, kPlaySelection);
    g->AddSmall(c.actSelectionToQueue, kEnqueue);
    // The rip tip says the ripper/converter is shown after copying; that happens in the action's
    // handler, not in this function.
    g->AddSmall(c.actSelectionToEncoder, kRipSelection);
    g->AddSeparator();
    g->AddSmall(c.actSelectionToM3U, kM3U);
    g->AddSmall(c.actClearNewStatus, kClearNew);
    g->AddSmall(c.actOnlineInfo, kOnline);

    const QString tools = QStringLiteral("Tools");
    g = ribbon->AddGroup(tools, QStringLiteral("Tags"));
    g->AddLarge(c.actViewTagEdit, kTagEdit);
    g->AddSeparator();
    g->AddSmall(c.actSaveTags, kSaveTags);
    g->AddSmall(c.actRefreshTags, kRefreshTags);
    // Like the other caption buttons, this one gets a title and tip but no action; the caller must
    // connect it through parts.TagSettings.
    parts.TagSettings = g->AddCaptionButton(QStringLiteral("Tag settings"), kTagSettings);

    g = ribbon->AddGroup(tools, QStringLiteral("Maintenance"));
    g->AddSmall(c.actCheckFiles, kCheckFiles);
    g->AddSmall(c.actRemoveMissingFiles, kRemoveMissing);
    g->AddSmall(c.actOrganize, kOrganize);

    g = ribbon->AddGroup(tools, QStringLiteral("Rip/convert"));
    g->AddLarge(c.actViewEncoder, kEncoder);
    // The encoder action appears twice, on the quick access bar and here as a large button, both
    // with kEncoder.
    parts.EncoderSettings = g->AddCaptionButton(QStringLiteral("Ripper/converter settings"), kRipSettings);

    g = ribbon->AddGroup(tools, QStringLiteral("Settings"));
    g->AddLarge(c.actViewSettings, kSettings);

    const QString help = QStringLiteral("Help");
    g = ribbon->AddGroup(help, QStringLiteral("Help"));
    // The Help tab mixes large buttons for the update check and the version with small ones for
    // the website, support and mail between separators.
    g->AddLarge(c.actCheckForUpdate);
    g->AddSeparator();
    g->AddSmall(c.actZevoWebsite);
    g->AddSmall(c.actZevoSupport);
    g->AddSmall(c.actSendMail);
    g->AddSeparator();
    g->AddLarge(c.actVersion);

    // Index 0 is made active only after every group exists, so the ribbon starts on its first tab.
    ribbon->SetActiveTab(0);
    // Any member of the result not assigned above keeps the value it had when parts was
    // constructed.
    return parts;
}
