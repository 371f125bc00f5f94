#pragma once
// TzvMainFormSettings: what the main window remembers between runs (section "MainForm"): the
// normal window rectangle, whether it was maximised, the right panel's width, whether the ribbon
// shows its groups, and which main panel, right panel and gadget were shown.
//
// Not registered with the dispatcher: the main window saves it once, in its close sequence,
// after it has stored the layout (ZM_SHUTDOWN would otherwise save the old values first).
//
// Thread: main.

#include "core/Classes_zv.h"

class TzvMainFormSettings : public TZevoObject {
    Q_OBJECT
public:
    enum TzvMainPanelFormType { mpfNone, mpfDatabase, mpfCD, mpfRadio, mpfVis };
    Q_ENUM(TzvMainPanelFormType)
    enum TzvRightPanelFormType { rpfNone, rpfPlayer, rpfTagEditor };
    Q_ENUM(TzvRightPanelFormType)
    enum TzvSettingsFormType {
        sfNone,
        sfEqualizer,
        sfCrossFader,
        sfCompressor,
        sfRandomSettings,
        sfPlayerControls
    };
    Q_ENUM(TzvSettingsFormType)

private:
    Q_PROPERTY(int ActivePage MEMBER ActivePage)
    Q_PROPERTY(int Top MEMBER Top)
    Q_PROPERTY(int Left MEMBER Left)
    Q_PROPERTY(int Bottom MEMBER Bottom)
    Q_PROPERTY(int Right MEMBER Right)
    Q_PROPERTY(bool Maximized MEMBER Maximized)
    Q_PROPERTY(int SplitRightPanel MEMBER SplitRightPanel)
    Q_PROPERTY(bool ShowTabGroups MEMBER ShowTabGroups)
    Q_PROPERTY(TzvMainPanelFormType MainPanelForm MEMBER MainPanelForm)
    Q_PROPERTY(TzvRightPanelFormType RightPanelForm MEMBER RightPanelForm)
    Q_PROPERTY(TzvSettingsFormType SettingForm MEMBER SettingForm)

public:
    TzvMainFormSettings();

    int ActivePage = 0; // written as 0, never read
    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    bool Maximized = false;
    int SplitRightPanel = 275;
    bool ShowTabGroups = true;
    TzvMainPanelFormType MainPanelForm = mpfNone;
    TzvRightPanelFormType RightPanelForm = rpfNone;
    TzvSettingsFormType SettingForm = sfNone;
};
