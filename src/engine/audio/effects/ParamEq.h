#pragma once
// kFxParamEq: one peaking band (a biquad as in the audio-EQ cookbook) with centre in Hz,
// bandwidth in semitones and gain in dB. The centre is kept below 0.45 of the channel's rate,
// so a 16 kHz band on a 32 kHz file still works as the highest band it can be.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/Mailbox_zv.h"
#include "engine/audio/effects/Effect.h"

namespace zv::audio {

class ParamEqEffect final : public Effect {
public:
    explicit ParamEqEffect(uint32_t rate);
    uint32_t Type() const noexcept override { return kFxParamEq; }
    bool SetParameters(const void* parameters, size_t bytes) noexcept override;
    bool GetParameters(void* parameters, size_t bytes) const noexcept override;
    void Process(float* samples, size_t frames) noexcept override;
    void Reset() noexcept override;

    /// True when every value lies in its range.
    static bool Valid(const FxParamEq& p) noexcept;
    /// What the band does to a sine of frequency Hz on a channel at rate Hz, in dB.
    static double ResponseDb(const FxParamEq& p, double rate, double frequency) noexcept;

private:
    struct Coefficients {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    static Coefficients Design(const FxParamEq& p, double rate) noexcept;
    void Design(const FxParamEq& p) noexcept;

    double rate_;
    FxParamEq parameters_;       // control side
    Mailbox<FxParamEq> mailbox_; // to the mixer
    bool flat_ = true;           // gain 0: the band passes the signal unchanged
    Coefficients coefficients_;
    double z1_[2] = {}, z2_[2] = {};
};

} // namespace zv::audio
