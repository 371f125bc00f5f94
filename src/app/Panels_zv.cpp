/*
 * Fills the panel registry with one factory per embedded panel kind and one runner per dialog
 * kind, then gives the commands module the list operations that its selection commands call. Most
 * panels are built by TzvBaseForm::CreateEmbedded inside the host the registry passes in. The
 * encoder panel is a separate window, and the dialogs run modally. The list operations forward the
 * grid to the public data module, except export, which first asks the user for a file name. main
 * calls RegisterPanels once, after WireProgram and before StartAutomation.
 */
#include "app/Panels_zv.h"

#include "cd/CDReader_zv.h"
#include "core/AppSettings_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "library/Organizer_zv.h"
#include "library/PublicDM.h"
#include "ui/BaseForm_zv.h"
#include "ui/Commands_zv.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/PlayerControlsFrm.h"
#include "ui/PlayerFrm.h"
#include "ui/cd/CDFrm.h"
#include "ui/encoder/EncoderFrm.h"
#include "ui/encoder/EncoderSettingsFrm.h"
#include "ui/gadgets/CrossFaderFrm.h"
#include "ui/gadgets/EqualizerFrm.h"
#include "ui/gadgets/RandomSettingsFrm.h"
#include "ui/gadgets/SmartVolumeSettingsFrm.h"
#include "ui/gadgets/TagSettingsFrm.h"
#include "ui/grids/DatabaseFrm.h"
#include "ui/grids/QueueFrm.h"
#include "ui/grids/RadioFrm.h"
#include "ui/tags/OrganizeFrm.h"
#include "ui/tags/SearchProgressFrm.h"
#include "ui/tags/TagEditFrm.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>

void RegisterPanels() {
    // Each panel's unit adds its registration here.
    TzvPanelRegistry::Register(TzvPanelKind::Player,
                               [](QWidget* host) { return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::PlayerControls, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvPlayerControlsForm>(host);
    });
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
        // The CD form gets the CD reader singleton as its source, passed in besides the host.
        return TzvBaseForm::CreateEmbedded<TzvCDForm>(host, TzvCDReader::Instance());
    });
    // A window of its own over host, created hidden; the main window shows and hides it.
    TzvPanelRegistry::Register(TzvPanelKind::Encoder, [](QWidget* host) {
        return TzvEncoderForm::CreateWindow(host, TzvEncoderQueue::Instance());
    });
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::EncoderSettings, [](QWidget* parent) {
        // The settings dialog is a temporary run with exec(), so it blocks in a local loop and is
        // destroyed at the end of this statement.
        TzvEncoderSettingsForm(TzvEncoder::Instance(), parent).exec();
    });
    TzvPanelRegistry::Register(TzvPanelKind::Equalizer, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvEqualizerForm>(host);
    });
    TzvPanelRegistry::Register(TzvPanelKind::CrossFader, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvCrossFaderForm>(host);
    });
    TzvPanelRegistry::Register(TzvPanelKind::RandomSettings, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvRandomSettingsForm>(host);
    });
    // Dialogs whose unit offers a static Execute entry are registered by its address instead of a
    // lambda.
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::SmartVolumeSettings,
                                     &TzvSmartVolumeSettingsForm::Execute);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::TagSettings, &TzvTagSettingsForm::Execute);
    TzvPanelRegistry::Register(TzvPanelKind::TagEditor, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvTagEditForm>(host);
    });
    RegisterOrganizer();
    // Their commands open them (the commands module connects that, once).
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::Organizer, &TzvOrganizeForm::Execute);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::AddFolder, &AddFolder);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::AddFiles, &AddFiles);

    // The selection commands of the active list run the data module's operations.
    TzvListOperations operations;
    // Each operation receives the grid whose selection the command acts on and hands it on
    // unchanged.
    operations.PlaySelection = [](IzvGridView* grid) { TzvPublicDataModule::Instance().PlaySelection(grid); };
    operations.EnqueueSelection = [](IzvGridView* grid) {
        TzvPublicDataModule::Instance().EnqueueSelection(grid);
    };
    operations.LocatePlayingTrack = [](IzvGridView* grid) {
        TzvPublicDataModule::Instance().LocatePlayingTrack(grid);
    };
    // OpenInExplorer is static, so it needs no data module instance.
    operations.OpenInExplorer = [](IzvGridView* grid) { TzvPublicDataModule::OpenInExplorer(grid); };
    operations.SelectionToEncoder = [](IzvGridView* grid) {
        TzvPublicDataModule::Instance().SelectionToEncoder(grid);
        QAction* view = TzvCommandsDataModule::Instance().actViewEncoder;
        // The encoder view is opened only when its action is visible and not yet checked;
        // triggering an already checked action would uncheck it and hide the view.
        if (view->isVisible() && !view->isChecked()) view->trigger();
    };
    operations.ExportM3U = [](IzvGridView* grid) {
        TzvAppSettings& settings = TzvAppSettings::Instance();
        // The dialog starts in the last export folder. A cancelled dialog returns an empty path,
        // which ends the operation with nothing written and the setting unchanged.
        const QString path = QFileDialog::getSaveFileName(
            TzvCommandsDataModule::Instance().MainWindow(), QStringLiteral("Export selection to M3U"),
            settings.LastExportPath, QStringLiteral("M3U play lists (*.m3u)"));
        if (path.isEmpty()) return;
        TzvPublicDataModule& data = TzvPublicDataModule::Instance();
        TzvPublicDataModule::ExportM3U(path, data.GetSelection(grid));
        // Only the folder is remembered, so the next export opens there and the user chooses a new
        // name.
        settings.LastExportPath = QFileInfo(path).absolutePath();
    };
    // The filled set is moved into the commands module, which keeps it for the selection commands
    // of the active list.
    TzvCommandsDataModule::SetListOperations(std::move(operations));
}
