/*
 * Builds the graphical-display menu once, as a lazily created singleton, and maps each entry to an
 * integer property of the player. AddGroup makes a submenu of exclusive checkable choices, each
 * holding its index as data, and AddToggle makes a single checkable entry. Both keep their actions
 * so that UpdateStates can recheck them from the player's properties. A click goes through Choose
 * or the toggle lambda to SetSetting, and Finish then announces the change, saves and refreshes.
 * The caption constants title the submenus and are also the keys that Command and Choice use to
 * find them again, so a caption must only be changed through them.
 */
#include "ui/DisplayCommands_zv.h"

#include "engine/Player_zv.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace zv;

namespace {
// Shared by Instance, Existing and Free; Existing never creates the object, so a caller can test
// for null instead.
TzvDisplayCommands* gInstance = nullptr;

constexpr const char* kDisplayMode = "&Display mode";
constexpr const char* kSpectrumMode = "&Spectrum analyzer mode";
constexpr const char* kShowPeaks = "Show &Peaks";
constexpr const char* kPeakHoldTime = "&Peakhold time";
constexpr const char* kPeakFallOff = "P&eak fall-off speed";
constexpr const char* kShowBars = "S&how bars";
constexpr const char* kBarColor = "&Bar color";
constexpr const char* kBarFallOff = "Bar &fall-off speed";
constexpr const char* kBarWidth = "Bar &width";
constexpr const char* kBarSpace = "Bar spa&ce";

// One list serves both fall-off groups; each choice's value is its index, from Fast as 0 to Slow
// as 4.
const std::vector<QString> kSpeeds = {"&Fast", "&Higher", "&Normal", "&Lower", "&Slow"};
} // namespace

TzvDisplayCommands& TzvDisplayCommands::Instance() {
    if (!gInstance) gInstance = new TzvDisplayCommands;
    return *gInstance;
}

TzvDisplayCommands* TzvDisplayCommands::Existing() {
    return gInstance;
}

void TzvDisplayCommands::Free() {
    delete gInstance;
    gInstance = nullptr;
}

TzvDisplayCommands::TzvDisplayCommands() : menu_(new QMenu(QStringLiteral("&Graphical display"))) {
    menu_->setObjectName(QStringLiteral("mnuGraphicalDisplay"));
    // The submenu captions double as lookup keys: Choice compares them with the submenu title, and
    // Command compares them with the menu action text, ampersands included.
    AddGroup(kDisplayMode, "GraphicDisplay", {"&None", "&Spectrum Analyzer", "&VU Meter"});
    Choice(kDisplayMode, gdNone)->setToolTip(QStringLiteral("Hide the graphical analyzer"));
    menu_->addSeparator();
    AddGroup(kSpectrumMode, "SpectrumMode", {"&Default", "&Fireworks", "&Ceiling", "&Kitt", "D&ynaColor"});
    menu_->addSeparator();
    AddToggle(kShowPeaks, "PeakHold");
    AddGroup(kPeakHoldTime, "PeakHoldTime", {"&Short", "S&horter", "&Normal", "&Longer", "L&ong"});
    AddGroup(kPeakFallOff, "PeakFallOff", kSpeeds);
    menu_->addSeparator();
    AddToggle(kShowBars, "ShowBars");
    AddGroup(kBarColor, "BarColor",
             {"&Default", "&Blueish", "&Reddish", "&Greenish", "B&lue", "R&ed", "Gree&n"});
    AddGroup(kBarFallOff, "LevelFallOff", kSpeeds);
    AddGroup(kBarWidth, "BarWidth", {"&One", "&Two", "T&hree"});
    AddGroup(kBarSpace, "BarSpace", {"&None", "&One"});
    menu_->setToolTipsVisible(true);
    // Rechecking on every open keeps the menu in step with player properties changed outside this
    // menu.
    connect(menu_, &QMenu::aboutToShow, this, &TzvDisplayCommands::UpdateStates);
    UpdateStates();
}

TzvDisplayCommands::~TzvDisplayCommands() {
    delete menu_;
}

QMenu* TzvDisplayCommands::AddGroup(const QString& caption, const char* setting,
                                    const std::vector<QString>& choices) {
    QMenu* sub = menu_->addMenu(caption);
    auto* exclusive = new QActionGroup(sub);
    TzvChoiceGroup group{sub, setting, {}};
    // The loop index becomes the stored value, so choices must be listed in the order of the
    // property's enumeration; for example, the third display-mode entry stores 2.
    for (int value = 0; value < int(choices.size()); ++value) {
        QAction* action = sub->addAction(choices[value]);
        action->setCheckable(true);
        action->setData(value);
        exclusive->addAction(action);
        // The setting is a string literal held by pointer, so the lambda can keep it for the
        // action's lifetime without copying.
        connect(action, &QAction::triggered, this, [this, setting, value] { Choose(setting, value); });
        group.choices.push_back(action);
    }
    groups_.push_back(group);
    return sub;
}

