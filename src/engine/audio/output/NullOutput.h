#pragma once
// "Null output": hears nothing, but takes the audio at the pace of a sound card, so that
// positions, syncs and fades behave as they do with speakers.

#include "engine/audio/output/Output.h"
#include "engine/audio/output/PacedClock.h"

namespace zv::audio {

class NullOutput final : public Output {
public:
    static constexpr const char* kDescription = "Null output";
    static void Enumerate(std::vector<OutputDevice>& devices);

    void Open(const OutputSettings& settings) override;
    uint32_t Rate() const noexcept override { return rate_; }
    bool Write(const float* frames, size_t count) noexcept override;
    size_t QueuedFrames() noexcept override { return clock_.Queued(); }
    void Idle() noexcept override { clock_.Restart(); }
    void Close() noexcept override {}

private:
    uint32_t rate_ = 44100;
    PacedClock clock_;
};

} // namespace zv::audio
