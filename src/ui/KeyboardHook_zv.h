#pragma once
// The global keyboard hook of the main window. On Linux media keys reach Zevo through MPRIS,
// which the desktop routes; the program's wiring fills this hook point with switching that
// route on and off. The main window installs it when the KeyboardHook setting is on and
// uninstalls it when it is destroyed.
//
// Thread: main.

#include <functional>

/// Sets what installing and uninstalling do. Empty functions: installing succeeds and does
/// nothing (no media-key route in this build).
void SetKeyboardHook(std::function<bool()> install, std::function<void()> uninstall);
/// True on success.
bool InstallKeyboardHook();
void UnInstallKeyboardHook();
