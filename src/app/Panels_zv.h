#pragma once
// RegisterPanels: tells the panel registry which embedded windows the main program offers, and
// connects the commands whose effect lives in a panel's unit. One line per panel kind.

void RegisterPanels();
