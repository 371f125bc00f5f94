#pragma once
// The abstract effect of a channel's chain. Each effect number (kFxParamEq, kFxCompressor) has
// one implementation; EffectList.cpp maps numbers to them.
//
// Thread: construction and SetParameters on control threads (serialised by the channel);
// Process on the mixer thread (or the thread reading a decoding channel), which takes new
// parameters at its next block.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zv::audio {

class Effect {
public:
    virtual ~Effect() = default;
    /// The effect number.
    virtual uint32_t Type() const noexcept = 0;
    /// Checks and publishes parameters (a struct of Type()'s kind, bytes its size). Returns
    /// false when a value is out of range or the struct has the wrong size.
    virtual bool SetParameters(const void* parameters, size_t bytes) noexcept = 0;
    /// Copies the current parameters into parameters; false for a wrong size.
    virtual bool GetParameters(void* parameters, size_t bytes) const noexcept = 0;
    /// Processes interleaved stereo frames in place. No blocking, no allocation.
    virtual void Process(float* samples, size_t frames) noexcept = 0;
    /// Forgets the signal history (after a seek).
    virtual void Reset() noexcept = 0;
};

/// Creates the effect with number type for a channel at rate Hz; nullptr for an unknown number.
std::unique_ptr<Effect> CreateEffect(uint32_t type, uint32_t rate);

} // namespace zv::audio
