/*
 * Writes the mixer's frames to a 16-bit WAV file, optionally slowed by a PacedClock to a sound
 * card's pace, and rewrites the header after each second of audio and whenever output goes idle.
 */
#include "engine/audio/output/WavOutput.h"

namespace zv::audio {

void WavOutput::Enumerate(std::vector<OutputDevice>& devices) {
    devices.push_back({QString::fromLatin1(kDescription), QStringLiteral("wav"), QString()});
}

void WavOutput::Open(const OutputSettings& settings) {
    rate_ = settings.rate;
    paced_ = settings.wavPaced;
    writer_.Open(settings.wavFile, rate_, WavWriter::Sample::Int16);
    // 500 ms at 44100 Hz gives a clock capacity of 22050 frames.
    clock_.Start(rate_, size_t(uint64_t(settings.bufferMs) * rate_ / 1000));
}

bool WavOutput::Write(const float* frames, size_t count) noexcept {
    if (paced_) clock_.Write(count);
    if (!writer_.Write(frames, count)) return false;
    sinceHeader_ += count;
    if (sinceHeader_ >= rate_) {
        // Once a second of audio, so a reader sees a valid file while it grows.
        writer_.UpdateHeader();
        sinceHeader_ = 0;
    }
    return true;
}

void WavOutput::Idle() noexcept {
    clock_.Restart();
    writer_.UpdateHeader();
    sinceHeader_ = 0;
}

} // namespace zv::audio
