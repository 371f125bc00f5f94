#pragma once
// The message-box sink of the windowed program: QMessageBox, titled "Zevo", on top.
//
// Thread: main (calls from other threads are run on the main thread).

/// Installs the QMessageBox sink for the four message boxes.
void InstallGuiMessageSink();
