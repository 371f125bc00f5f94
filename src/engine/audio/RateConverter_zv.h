#pragma once
// Variable-ratio rate conversion of stereo float frames with libsamplerate, pulling its input
// through a callback. It converts a channel from its frequency attribute to the output rate, so
// one ratio changes speed and pitch together. A change of ratio is ramped over one call.
//
// Thread: Open/Close on control threads; Read/Reset on the thread that owns the pull.

#include <cstddef>
#include <samplerate.h>
#include <utility>

namespace zv::audio {

class RateConverter {
public:
    /// Supplies input: sets *data to the frames and returns their count, 0 at the end.
    using PullProc = long (*)(void* context, float** data);

    RateConverter() = default;
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;
    ~RateConverter() { Close(); }

    /// Allocates the converter (sinc, fastest). Throws std::bad_alloc on failure.
    void Open(PullProc pull, void* context);
    void Close() noexcept;
    bool IsOpen() const noexcept { return state_ != nullptr; }

    /// Produces up to frames output frames at ratio (output rate / input rate); fewer only when
    /// the input ended. No allocation.
    size_t Read(double ratio, float* out, size_t frames) noexcept;
    /// Forgets buffered input (after a seek, a stall or an end).
    void Reset() noexcept;

    static constexpr double kMinRatio = 1.0 / 256;
    static constexpr double kMaxRatio = 256;

private:
    SRC_STATE* state_ = nullptr;
};

} // namespace zv::audio
