#pragma once
// TzvAutomationHooks: what the automation interfaces need from the main window and the commands,
// which live above this folder. The program's wiring fills them at start; any hook may stay empty
// (tests, a program without a window), and the member that uses it then does nothing.
//
// Thread: main. Filled before the automation server starts, read on the main thread only.

#include <functional>

struct TzvAutomationHooks {
    /// Executes actExitZevo (closes the main window, which ends the program).
    std::function<void()> Exit;
    /// Executes actHideZevo (to the tray, or minimized when there is no tray).
    std::function<void()> Minimize;
    /// Executes actShowZevo.
    std::function<void()> Restore;
    /// True when the main window is minimized (iconic).
    std::function<bool()> IsMinimized;
    /// Brings the main window to the front (MPRIS Raise).
    std::function<void()> Raise;
};

/// The hooks of the process; the wiring assigns them at start.
TzvAutomationHooks& AutomationHooks();

/// Runs hook unless it is empty.
inline void RunHook(const std::function<void()>& hook) {
    if (hook) hook();
}
