#include "app/Panels_zv.h"

#include "library/Organizer_zv.h"
#include "ui/BaseForm_zv.h"
#include "ui/Commands_zv.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/tags/OrganizeFrm.h"
#include "ui/tags/SearchProgressFrm.h"
#include "ui/tags/TagEditFrm.h"

#include <QAction>
#include <QApplication>

void RegisterPanels() {
    // Each panel's unit adds its registration here, for example:
    // TzvPanelRegistry::Register(TzvPanelKind::Player, [](QWidget* host) {
    //     return TzvBaseForm::CreateEmbedded<TzvPlayerForm>(host); });
    TzvPanelRegistry::Register(TzvPanelKind::TagEditor, [](QWidget* host) {
        return TzvBaseForm::CreateEmbedded<TzvTagEditForm>(host);
    });
    RegisterOrganizer();
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::Organizer, &TzvOrganizeForm::Execute);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::AddFolder, &AddFolder);
    TzvPanelRegistry::RegisterDialog(TzvDialogKind::AddFiles, &AddFiles);

    // The commands open these dialogs over the active window.
    TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();
    const std::pair<QAction*, TzvDialogKind> openers[] = {{commands.actOrganize, TzvDialogKind::Organizer},
                                                          {commands.actAddFolder, TzvDialogKind::AddFolder},
                                                          {commands.actAddFiles, TzvDialogKind::AddFiles}};
    for (const auto& [action, kind] : openers)
        QObject::connect(action, &QAction::triggered, action,
                         [kind] { TzvPanelRegistry::ShowDialog(kind, QApplication::activeWindow()); });
}
