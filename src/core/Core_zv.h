#pragma once
// TzvCore: the start-up and shutdown coordinator of the main program. The program entry wires
// the parts that live above the core (windows, singletons of the other subsystems) in through
// TzvCoreHooks, so the core knows the order and nothing of the parts themselves.
//
// Thread: main.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

struct TzvCoreHooks {
    /// Starts the application log; the part that owns the log for the run (the public data
    /// module) does the rotation. Empty: the core rotates and opens the log itself.
    std::function<void()> OpenLog;
    /// Creates and shows the splash window.
    std::function<void()> ShowSplash;
    /// The long-lived singletons, created in this order.
    std::vector<std::function<void()>> CreateSingletons;
    /// Creates the main window without showing it.
    std::function<void()> CreateMainWindow;
    /// True once the library maintainer has loaded the stored lists (empty: at once).
    std::function<bool()> LibrariesLoaded;
    /// Shows the main window and tells the splash to close at its next tick.
    std::function<void()> ShowMainWindow;
    /// Frees the main window after the loop.
    std::function<void()> FreeMainWindow;
    /// Saves the modified lists and frees the public data module.
    std::function<void()> SaveAndFreeLibrary;
    /// Shutdown steps before ZM_SHUTDOWN goes out, in order.
    std::function<void()> StopPlayback;
    std::function<void()> ShutdownLibraryMaintainer;
    std::function<void()> ShutdownEngine;
};

class TzvCore {
public:
    static TzvCore& Instance();

    /// Takes the per-user single-instance lock (in $XDG_RUNTIME_DIR, else the data folder).
    /// False when another copy holds it. The lock is held until the process ends.
    static bool AcquireSingleInstance();

    /// "3.x.y.build".
    QString Version() const;

    /// The whole life of the program; returns the exit code.
    int Run(const TzvCoreHooks& hooks);

    /// Stops playback, shuts down the library maintainer and the engine, then sends ZM_SHUTDOWN
    /// to every receiver. Called once by the main window when it is asked to close; later calls
    /// do nothing.
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }

    /// Records the running version under "Version" and clears the settings that versions older
    /// than 3.0.0.0 left behind. Deletes a leftover update installer. Returns the previous version.
    static QString RecordVersion(const QString& version);

    /// Runs onEndSession on the main loop when the session ends (SIGTERM, SIGINT or SIGHUP), so
    /// the program closes as when its window is closed.
    static void InstallEndSessionHandler(std::function<void()> onEndSession);

    /// File name of a downloaded update installer, left in the temporary folder.
    static constexpr const char* kUpdateFileName = "_update.exe";

private:
    TzvCore() = default;
    TzvCoreHooks hooks_;
    bool shutDown_ = false;
};
