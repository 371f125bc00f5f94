#include "app/Panels_zv.h"

#include "cd/CDReader_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/cd/CDFrm.h"
#include "ui/encoder/EncoderFrm.h"
#include "ui/encoder/EncoderSettingsFrm.h"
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
    TzvPanelRegistry::Register(TzvPanelKind::CD, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvCDForm>(host, TzvCDReader::Instance());
    });
    // A window of its own over host, created hidden; the main window shows and hides it.
    TzvPanelRegistry::Register(TzvPanelKind::Encoder, [](QWidget* host) {
        return TzvEncoderForm::CreateWindow(host, TzvEncoderQueue::Instance());
    });
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::EncoderSettings, [](QWidget* parent) {
        TzvEncoderSettingsForm(TzvEncoder::Instance(), parent).exec();
    });
}
