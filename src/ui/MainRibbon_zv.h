#pragma once
// The main window's ribbon content: application menu, quick-access bar, the tabs "Start",
// "Lists", "Tools" and "Help" with their groups, the screen tips, and the filter box. Every
// button binds to a command of TzvCommandsDataModule.
//
// Thread: main.

class QLineEdit;
class TzvRibbon;
class TzvRibbonButton;
class TzvRibbonGroup;

struct TzvMainRibbon {
    QLineEdit* Filter = nullptr;
    TzvRibbonGroup* ActiveList = nullptr;
    /// Caption buttons of "Volume", "Tags" and "Rip/convert".
    TzvRibbonButton* SmartVolumeSettings = nullptr;
    TzvRibbonButton* TagSettings = nullptr;
    TzvRibbonButton* EncoderSettings = nullptr;
};

/// Fills ribbon; the parts the window connects itself are returned.
TzvMainRibbon BuildMainRibbon(TzvRibbon* ribbon);
