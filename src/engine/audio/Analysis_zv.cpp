/*
 * Computes display data from interleaved stereo float frames. Spectrum512 averages each frame to
 * mono, applies a Hann window and runs an in-place radix-2 FFT using tables built once and shared,
 * then scales the first half of the bins. PeakLevel packs the absolute peak of each side into one
 * 32-bit value.
 */
#include "engine/audio/Analysis_zv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace zv::audio {

namespace {

// Built once: the Hann window, the N/2 twiddle factors e^(-2πik/N), and the bit-reversal
// permutation of the FFT's indices.
struct FftTables {
    std::array<float, kFftSize> window;
    std::array<std::complex<float>, kFftSize / 2> twiddle;
    std::array<uint16_t, kFftSize> reversed;
    FftTables() {
        for (size_t i = 0; i < kFftSize; ++i)
            window[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / kFftSize));
        for (size_t i = 0; i < kFftSize / 2; ++i)
            twiddle[i] = std::polar(1.0f, float(-2 * std::numbers::pi * double(i) / kFftSize));
        unsigned bits = 0;
        // bits is log2 of kFftSize: 512 gives 9.
        while ((1u << bits) < kFftSize)
            ++bits;
        for (size_t i = 0; i < kFftSize; ++i) {
            unsigned r = 0;
            for (unsigned b = 0; b < bits; ++b)
                if (i & (1u << b)) r |= 1u << (bits - 1 - b);
            reversed[i] = uint16_t(r);
        }
    }
};

const FftTables& Tables() {
    // A function-local static is built on the first call, and concurrent first callers wait for
    // it.
    static const FftTables tables;
    return tables;
}

} // namespace

void Spectrum512(const float* stereoFrames, float* magnitudes) noexcept {
    const FftTables& t = Tables();
    std::array<std::complex<float>, kFftSize> x;
    for (size_t i = 0; i < kFftSize; ++i) {
        const float mono = 0.5f * (stereoFrames[2 * i] + stereoFrames[2 * i + 1]);
        // Storing each sample at its bit-reversed index lets the butterflies below work in place
        // in natural order.
        x[t.reversed[i]] = mono * t.window[i];
    }
    // Iterative radix-2 decimation in time.
    for (size_t size = 2; size <= kFftSize; size <<= 1) {
        const size_t half = size / 2;
        // step selects twiddle k*N/size: at size 2 only twiddle[0] is used, at size 512 all 256 of
        // them.
        const size_t step = kFftSize / size;
        for (size_t start = 0; start < kFftSize; start += size) {
            for (size_t k = 0; k < half; ++k) {
                const std::complex<float> odd = t.twiddle[k * step] * x[start + k + half];
                x[start + k + half] = x[start + k] - odd;
                x[start + k] += odd;
            }
        }
    }
    // The Hann window's sum is N/2; a sine of amplitude A puts A*N/4 into its bin.
    constexpr float kScale = 4.0f / kFftSize;
    // Only bins 0 to 255 are kept; for real input the upper half mirrors them.
    for (size_t k = 0; k < kFftBins; ++k)
        magnitudes[k] = std::abs(x[k]) * kScale;
}

uint32_t PeakLevel(const float* stereoFrames, size_t frames) noexcept {
    float left = 0, right = 0;
    for (size_t i = 0; i < frames; ++i) {
        left = std::max(left, std::abs(stereoFrames[2 * i]));
        right = std::max(right, std::abs(stereoFrames[2 * i + 1]));
    }
    // Values above 1.0 clamp, so full scale is 32768 (0x8000) and still fits in 16 bits; a peak of
    // 0.5 gives 16384.
    const auto scale = [](float v) { return uint32_t(std::lround(std::min(v, 1.0f) * 32768.0f)); };
    return scale(left) | (scale(right) << 16);
}

} // namespace zv::audio
