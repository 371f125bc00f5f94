#include "app/Panels_zv.h"

#include "ui/PanelRegistry_zv.h"
#include "ui/grids/DatabaseFrm.h"
#include "ui/grids/QueueFrm.h"
#include "ui/grids/RadioFrm.h"

void RegisterPanels() {
    // Each panel's unit adds its registration here, for example:
    // TzvPanelRegistry::Register(TzvPanelKind::Player, [](QWidget* host) {
    //     return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::Database, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvDataBaseForm>(host);
    });
    TzvPanelRegistry::Register(TzvPanelKind::Radio,
                               [](QWidget* host) { return TzvBaseForm::CreateEmbedded<TzvRadioForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::Queue,
                               [](QWidget* host) { return TzvBaseForm::CreateEmbedded<TzvQueueForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::History, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvHistoryForm>(host);
    });
}
