/*
 * Holds the process's one hook table, built on first use.
 */
#include "automation/AutomationHooks_zv.h"

TzvAutomationHooks& AutomationHooks() {
    static TzvAutomationHooks hooks;
    return hooks;
}
