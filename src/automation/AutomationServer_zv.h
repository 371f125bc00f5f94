#pragma once
// TzvAutomationServer: Zevo's presence on the session bus. Start registers the object
// /org/zevo/Zevo (TzvApplication) and takes the name org.zevo.Zevo; when the program shuts down
// the object emits BeforeShutdown, then the name is released and the object unregistered.
// Other interfaces (MPRIS) register their own names on the same connection,
// QDBusConnection::sessionBus().
//
// Thread: main.

#include <QString>

class TzvApplication;

class TzvAutomationServer {
public:
    static constexpr const char* kService = "org.zevo.Zevo";
    static constexpr const char* kPath = "/org/zevo/Zevo";
    static constexpr const char* kInterface = "org.zevo.Zevo.Application";

    /// Creates the automation object and registers it with the name. False (with a log line)
    /// when there is no session bus or the name belongs to another process; Zevo then runs
    /// without automation. Call once, after the QCoreApplication exists.
    static bool Start();
    /// Releases the name and unregisters the object; nothing when not started. Runs by itself
    /// after BeforeShutdown.
    static void Stop();
    /// The object while started, else nullptr.
    static TzvApplication* Application();
};
