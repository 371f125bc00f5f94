#pragma once
// TzvAutomationHooks: what the automation interfaces need from the main window and the commands,
// which live above this folder. The program's wiring fills them at start; any hook may stay empty
// (tests, a program without a window), and the member that uses it then does nothing.
//
// Thread: main. Filled before the automation server starts, read on the main thread only.

#include <functional>

struct TzvAutomationHooks {
    std::function<void()> Minimize;
    std::function<void()> Restore;
    std::function<void()> RestoreMinimize;
    /// The window state: 0 normal, 1 minimized, 2 maximized.
    std::function<int()> WindowState;
    std::function<void()> Exit;
    std::function<void()> Hide;
    std::function<void()> Show;
};

/// The hooks of the process; the wiring assigns them at start.
TzvAutomationHooks& AutomationHooks();
