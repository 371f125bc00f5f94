/*
 * Fetches the current channel's spectrum, samples and level into locals, then copies them into the
 * shared buffers under the mutex; each reader returns a copy taken under the same lock.
 */
#include "engine/DisplayData_zv.h"

#include "engine/audio/AudioLib_zv.h"

namespace audio = zv::audio;

void TzvDisplayData::Capture(audio::ChannelHandle channel, bool playing) {
    std::array<float, 256> fft{};
    Samples samples{};
    quint32 level = 0;
    if (playing) {
        // 256 FFT values are fetched; only the first 255 are kept.
        if (audio::ChannelGetData(channel, fft.data(), audio::kDataFft512) < 0) fft.fill(0);
        if (audio::ChannelGetData(channel, samples.data(), kSampleBytes) < 0) samples.fill(0);
        level = audio::ChannelGetLevel(channel);
        if (level == 0xFFFFFFFFu) level = 0;
    }
    std::lock_guard guard(lock_);
    std::copy_n(fft.begin(), kSpectrumSize, fft_.begin());
    samples_ = samples;
    level_ = level;
}

quint32 TzvDisplayData::Level() const {
    std::lock_guard guard(lock_);
    return level_;
}

TzvDisplayData::Spectrum TzvDisplayData::FFT() const {
    std::lock_guard guard(lock_);
    return fft_;
}

TzvDisplayData::Samples TzvDisplayData::SampleData() const {
    std::lock_guard guard(lock_);
    return samples_;
}
