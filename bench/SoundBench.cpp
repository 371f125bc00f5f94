// Measurements of the sound chain, one per sub-command; each prints one result line.
//   sound_bench mix FILE1 FILE2        both files on two overlapping channels, each with the
//                                      whole chain (level meter, smart volume, pre-amp, ten
//                                      equalizer bands, compressor), mixed unpaced into the WAV
//                                      output: times real time and CPU seconds
//   sound_bench cpu FILE1 FILE2 [SECONDS] [DEVICE]
//                                      the same played in real time (Null output by default):
//                                      the process's CPU time as a percentage of one core
//   sound_bench response FILE [DEVICE] [BUFFER_MS]
//                                      a volume change to the first changed sample heard: the
//                                      time until the mixer takes the change plus what the
//                                      output still holds before it
//   sound_bench gaps RAW               dropouts in a recording (parec --format=float32le,
//                                      stereo) of a tone that played without a pause: runs of
//                                      2 ms or more of silence between its first and last sound
// bench/sound.sh runs them all.

#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/audio/AudioLib_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

using namespace zv::audio;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int Fail(const char* what) {
    std::fprintf(stderr, "%s failed: %s (error %d)\n", what, qPrintable(ErrorText(ErrorGetCode())),
                 ErrorGetCode());
    return 1;
}

int DeviceIndex(const QString& name) {
    for (int n = 0; GetDeviceDescription(n); ++n)
        if (*GetDeviceDescription(n) == name) return n;
    return -1;
}

/// Switches every stage of the chain on.
void WholeChain() {
    SetSettingsSaving(false);
    TzvDSPItems& dsp = TzvDSPItems::Instance();
    dsp.FindProcessor<TzvSmartVolume>()->SetActive(true);
    dsp.FindProcessor<TzvPreAmp>()->SetLevel(3);
    TzvFXItems& fx = TzvFXItems::Instance();
    fx.FindEffect<TzvEqualizer>()->SetActive(true);
    fx.FindEffect<TzvCompressor>()->SetActive(true);
}

/// Two channels of a and b with the whole chain, the second fading in over the first.
bool StartPair(const QString& a, const QString& b, ChannelHandle (&channels)[2]) {
    channels[0] = StreamCreateFile(a, 0);
    channels[1] = StreamCreateFile(b, 0);
    if (!channels[0] || !channels[1]) return false;
    for (int slot = 0; slot < 2; ++slot) {
        TzvDSPItems::Instance().AttachChannel(slot, channels[slot]);
        TzvFXItems::Instance().AttachChannel(slot, channels[slot]);
        ChannelPreBuf(channels[slot], 500);
    }
    ChannelSetAttributes(channels[1], -1, 0, -101);
    for (ChannelHandle c : channels)
        ChannelPlay(c, true);
    ChannelSlideAttributes(channels[1], -1, 100, -101, 5000);
    return true;
}

void StopPair(ChannelHandle (&channels)[2]) {
    for (int slot = 0; slot < 2; ++slot) {
        TzvDSPItems::Instance().FreeChannel(slot);
        TzvFXItems::Instance().FreeChannel(slot);
        ChannelFree(channels[slot]);
    }
}

int Mix(const QString& a, const QString& b) {
    QTemporaryDir dir;
    SetConfigText(kConfigWavFile, dir.filePath(QStringLiteral("mix.wav")));
    SetConfig(kConfigWavPaced, 0);
    if (!Init(DeviceIndex(QStringLiteral("WAV file output")), 44100)) return Fail("Init");
    WholeChain();
    ChannelHandle channels[2];
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    if (!StartPair(a, b, channels)) return Fail("StreamCreateFile");
    const double audio = ChannelBytes2Seconds(channels[0], ChannelGetLength(channels[0]));
    while (ChannelIsActive(channels[0]) || ChannelIsActive(channels[1]))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seconds = Since(start), used = CpuSeconds() - cpu;
    StopPair(channels);
    TzvSingletons::FreeAll();
    Free();
    std::printf("mix with the whole chain: %.1f s of two channels in %.3f s (%.0fx real time), %.3f s CPU\n",
                audio, seconds, audio / seconds, used);
    return 0;
}

