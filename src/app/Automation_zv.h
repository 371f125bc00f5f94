#pragma once
// StartAutomation: connects the automation interfaces to the commands and the main window
// (which live above them) and puts Zevo on the session bus.
//
// Thread: main.

#include <functional>

class QWidget;

/// Fills the automation hooks (Exit, Minimize, Restore through actExitZevo, actHideZevo and
/// actShowZevo; the window state from mainWindow, which may return nullptr before the window
/// exists) and starts the automation server. Call after the QApplication exists.
void StartAutomation(std::function<QWidget*()> mainWindow);