QAction* TzvDisplayCommands::AddToggle(const QString& caption, const char* setting) {
    QAction* action = menu_->addAction(caption);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, setting] {
        // Flips the stored flag: a stored 0 becomes true and anything else becomes false, whatever
        // the action's own checked state is.
        SetSetting(setting, Setting(setting) == 0);
        Finish();
    });
    toggles_.push_back(action);
    return action;
}

int TzvDisplayCommands::Setting(const char* name) {
    return TzvPlayer::Instance().property(name).toInt();
}

void TzvDisplayCommands::SetSetting(const char* name, const QVariant& value) {
    TzvPlayer& player = TzvPlayer::Instance();
    // The properties are enumerations: convert to the property's own type.
    QVariant typed = value;
    // The int variant is converted to the metatype of the property's current value, so the
    // enumeration property gets a value of its own type.
    typed.convert(player.property(name).metaType());
    player.setProperty(name, typed);
}

void TzvDisplayCommands::Choose(const char* setting, int value) {
    // Display-mode changes skip Finish: there is no SettingsChanged and no save on this path, only
    // a recheck of the menu states.
    if (qstrcmp(setting, "GraphicDisplay") == 0) {
        if (switcher_) {
            switcher_(value);
        } else {
            SetSetting(setting, value);
        }
        UpdateStates();
        return;
    }
    SetSetting(setting, value);
    // Spectrum modes other than the default know only the first four bar colours.
    if (qstrcmp(setting, "SpectrumMode") == 0 && value != smDefault && Setting("BarColor") > bcGreenish)
        SetSetting("BarColor", int(bcDefault));
    Finish();
}

void TzvDisplayCommands::Finish() {
    // Listeners reread the settings first, then the settings are saved, then the menu rechecks.
    emit SettingsChanged();
    TzvPlayer::Instance().SaveSettings();
    UpdateStates();
}

QAction* TzvDisplayCommands::Choice(const QString& groupCaption, int value) const {
    // Returns null for an unknown caption or for a value outside the group's choices.
    for (const TzvChoiceGroup& group : groups_)
        if (group.menu->title() == groupCaption && value >= 0 && value < int(group.choices.size()))
            return group.choices[value];
    return nullptr;
}

QAction* TzvDisplayCommands::Command(const QString& caption) const {
    // Searches only the top-level actions, where a submenu appears as its menu action carrying the
    // submenu title.
    for (QAction* action : menu_->actions())
        if (action->text() == caption) return action;
    return nullptr;
}

void TzvDisplayCommands::UpdateStates() {
    const int display = Setting("GraphicDisplay");
    const int mode = Setting("SpectrumMode");
    const bool showBars = Setting("ShowBars") != 0;
    const bool peakHold = Setting("PeakHold") != 0;
    const bool spectrum = display == gdSpectrum;

    for (const TzvChoiceGroup& group : groups_) {
        // The choice whose data equals the stored value is checked; a stored value outside the
        // list leaves no choice checked.
        const int current = Setting(group.setting);
        for (QAction* choice : group.choices)
            choice->setChecked(choice->data().toInt() == current);
    }
    const bool barsEnabled = spectrum;
    // Peaks apply to the VU meter and to every spectrum mode except Kitt; bars apply only to the
    // spectrum analyser. For example, the VU meter with peaks on leaves Show bars disabled but
    // Peakhold time enabled.
    const bool peaksEnabled = (spectrum && mode != smKitt) || display == gdVUMeter;
    Command(kSpectrumMode)->setEnabled(spectrum);
    Command(kShowBars)->setEnabled(barsEnabled);
    Command(kShowBars)->setChecked(showBars);
    Command(kBarColor)->setEnabled(barsEnabled && showBars);
    for (int color = bcBlue; color <= bcGreen; ++color)
        Choice(kBarColor, color)->setEnabled(mode == smDefault);
    // Width and spacing are enabled in spectrum mode whenever bars or peaks are on.
    Command(kBarWidth)->setEnabled(spectrum && (showBars || peakHold));
    Command(kBarSpace)->setEnabled(spectrum && (showBars || peakHold));
    Command(kBarFallOff)->setEnabled((spectrum || display == gdVUMeter) && showBars);
    Command(kShowPeaks)->setEnabled(peaksEnabled);
    Command(kShowPeaks)->setChecked(peakHold);
    Command(kPeakHoldTime)->setEnabled(peaksEnabled && peakHold);
    Command(kPeakFallOff)->setEnabled(peaksEnabled && peakHold);
}
