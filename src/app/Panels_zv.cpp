#include "app/Panels_zv.h"

#include "ui/PanelRegistry_zv.h"

void RegisterPanels() {
    // Each panel's unit adds its registration here, for example:
    // TzvPanelRegistry::Register(TzvPanelKind::Player, [](QWidget* host) {
    //     return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
}
