#include "app/Panels_zv.h"

#include "ui/PanelRegistry_zv.h"
#include "ui/gadgets/CrossFaderFrm.h"
#include "ui/gadgets/EqualizerFrm.h"
#include "ui/gadgets/RandomSettingsFrm.h"
#include "ui/gadgets/SmartVolumeSettingsFrm.h"
#include "ui/gadgets/TagSettingsFrm.h"

void RegisterPanels() {
    // Each panel's unit adds its registration here, for example:
    // TzvPanelRegistry::Register(TzvPanelKind::Player, [](QWidget* host) {
    //     return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::Equalizer, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvEqualizerForm>(host);
    });
    TzvPanelRegistry::Register(TzvPanelKind::CrossFader, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvCrossFaderForm>(host);
    });
    TzvPanelRegistry::Register(TzvPanelKind::RandomSettings, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvRandomSettingsForm>(host);
    });
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::SmartVolumeSettings,
                                     &TzvSmartVolumeSettingsForm::Execute);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::TagSettings, &TzvTagSettingsForm::Execute);
}