int Cpu(const QString& a, const QString& b, double seconds, const QString& device) {
    if (!Init(DeviceIndex(device), 44100)) return Fail("Init");
    WholeChain();
    ChannelHandle channels[2];
    if (!StartPair(a, b, channels)) return Fail("StreamCreateFile");
    std::this_thread::sleep_for(std::chrono::seconds(1)); // past the start-up decoding
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = CpuSeconds() - cpu, wall = Since(start);
    StopPair(channels);
    TzvSingletons::FreeAll();
    Free();
    std::printf(
        "playing two channels with the whole chain on \"%s\": %.2f %% of one core (%.3f s CPU in %.1f s)\n",
        qPrintable(device), used / wall * 100, used, wall);
    return 0;
}

std::atomic<bool> gArmed{false};
std::atomic<int64_t> gTakenNs{0};
std::atomic<uint32_t> gQueueMs{0};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Runs in the chain of each block the mixer takes; the block after the change carries it.
void Mark(DspHandle, ChannelHandle, float*, uint32_t, uintptr_t) {
    if (!gArmed.load() || gTakenNs.load() != 0) return;
    Info info;
    GetInfo(info);
    gQueueMs = info.latency;
    gTakenNs = NowNs();
}

int Response(const QString& file, const QString& device, uint32_t bufferMs) {
    SetConfig(kConfigBuffer, bufferMs);
    const int index = DeviceIndex(device);
    if (device != QStringLiteral("Default device") && index < 0) return Fail("finding the device");
    if (!Init(index, 44100)) return Fail("Init");
    const ChannelHandle channel = StreamCreateFile(file, 0);
    if (!channel) return Fail("StreamCreateFile");
    ChannelSetDSP(channel, &Mark, 0, 0);
    ChannelPreBuf(channel, bufferMs);
    ChannelPlay(channel, true);
    std::vector<double> figures;
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(237));
        gTakenNs = 0;
        const int64_t called = NowNs();
        ChannelSetAttributes(channel, -1, round % 2 ? 100 : 50, -101);
        gArmed = true; // after the call: a block that took the change is never missed
        while (gTakenNs.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        gArmed = false;
        figures.push_back(double(gTakenNs.load() - called) / 1e6 + gQueueMs.load());
    }
    ChannelFree(channel);
    Free();
    std::sort(figures.begin(), figures.end());
    std::printf("call to first changed sample on \"%s\", buffer %u ms: median %.1f ms, worst %.1f ms\n",
                qPrintable(device), bufferMs, figures[figures.size() / 2], figures.back());
    return 0;
}

int Gaps(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray data = file.readAll();
    const auto* samples = reinterpret_cast<const float*>(data.constData());
    const size_t frames = size_t(data.size()) / 8;
    const auto loud = [&](size_t i) {
        return std::abs(samples[2 * i]) > 0.01f || std::abs(samples[2 * i + 1]) > 0.01f;
    };
    size_t first = 0, last = frames;
    while (first < frames && !loud(first))
        ++first;
    while (last > first && !loud(last - 1))
        --last;
    const size_t minimum = 44100 * 2 / 1000;
    size_t gaps = 0, silent = 0, run = 0;
    for (size_t i = first; i < last; ++i) {
        const bool quiet = std::abs(samples[2 * i]) < 1e-4f && std::abs(samples[2 * i + 1]) < 1e-4f;
        // A sine crosses zero once per half period: only longer runs are gaps.
        if (quiet) {
            ++run;
            continue;
        }
        if (run >= minimum) {
            ++gaps;
            silent += run;
            if (qEnvironmentVariableIsSet("ZEVO_BENCH_VERBOSE"))
                std::printf("  gap of %.1f ms at %.3f s\n", double(run) / 44.1,
                            double(i - run - first) / 44100);
        }
        run = 0;
    }
    std::printf("recording of %.1f s of sound: %zu gaps, %.1f ms of dropouts\n", double(last - first) / 44100,
                gaps, double(silent) / 44.1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("mix")) return Mix(args[1], args[2]);
    if (args.size() >= 3 && args[0] == QLatin1String("cpu"))
        return Cpu(args[1], args[2], args.size() > 3 ? args[3].toDouble() : 20,
                   args.size() > 4 ? args[4] : QStringLiteral("Null output"));
    if (args.size() >= 2 && args[0] == QLatin1String("response"))
        return Response(args[1], args.size() > 2 ? args[2] : QStringLiteral("Null output"),
                        args.size() > 3 ? args[3].toUInt() : 500);
    if (args.size() == 2 && args[0] == QLatin1String("gaps")) return Gaps(args[1]);
    std::fprintf(stderr, "usage: sound_bench mix FILE1 FILE2 | cpu FILE1 FILE2 [SECONDS] [DEVICE] | "
                         "response FILE [DEVICE] [BUFFER_MS] | gaps RAW\n");
    return 2;
}
