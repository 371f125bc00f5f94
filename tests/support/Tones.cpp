/*
 * Renders tone sequences to WAV fixtures and analyses what was played back, using channel 0 as
 * read through the zvtest WAV code. ToneSequence measures each window with Frequency.
 * DistinctTones reduces that list to the tones that were held, and SameTones or HasTone compare
 * the result with what a test expects. Rms and Frequency turn times in seconds into sample indices
 * through Window.
 */
#include "Tones.h"

#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void WriteToneWav(const QString& path, const std::vector<ToneSegment>& segments, int rate) {
    // Each frame's tone, with the phase carried across segments so no click marks a change.
    std::vector<float> values;
    double phase = 0;
    for (const ToneSegment& segment : segments) {
        // Frames are rounded per segment: 0.25 s at 44100 Hz gives 11025 frames.
        const int frames = int(std::lround(segment.seconds * rate));
        for (int i = 0; i < frames; ++i) {
            values.push_back(segment.frequency > 0 ? float(0.5 * std::sin(phase)) : 0.0f);
            phase += 2 * std::numbers::pi * segment.frequency / rate;
        }
    }
    zvtest::WriteWav(path, uint32_t(rate), 2, values.size(), [&](size_t i, int) { return values[i]; });
}

WavData ReadWav(const QString& path) {
    const zvtest::Wav wav = zvtest::ReadWav(path);
    WavData left;
    left.rate = int(wav.rate);
    left.samples.reserve(wav.Frames());
    for (size_t i = 0; i < wav.Frames(); ++i)
        left.samples.push_back(wav.At(i, 0));
    return left;
}

namespace {
std::pair<size_t, size_t> Window(const WavData& wav, double start, double length) {
    const size_t from = size_t(std::max(0.0, start) * wav.rate);
    const size_t to = std::min(wav.samples.size(), size_t(std::max(0.0, start + length) * wav.rate));
    // Negative times clip to 0 and the end clips to the file. from is held at or below to, so a
    // window past the end is empty.
    return {std::min(from, to), to};
}
} // namespace

double Rms(const WavData& wav, double start, double length) {
    auto [from, to] = Window(wav, start, length);
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(wav.samples[i]) * wav.samples[i];
    return std::sqrt(sum / double(to - from));
}

double ToneAmplitude(const WavData& wav, double start, double length, double frequency) {
    if (wav.rate == 0 || frequency <= 0) return 0;
    // Only whole periods are summed, at least one: 0.1 s of 440 Hz gives 44 periods, which is 4410
    // samples at 44100 Hz.
    const double periods = std::max(1.0, std::floor(length * frequency));
    const auto first = int64_t(start * wav.rate);
    const auto count = int64_t(periods / frequency * wav.rate);
    // Unlike Rms, a window that runs outside the samples is not clipped; it gives 0.
    if (first < 0 || first + count > int64_t(wav.samples.size()) || count <= 0) return 0;
    double re = 0, im = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / wav.rate;
        re += wav.samples[size_t(first + i)] * std::cos(phase);
        im += wav.samples[size_t(first + i)] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(count);
}

double Frequency(const WavData& wav, double start, double length) {
    auto [from, to] = Window(wav, start, length);
    // Quiet windows, with an RMS below 0.02, give 0. A sine of amplitude 0.5 has an RMS near 0.35.
    if (to <= from + 2 || Rms(wav, start, length) < 0.02) return 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0)) ++crossings;
    // There are two crossings per period, so 88 crossings in 0.1 s give 440 Hz.
    return crossings / 2.0 / (double(to - from) / wav.rate);
}

std::vector<int> ToneSequence(const WavData& wav, double windowSeconds) {
    std::vector<int> tones;
    for (double t = 0; t + windowSeconds <= wav.Seconds(); t += windowSeconds)
        tones.push_back(int(std::lround(Frequency(wav, t, windowSeconds) / 10.0)) * 10);
    return tones;
}

std::vector<int> DistinctTones(const std::vector<int>& sequence, int tolerance) {
    std::vector<int> tones;
    // A tone counts once it holds for two windows (fades blur single ones).
    for (size_t i = 0; i + 1 < sequence.size(); ++i) {
        const int tone = sequence[i];
        // With tolerance 30, {0, 440, 440, 450, 880, 880} gives {440, 880}. Each tone is compared
        // only with the last kept tone, so a return to an earlier tone adds it again.
        if (tone == 0 || std::abs(sequence[i + 1] - tone) > tolerance) continue;
        if (tones.empty() || std::abs(tones.back() - tone) > tolerance) tones.push_back(tone);
    }
    return tones;
}

bool SameTones(const std::vector<int>& actual, const std::vector<int>& expected) {
    constexpr int tolerance = 25;
    // Both the count and the order must match.
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance) return false;
    return true;
}

bool HasTone(const std::vector<int>& tones, int frequency, int tolerance) {
    return std::any_of(tones.begin(), tones.end(),
                       [&](int tone) { return std::abs(tone - frequency) <= tolerance; });
}
