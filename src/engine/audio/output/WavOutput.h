#pragma once
// "WAV file output": writes what would be heard into a WAV file (16-bit stereo at the mixer's
// rate). Paced like a sound card by default; unpaced it takes audio as fast as the mixer makes
// it (tests and measurements). Time in which nothing plays is not written.

#include "engine/audio/WavWriter_zv.h"
#include "engine/audio/output/Output.h"
#include "engine/audio/output/PacedClock.h"

namespace zv::audio {

class WavOutput final : public Output {
public:
    static constexpr const char* kDescription = "WAV file output";
    static void Enumerate(std::vector<OutputDevice>& devices);

    void Open(const OutputSettings& settings) override;
    uint32_t Rate() const noexcept override { return rate_; }
    bool Paced() const noexcept override { return paced_; }
    bool Write(const float* frames, size_t count) noexcept override;
    size_t QueuedFrames() noexcept override { return paced_ ? clock_.Queued() : 0; }
    void Idle() noexcept override;
    void Close() noexcept override { writer_.Close(); }

private:
    WavWriter writer_;
    PacedClock clock_;
    uint32_t rate_ = 44100;
    bool paced_ = true;
    uint64_t sinceHeader_ = 0;
};

} // namespace zv::audio
