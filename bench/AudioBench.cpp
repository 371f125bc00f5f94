// Measurements of the audio layer, one per sub-command; each prints one result line.
//   audio_bench decode FILE            seconds to decode FILE through a decoding channel
//   audio_bench mix FILE1 FILE2        two channels with slides and a 5-stage DSP chain each,
//                                      mixed unpaced into the WAV output: times real time
//   audio_bench latency FILE [DEVICE] [MS] [idle]
//                                      ChannelPlay to the first sample at the output, with
//                                      another channel keeping the output's buffer full
//                                      (or, "idle", with nothing else playing)
// bench/audio_decode.sh runs the decode comparison against the ffmpeg program.

#include "engine/audio/AudioLib_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zv::audio;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Fail(const char* what) {
    std::fprintf(stderr, "%s failed: %s (error %d)\n", what, qPrintable(ErrorText(ErrorGetCode())),
                 ErrorGetCode());
    return 1;
}

int Decode(const QString& file) {
    const auto start = Clock::now();
    const ChannelHandle channel = StreamCreateFile(file, kStreamDecode | kSampleFloat);
    if (!channel) return Fail("StreamCreateFile");
    std::vector<float> buffer(16384 * 2);
    uint64_t bytes = 0;
    for (int32_t got; (got = ChannelGetData(channel, buffer.data(), uint32_t(buffer.size() * 4))) > 0;)
        bytes += uint64_t(got);
    const double seconds = Since(start);
    const double audio = ChannelBytes2Seconds(channel, int64_t(bytes));
    ChannelFree(channel);
    std::printf("decode %s: %.3f s for %.1f s of audio (%.0fx real time)\n", qPrintable(file), seconds, audio,
                audio / seconds);
    return 0;
}

// A trivial DSP stage: touches every sample.
void Stage(DspHandle, ChannelHandle, float* buffer, uint32_t length, uintptr_t user) {
    const float gain = user % 2 ? 1.0f : 0.999f;
    for (uint32_t i = 0; i < length / 4; ++i)
        buffer[i] *= gain;
}

int Mix(const QString& a, const QString& b) {
    const QString out = QDir::tempPath() + QStringLiteral("/zevo_mix_bench.wav");
    SetConfigText(kConfigWavFile, out);
    SetConfig(kConfigWavPaced, 0);
    int wav = -1;
    for (int n = 0; GetDeviceDescription(n); ++n)
        if (*GetDeviceDescription(n) == QStringLiteral("WAV file output")) wav = n;
    if (!Init(wav, 44100)) return Fail("Init");
    ChannelHandle channels[2] = {StreamCreateFile(a, 0), StreamCreateFile(b, 0)};
    if (!channels[0] || !channels[1]) return Fail("StreamCreateFile");
    for (ChannelHandle c : channels) {
        for (int stage = 0; stage < 5; ++stage)
            ChannelSetDSP(c, &Stage, uintptr_t(stage), 100 - stage * 10);
        ChannelPreBuf(c, 500);
    }
    const double audio = ChannelBytes2Seconds(channels[0], ChannelGetLength(channels[0]));
    ChannelSetAttributes(channels[0], -1, 0, -101);
    ChannelSetAttributes(channels[1], -1, 100, -100);
    const auto start = Clock::now();
    for (ChannelHandle c : channels)
        ChannelPlay(c, true);
    ChannelSlideAttributes(channels[0], -1, 100, -101, 20000);
    ChannelSlideAttributes(channels[1], -1, 30, 100, 60000);
    while (ChannelIsActive(channels[0]) || ChannelIsActive(channels[1]))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seconds = Since(start);
    Free();
    QFile::remove(out);
    std::printf("mix: %.1f s of two channels in %.3f s (%.0fx real time)\n", audio, seconds, audio / seconds);
    return 0;
}

std::atomic<int64_t> gFirstMixNs{0};
std::atomic<uint32_t> gQueueMs{0};

// Runs when the mixer takes the channel's first block, before that block is written: the
// output's queue then is what plays before the channel's first sample.
void Mark(DspHandle, ChannelHandle, float*, uint32_t, uintptr_t) {
    if (gFirstMixNs.load() != 0) return;
    Info info;
    GetInfo(info);
    gQueueMs = info.latency;
    gFirstMixNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int Latency(const QString& device, uint32_t bufferMs, const QString& file, bool idle) {
    SetConfig(kConfigBuffer, bufferMs);
    int index = -1;
    for (int n = 0; GetDeviceDescription(n); ++n)
        if (*GetDeviceDescription(n) == device) index = n;
    if (device != QStringLiteral("Default device") && index < 0) return Fail("finding the device");
    if (!Init(index, 44100)) return Fail("Init");
    double worst = 0, total = 0;
    const int rounds = 10;
    const ChannelHandle background = StreamCreateFile(file, 0);
    if (!idle) ChannelPlay(background, true); // keeps the output's buffer full
    for (int round = 0; round < rounds; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const ChannelHandle channel = StreamCreateFile(file, 0);
        ChannelSetDSP(channel, &Mark, 0, 0);
        ChannelPreBuf(channel, bufferMs); // as a track loader does
        gFirstMixNs = 0;
        const auto start = Clock::now();
        ChannelPlay(channel, true);
        while (gFirstMixNs.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double toMix =
            double(gFirstMixNs.load() -
                   std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()) /
            1e9;
        const double latency = toMix + gQueueMs.load() / 1000.0;
        if (qEnvironmentVariableIsSet("ZEVO_BENCH_VERBOSE"))
            std::printf("  to mix %.1f ms, queue %u ms, other channel %u at %.1f s\n", toMix * 1000,
                        gQueueMs.load(), ChannelIsActive(background),
                        ChannelBytes2Seconds(background, ChannelGetPosition(background)));
        worst = std::max(worst, latency);
        total += latency;
        ChannelFree(channel);
    }
    Free();
    std::printf("latency on \"%s\", buffer %u ms, %s output: mean %.1f ms, worst %.1f ms\n",
                qPrintable(device), bufferMs, idle ? "idle" : "busy", total / rounds * 1000, worst * 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("decode")) return Decode(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("mix")) return Mix(args[1], args[2]);
    if (args.size() >= 2 && args[0] == QLatin1String("latency"))
        return Latency(args.size() > 2 ? args[2] : QStringLiteral("Null output"),
                       args.size() > 3 ? args[3].toUInt() : 500, args[1],
                       args.size() > 4 && args[4] == QLatin1String("idle"));
    std::fprintf(
        stderr,
        "usage: audio_bench decode FILE | mix FILE1 FILE2 | latency FILE [DEVICE] [BUFFER_MS] [idle]\n");
    return 2;
}
