#pragma once
// TzvDisplayCommands: the "&Graphical display" menu of the player panel and of the ribbon: display
// mode, spectrum mode, peaks, bars, colours, fall-off speeds, widths and spaces. Each choice
// stores its value in the player's display settings (section "Player"), announces the change
// (SettingsChanged) and saves the player's settings. The display-mode choices run the player
// panel's display switch when one is set (the panel fades between the displays), otherwise they
// store the mode directly. Enabled and checked states are refreshed whenever the menu opens.
//
// Thread: main.

#include "core/Types_zv.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <vector>

class QAction;
class QMenu;

class TzvDisplayCommands : public QObject {
    Q_OBJECT
public:
    /// The one set of display commands, created on first use.
    static TzvDisplayCommands& Instance();
    static TzvDisplayCommands* Existing();
    static void Free();

    /// The "&Graphical display" menu (owned here).
    QMenu* Menu() const { return menu_; }
    /// Runs a display switch to a slot (0 none, 1 spectrum, 2 VU); empty: store it directly.
    void SetDisplaySwitcher(std::function<void(int)> switcher) { switcher_ = std::move(switcher); }
    /// Recomputes enabled and checked states from the player's settings.
    void UpdateStates();
    /// The action of a group's choice, by the group's caption and the choice's value (tests).
    QAction* Choice(const QString& groupCaption, int value) const;
    /// A toggle ("Show &Peaks", "S&how bars") or submenu action, by caption.
    QAction* Command(const QString& caption) const;

    /// A player display setting by property name.
    static int Setting(const char* name);
    static void SetSetting(const char* name, const QVariant& value);

signals:
    /// A display setting changed: the displays take the settings again.
    void SettingsChanged();

private:
    TzvDisplayCommands();
    ~TzvDisplayCommands() override;

    struct TzvChoiceGroup {
        QMenu* menu;
        const char* setting;
        std::vector<QAction*> choices;
    };
    QMenu* AddGroup(const QString& caption, const char* setting, const std::vector<QString>& choices);
    QAction* AddToggle(const QString& caption, const char* setting);
    void Choose(const char* setting, int value);
    void Finish();

    QMenu* menu_;
    std::vector<TzvChoiceGroup> groups_;
    std::vector<QAction*> toggles_;
    std::function<void(int)> switcher_;
};
