#pragma once
// Display data of a channel: the spectrum (a 512-sample FFT) and the peak levels.
//
// Thread-safe (pure functions over the caller's buffers).

#include <cstddef>
#include <cstdint>

namespace zv::audio {

constexpr size_t kFftSize = 512;
constexpr size_t kFftBins = kFftSize / 2;

/// 256 magnitudes of the Hann-windowed FFT of 512 stereo frames (left and right averaged),
/// scaled so that a full-scale sine centred on a bin reads 1.0 there.
void Spectrum512(const float* stereoFrames, float* magnitudes) noexcept;

/// Peak level of frames stereo frames: left in the low 16 bits, right in the high 16 bits,
/// each 0 (silence) to 32768 (full scale or above).
uint32_t PeakLevel(const float* stereoFrames, size_t frames) noexcept;

} // namespace zv::audio
