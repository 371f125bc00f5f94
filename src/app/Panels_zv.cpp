#include "app/Panels_zv.h"

#include "ui/PanelRegistry_zv.h"
#include "ui/PlayerControlsFrm.h"
#include "ui/PlayerFrm.h"

void RegisterPanels() {
    // Each panel's unit adds its registration here.
    TzvPanelRegistry::Register(
        TzvPanelKind::Player, [](QWidget* host) { return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::PlayerControls, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvPlayerControlsForm>(host);
    });
}
