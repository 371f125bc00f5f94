// Engine benchmarks, through the "Null output" (silent, paced in real time like a sound card):
//   LoadToFirstSample: from the engine's LoadTrack of a local MP3 to the moment its first block
//     of samples is mixed for the output (a DSP callback on the new channel sees it).
//   PlayingCpu: the process's and the main thread's CPU while an MP3 plays with the 15 ms
//     display capture running.
// The MP3 is made with the ffmpeg program in a temporary folder; settings and data go there too.

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/Track_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> gFirstSample{0};

void FirstSampleDsp(zv::audio::DspHandle, zv::audio::ChannelHandle, float*, uint32_t, uintptr_t) {
    Clock::rep expected = 0;
    gFirstSample.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
}

/// Attaches the timing DSP to every channel the engine announces.
class DspAttacher : public QObject {
public:
    DspAttacher() { Register(this, QStringLiteral("DspAttacher")); }
    ~DspAttacher() override { Unregister(this); }

protected:
    bool event(QEvent* event) override {
        if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
        const TzvMessage& msg = static_cast<TzvMessageEvent*>(event)->Message;
        if (msg.Msg == ZM_CHANNELCREATED)
            zv::audio::ChannelSetDSP(zv::audio::ChannelHandle(msg.wParam), &FirstSampleDsp, 0, 0);
        return true;
    }
};

QTemporaryDir* gHome = nullptr;
QString gMp3;

/// Runs the event loop until until() holds (looked at every millisecond) or timeoutMs passed.
bool Pump(const std::function<bool()>& until, int timeoutMs) {
    if (until()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (until()) loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return until();
}

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void LoadToFirstSample(benchmark::State& state) {
    TzvEngine& engine = TzvEngine::Instance();
    DspAttacher attacher;
    TzvTrack track;
    track.SetFileName(gMp3);
    for (auto _ : state) {
        gFirstSample = 0;
        const auto start = Clock::now();
        engine.LoadTrack(track);
        if (!Pump([] { return gFirstSample.load() != 0; }, 5000)) {
            state.SkipWithError("no sample reached the output");
            break;
        }
        const auto first = Clock::time_point(Clock::duration(gFirstSample.load()));
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        engine.Close();
    }
}
BENCHMARK(LoadToFirstSample)->UseManualTime()->Iterations(1)->Repetitions(20)->Unit(benchmark::kMillisecond);

void PlayingCpu(benchmark::State& state) {
    TzvEngine& engine = TzvEngine::Instance();
    TzvTrack track;
    track.SetFileName(gMp3);
    for (auto _ : state) {
        engine.LoadTrack(track);
        Pump([&] { return engine.HasState(kReadyPlaying); }, 5000);
        const double wall0 = CpuSeconds(CLOCK_MONOTONIC);
        const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QEventLoop idle; // the engine's timers (ticks, watchdog, 15 ms capture) run meanwhile
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = CpuSeconds(CLOCK_MONOTONIC) - wall0;
        state.counters["process_cpu_%"] = 100.0 * (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / wall;
        state.counters["main_thread_cpu_%"] = 100.0 * (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0) / wall;
        state.counters["level_nonzero"] = engine.GetLevel() != 0 ? 1 : 0;
        engine.Close();
    }
}
BENCHMARK(PlayingCpu)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    gHome = &home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + u'/' + QLatin1String(name);
        QDir().mkpath(path);
        qputenv(name, path.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("ZEVO_OUTPUT_DEVICE")) qputenv("ZEVO_OUTPUT_DEVICE", "Null output");
    QCoreApplication app(argc, argv);
    gMp3 = home.path() + QStringLiteral("/tone.mp3");
    if (QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:duration=30:sample_rate=44100"),
                           QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-b:a"),
                           QStringLiteral("192k"), gMp3}) != 0) {
        std::fprintf(stderr, "the ffmpeg program is needed to make the MP3\n");
        return 1;
    }
    RegisterStreamEngines();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TzvSingletons::FreeAll();
    return 0;
}
