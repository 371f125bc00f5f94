#pragma once
// Fixed-ratio rate conversion of stereo float frames with libswresample, pulling its input
// through a callback: what a channel at its own rate needs to reach a device at another rate
// (a 48 kHz file on a 44.1 kHz device). It costs a fraction of the variable-ratio converter,
// which stays for speed changes.
//
// Thread: Open/Reset on control threads (they allocate); Read on the thread that owns the pull.
// Read allocates nothing once its buffers have grown to one pull's worth of input.

#include "engine/audio/RateConverter_zv.h"
#include "engine/audio/ffmpeg/SwrContext.h"

#include <cstddef>
#include <cstdint>

namespace zv::audio {

class FixedResampler {
public:
    using PullProc = RateConverter::PullProc;

    /// Prepares conversion from inRate to outRate. Throws std::bad_alloc when libswresample
    /// cannot be set up.
    void Open(uint32_t inRate, uint32_t outRate, PullProc pull, void* context);
    bool IsOpen() const noexcept { return bool(swr_); }
    /// The rates it was opened for.
    bool Converts(uint32_t inRate, uint32_t outRate) const noexcept {
        return IsOpen() && inRate == inRate_ && outRate == outRate_;
    }
    /// Produces up to frames output frames; fewer when the pull gives nothing (an end or a
    /// stall: what it holds comes out with the next input).
    size_t Read(float* out, size_t frames) noexcept;
    /// Forgets buffered input (after a seek).
    void Reset();

private:
    ffmpeg::Resampler swr_;
    uint32_t inRate_ = 0, outRate_ = 0;
    PullProc pull_ = nullptr;
    void* context_ = nullptr;
};

} // namespace zv::audio
