#pragma once
// kFxCompressor: a feed-forward peak compressor. The level of the louder side follows the
// signal with the attack and release times; above the threshold the gain falls by
// (1 - 1/ratio) dB per dB, then the make-up gain is added. The pre-delay holds the signal back
// (look-ahead) so the gain can fall before a peak arrives.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/Mailbox_zv.h"
#include "engine/audio/effects/Effect.h"

#include <vector>

namespace zv::audio {

class CompressorEffect final : public Effect {
public:
    explicit CompressorEffect(uint32_t rate);
    uint32_t Type() const noexcept override { return kFxCompressor; }
    bool SetParameters(const void* parameters, size_t bytes) noexcept override;
    bool GetParameters(void* parameters, size_t bytes) const noexcept override;
    void Process(float* samples, size_t frames) noexcept override;
    void Reset() noexcept override;

    static bool Valid(const FxCompressor& p) noexcept;

private:
    void Apply(const FxCompressor& p) noexcept;
    double GainFor(double envelope) const noexcept;

    static constexpr size_t kGainStep = 16; // frames per gain computation (0.36 ms at 44.1 kHz)

    double rate_;
    FxCompressor parameters_;
    Mailbox<FxCompressor> mailbox_;
    // Mixer side.
    double attack_ = 0, release_ = 0, threshold_ = 0, slope_ = 0, makeUp_ = 1;
    double envelope_ = 0;
    double gain_ = 1;          // the gain reached at the end of the last block
    std::vector<float> delay_; // ring of stereo frames, sized for the longest pre-delay
    size_t delayFrames_ = 0;
    size_t delayPos_ = 0;
};

} // namespace zv::audio
