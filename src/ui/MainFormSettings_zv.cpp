/*
 * Sets up the main window's stored settings under section MainForm.
 */
#include "ui/MainFormSettings_zv.h"

TzvMainFormSettings::TzvMainFormSettings() : TZevoObject(true) {
    SetSection(QStringLiteral("MainForm"));
    SetStoresSettings(true);
}
