#pragma once
// The button row of the program's settings dialogs: "OK" applies and closes, "Apply" applies,
// "Cancel" closes without applying, "Defaults" fills the controls with the defaults.
//
// Thread: main.

#include <functional>

class QDialog;
class QDialogButtonBox;

/// Creates the row as a child of dialog; apply copies the controls into their objects,
/// defaults fills the controls.
QDialogButtonBox* CreateSettingsButtons(QDialog* dialog, std::function<void()> apply,
                                        std::function<void()> defaults);
