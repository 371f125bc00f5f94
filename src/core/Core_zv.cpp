#include "core/Core_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: wake the main loop.
    [[maybe_unused]] const auto written = ::write(gSignalPipe[0], &byte, 1);
}

void RunHook(const std::function<void()>& hook) {
    if (hook) hook();
}
} // namespace

TzvCore& TzvCore::Instance() {
    static TzvCore core;
    return core;
}

bool TzvCore::AcquireSingleInstance() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) folder = DataFolder();
    if (!folder.endsWith(u'/')) folder += u'/';
    static std::unique_ptr<QLockFile> lock;
    lock = std::make_unique<QLockFile>(folder + QStringLiteral("Zevo.lock"));
    // A lock left by a process that died is detected as stale by its process id.
    lock->setStaleLockTime(0);
    return lock->tryLock(0);
}

QString TzvCore::Version() const { return ProgramVersion(); }

QString TzvCore::RecordVersion(const QString& version) {
    QFile::remove(TempFolder() + QLatin1String(kUpdateFileName));
    auto s = OpenSettings();
    const QString previous = s->value(QStringLiteral("Version")).toString();
    // Written only when it changes, so an unchanged start never has to write the file.
    if (previous != version) s->setValue(QStringLiteral("Version"), version);
    if (!previous.isEmpty() && IsOlderVersion(previous, QStringLiteral("3.0.0.0"))) {
        s->remove(QStringLiteral("Compressor"));
        s->remove(QStringLiteral("DataBaseForm_1"));
        s->beginGroup(QStringLiteral("Application"));
        for (const char* key : {"NativeStyle", "NonNativeStyle"}) s->remove(QLatin1String(key));
        s->endGroup();
        s->beginGroup(QStringLiteral("MainForm"));
        for (const char* key : {"BarsSaved", "CDTab", "RadioTab", "RemoteTab", "VisualizationTab", "AdvancedBar",
                                "EnhancementBar", "FilterBar", "MainBar", "PlayerBar"})
            s->remove(QLatin1String(key));
        s->setValue(QStringLiteral("StartupUpdateCheck"), QStringLiteral("True"));
        s->endGroup();
        WriteLog(QStringLiteral("Removed the settings of version %1").arg(previous), QStringLiteral("Core"));
    }
    SyncSettings(*s);
    return previous;
}

void TzvCore::InstallEndSessionHandler(std::function<void()> onEndSession) {
    if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onEndSession = std::move(onEndSession)] {
        char byte;
        [[maybe_unused]] const auto got = ::read(gSignalPipe[1], &byte, 1);
        if (onEndSession) onEndSession();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

int TzvCore::Run(const TzvCoreHooks& hooks) {
    hooks_ = hooks;
    if (hooks_.OpenLog)
        hooks_.OpenLog();
    else if (!TzvLog::IsOpen())
        TzvLog::Open();
    WriteLog(QStringLiteral("Zevo %1 starting").arg(Version()), QStringLiteral("Core"));

    RecordVersion(Version());
    RunHook(hooks_.ShowSplash);
    for (const auto& create : hooks_.CreateSingletons) RunHook(create);
    RunHook(hooks_.CreateMainWindow);
    if (hooks_.LibrariesLoaded && !hooks_.LibrariesLoaded()) {
        // Keep the loop running (the splash, the library's messages) until the load has ended.
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            // QCoreApplication::quit() does not reach this loop: a close request ends it here.
            if (shutDown_ || hooks_.LibrariesLoaded()) wait.quit();
        });
        poll.start(10);
        wait.exec();
    }
    // A close request during the wait (the session ending, an automation Exit) has already shut
    // everything down and ended the loops: the window stays hidden and the program ends.
    int code = 0;
    if (!shutDown_) {
        RunHook(hooks_.ShowMainWindow);
        code = QCoreApplication::exec();
    }

    QCoreApplication::processEvents();
    RunHook(hooks_.FreeMainWindow);
    RunHook(hooks_.SaveAndFreeLibrary);
    // The log may belong to a singleton: the last line goes out before they are freed.
    WriteLog(QStringLiteral("Zevo closed"), QStringLiteral("Core"));
    TzvSingletons::FreeAll();
    return code;
}

void TzvCore::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    RunHook(hooks_.StopPlayback);
    RunHook(hooks_.ShutdownLibraryMaintainer);
    RunHook(hooks_.ShutdownEngine);
    SendToAll(ZM_SHUTDOWN);
}
