/*
 * Wraps a two-channel libsamplerate callback converter: Open creates it around a pull function,
 * Read fetches output frames at a clamped ratio, Reset drops buffered input, and Close frees it.
 */
#include "engine/audio/RateConverter_zv.h"

#include <algorithm>
#include <new>

namespace zv::audio {

void RateConverter::Open(PullProc pull, void* context) {
    Close();
    int error = 0;
    state_ = src_callback_new(pull, SRC_SINC_FASTEST, 2, &error, context);
    if (!state_) throw std::bad_alloc();
}

void RateConverter::Close() noexcept {
    // src_delete returns null, so state_ is left null and IsOpen turns false.
    if (state_) state_ = src_delete(state_);
}

size_t RateConverter::Read(double ratio, float* out, size_t frames) noexcept {
    if (!state_) return 0;
    ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
    const long got = src_callback_read(state_, ratio, long(frames), out);
    return got > 0 ? size_t(got) : 0;
}

void RateConverter::Reset() noexcept {
    if (state_) src_reset(state_);
}

} // namespace zv::audio
