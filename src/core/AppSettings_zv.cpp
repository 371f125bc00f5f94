#include "core/AppSettings_zv.h"

#include "core/Singletons_zv.h"
#include "core/Util_zv.h"

#include <QDir>

TzvAppSettings::TzvAppSettings() {
    SetSection(QStringLiteral("Application"));
    SetStoresSettings(true);
    // The earlier platform started browsing at "C:\"; here the user's home folder is the
    // natural start, and exports go below the data folder, which the user can write.
    LastSearchPath = QDir::homePath() + u'/';
    LastOpenPath = QDir::homePath() + u'/';
    LastExportPath = DataFolder() + QStringLiteral("export/");
}

TzvAppSettings& TzvAppSettings::Instance() { return TzvSingleton<TzvAppSettings>::Instance(); }

void TzvAppSettings::SetShellFilesMenu(bool value) {
    if (value == ShellFilesMenu_) return;
    ShellFilesMenu_ = value;
    if (!IsConstructing()) emit ShellFilesMenuApplied(value);
}

void TzvAppSettings::SetShellFileTypes(zv::TzvFileTypes value) {
    if (value == ShellFileTypes_) return;
    ShellFileTypes_ = value;
    if (!IsConstructing()) emit ShellFileTypesApplied(value);
}
