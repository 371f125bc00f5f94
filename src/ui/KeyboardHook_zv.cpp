/*
 * Holds the install and uninstall callbacks and tracks whether the hook is installed.
 */
#include "ui/KeyboardHook_zv.h"

#include <utility>

namespace {

std::function<bool()> gInstall;
std::function<void()> gUninstall;
bool gInstalled = false;

} // namespace

void SetKeyboardHook(std::function<bool()> install, std::function<void()> uninstall) {
    gInstall = std::move(install);
    gUninstall = std::move(uninstall);
}

bool InstallKeyboardHook() {
    // A missing install callback counts as success.
    gInstalled = !gInstall || gInstall();
    return gInstalled;
}

void UnInstallKeyboardHook() {
    if (gInstalled && gUninstall) gUninstall();
    gInstalled = false;
}
