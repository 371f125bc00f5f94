#pragma once
// The launcher's two ways to reach Zevo's automation object org.zevo.Zevo on the session bus:
// find the running player, or start it (D-Bus activation, else the Zevo program started
// directly) and wait for its name. Every failure is silent: a false result.
//
// Thread: main (the launcher has no other).

#include <QString>

namespace launcher {

/// True when a process owns org.zevo.Zevo.
bool PlayerRunning();
/// Starts Zevo: asks the bus to activate org.zevo.Zevo; when it cannot, starts the program
/// Zevo (next to the launcher, else on PATH) and waits up to timeoutMs for the name.
bool StartPlayer(int timeoutMs = 10000);
/// Calls PlayFileList(fileList) on the running player; true on a successful reply.
bool PlayFileList(const QString& fileList);

} // namespace launcher
