// The player panel's cost, one measurement per sub-command; each prints one result line.
//   player_panel_bench play FILE SECONDS shown|hidden
//       plays FILE (Null output unless ZEVO_OUTPUT_DEVICE says otherwise) with the player panel
//       in a window that is shown (the spectrum analyzer animating) or hidden; after two seconds
//       of warm-up, measures the process's CPU time over SECONDS as a percentage of one core,
//       and the analyzer's redraws per second
//   player_panel_bench stopped SECONDS
//       the panel shown with nothing playing: redraws per second of both displays once the
//       start-up fade-in is over, and whether a frame timer runs
//   player_panel_bench shot FILE OUT.png [VU]
//       a picture of the panel while FILE plays (with the VU meter when VU is given)
//   player_panel_bench controls OUT.png
//       a picture of the "Advanced player controls" gadget
// bench/player_panel.sh runs them under Xvfb.

#include "BenchHome.h"

#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/Track_zv.h"
#include "ui/DisplayCommands_zv.h"
#include "ui/PlayerControlsFrm.h"
#include "ui/PlayerFrm.h"
#include "visual/Analyzer_zv.h"
#include "visual/VUMeter_zv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop for ms, sleeping between events as a real program does.
void Run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

bool Play(const QString& file) {
    TzvTrack track;
    track.SetFileName(file);
    TzvEngine::Instance().LoadTrack(track);
    for (int waited = 0; !TzvEngine::Instance().HasState(kReadyPlaying) && waited < 10000; waited += 20)
        Run(20);
    return TzvEngine::Instance().HasState(kReadyPlaying);
}

int Usage() {
    std::fprintf(stderr, "usage: player_panel_bench play FILE SECONDS shown|hidden | stopped SECONDS | "
                         "shot FILE OUT.png [VU] | controls OUT.png\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    UsePrivateHome(home);
    if (qEnvironmentVariableIsEmpty("ZEVO_OUTPUT_DEVICE")) qputenv("ZEVO_OUTPUT_DEVICE", "Null output");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    RegisterStreamEngines();

    int result = 0;
    {
        QWidget window;
        window.resize(320, 190);
        auto* form = TzvBaseForm::CreateEmbedded<TzvPlayerForm>(&window);
        const QString command = args[0];
        if (command == QLatin1String("play") && args.size() == 4) {
            const int seconds = args[2].toInt();
            const bool shown = args[3] == QLatin1String("shown");
            if (shown) window.show();
            if (!Play(args[1])) {
                std::fprintf(stderr, "player_panel_bench: %s: could not be played\n", qPrintable(args[1]));
                return 1;
            }
            Run(2000);
            PaintCounter paints(form->Analyzer());
            const double cpu = CpuSeconds();
            QElapsedTimer wall;
            wall.start();
            Run(seconds * 1000);
            const double elapsed = wall.elapsed() / 1000.0;
            std::printf("play %s: CPU %.2f %% of one core, analyzer redraws %.1f/s, frame timer %s\n",
                        shown ? "shown" : "hidden", 100.0 * (CpuSeconds() - cpu) / elapsed,
                        paints.paints / elapsed, form->Analyzer()->TimerActive() ? "on" : "off");
        } else if (command == QLatin1String("stopped") && args.size() == 2) {
            window.show();
            Run(2500); // the start-up fade-in of the display ends
            PaintCounter analyzer(form->Analyzer());
            PaintCounter meter(form->VUMeter());
            QElapsedTimer wall;
            wall.start();
            Run(args[1].toInt() * 1000);
            const double elapsed = wall.elapsed() / 1000.0;
            std::printf("stopped: redraws %.2f/s (analyzer %d, VU meter %d in %.1f s), frame timers %s\n",
                        (analyzer.paints + meter.paints) / elapsed, analyzer.paints, meter.paints, elapsed,
                        form->Analyzer()->TimerActive() || form->VUMeter()->TimerActive() ? "on" : "off");
        } else if (command == QLatin1String("shot") && args.size() >= 3) {
            if (args.size() > 3) TzvDisplayCommands::SetSetting("GraphicDisplay", int(zv::gdVUMeter));
            delete form;
            form = TzvBaseForm::CreateEmbedded<TzvPlayerForm>(&window);
            window.show();
            if (!Play(args[1])) return 1;
            Run(2500);
            result = window.grab().save(args[2]) ? 0 : 1;
        } else if (command == QLatin1String("controls") && args.size() == 2) {
            delete form;
            window.resize(260, 300);
            TzvBaseForm::CreateEmbedded<TzvPlayerControlsForm>(&window);
            window.show();
            Run(300);
            result = window.grab().save(args[1]) ? 0 : 1;
        } else {
            return Usage();
        }
        TzvEngine::Instance().Stop();
    }
    TzvDisplayCommands::Free();
    TzvSingletons::FreeAll();
    return result;
}
