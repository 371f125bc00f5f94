/*
 * Points the automation hooks at the program's command actions and main window, then starts the
 * automation server. The window comes from a callback, so each hook looks it up when it runs.
 */
#include "app/Automation_zv.h"

#include "automation/AutomationHooks_zv.h"
#include "automation/AutomationServer_zv.h"
#include "ui/Commands_zv.h"

#include <QAction>
#include <QWidget>

namespace {
// Reads the member when the hook runs, not when it is built, and skips a null action.
std::function<void()> Trigger(QAction* TzvCommandsDataModule::*command) {
    return [command] {
        if (QAction* action = TzvCommandsDataModule::Instance().*command) action->trigger();
    };
}
} // namespace

void StartAutomation(std::function<QWidget*()> mainWindow) {
    TzvAutomationHooks& hooks = AutomationHooks();
    hooks.Exit = Trigger(&TzvCommandsDataModule::actExitZevo);
    hooks.Minimize = Trigger(&TzvCommandsDataModule::actHideZevo);
    hooks.Restore = Trigger(&TzvCommandsDataModule::actShowZevo);
    // A missing window counts as not minimized, and Raise then does nothing.
    hooks.IsMinimized = [mainWindow] {
        const QWidget* window = mainWindow();
        return window && window->isMinimized();
    };
    hooks.Raise = [mainWindow] {
        if (QWidget* window = mainWindow()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    };
    TzvAutomationServer::Start();
}
