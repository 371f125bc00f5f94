// Responsiveness of the main window: the longest gap between two turns of the event loop (a
// 5 ms probe timer) while the library maintainer loads the stored library, while a file plays
// and while a folder scan runs; and the time from the program's start to the main window shown.
//
//   main_window_bench [--play FILE] [--scan FOLDER]
//   (reads "Default.zvd" in $XDG_DATA_HOME/Zevo/; use bench/main_window.sh for a private home)

#include "app/AppWiring_zv.h"
#include "core/AppSettings_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/FileLookout_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/MainFrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

/// Records the longest time between two ticks of a 5 ms timer.
class Probe {
public:
    Probe() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) worst_ = qMax(worst_, now - last_);
            last_ = now;
        });
    }
    void Start() {
        worst_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    double WorstMs() const { return worst_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

void RunFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets the event loop turn while the scan walks the folder, as the Add folder dialog does.
class PumpingProgress : public IzvSearchProgress {
public:
    void ShowFolder(const QString&) override { QCoreApplication::processEvents(); }
    void ShowCount(int, int) override { QCoreApplication::processEvents(); }
    bool Cancelled() const override { return false; }
};

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevo"));
    QString playFile, scanFolder;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--play") == 0)
            playFile = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--scan") == 0)
            scanFolder = QString::fromLocal8Bit(argv[++i]);
    }
    WireProgram(TzvLibraryUse::Stored);
    TzvAppSettings::Instance().StartupPlay = false;
    TzvAppSettings::Instance().KeyboardHook = false;

    Probe probe;
    probe.Start();
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    CreateSoundObjects();
    TzvDBMaintainer::Instance();
    TzvEngine::Instance();
    auto* form = new TzvMainForm;
    while (!TzvDBMaintainer::Instance().Loaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    form->show();
    QCoreApplication::processEvents();
    const qint64 shownMs = sinceStart.elapsed();
    const double loadGap = probe.WorstMs();
    std::printf(
        "records %d: window shown %lld ms after start; longest event-loop gap while loading %.1f ms\n",
        data.ListByName(QStringLiteral("Database"))->Count(), static_cast<long long>(shownMs), loadGap);

    if (!playFile.isEmpty()) {
        TzvPlayer::Instance().PlayFile(playFile);
        RunFor(500);
        probe.Start();
        RunFor(5000);
        std::printf("playing %s (engine state 0x%x): longest gap over 5 s %.1f ms\n", qPrintable(playFile),
                    TzvPlayer::Instance().EngineState(), probe.WorstMs());
        TzvPlayer::Instance().Stop();
    }
    if (!scanFolder.isEmpty()) {
        PumpingProgress progress;
        probe.Start();
        QElapsedTimer t;
        t.start();
        const int added = TzvFileLookout::Instance().SearchFolder(
            *data.ListByName(QStringLiteral("Database")), scanFolder, &progress);
        std::printf("folder scan: %d files added in %lld ms; longest gap %.1f ms\n", added,
                    static_cast<long long>(t.elapsed()), probe.WorstMs());
    }
    std::fflush(stdout);
    // Leave the private home as it was: nothing is saved.
    std::_Exit(0);
}
