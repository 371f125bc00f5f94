#pragma once
// TzvDisplayData: what the displays show of the current channel, captured by the engine every
// 15 ms: the spectrum (255 values of a 512-sample FFT), a block of 2048 bytes of samples (in a
// buffer of 2049 32-bit words) and the level (left in the low 16 bits, right in the high 16).
//
// Thread-safe: the capture fills the buffers outside the lock and holds it only for the copies,
// so readers (automation, visualisations) never wait long.

#include "engine/audio/AudioDefs_zv.h"

#include <QtGlobal>
#include <array>
#include <mutex>

class TzvDisplayData {
public:
    static constexpr int kSpectrumSize = 255;
    static constexpr int kSampleBytes = 2048;
    using Spectrum = std::array<float, kSpectrumSize>;
    using Samples = std::array<quint32, 2049>;

    /// Zeroes the three buffers, then, when playing, fetches spectrum, samples and level of
    /// channel. A failed fetch leaves its buffer zeroed. Thread: the engine's (main).
    void Capture(zv::audio::ChannelHandle channel, bool playing);

    quint32 Level() const;
    Spectrum FFT() const;
    Samples SampleData() const;

private:
    mutable std::mutex lock_;
    Spectrum fft_{};
    Samples samples_{};
    quint32 level_ = 0;
};
