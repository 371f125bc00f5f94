#pragma once
// Move-only owner of a libswresample context.

extern "C" {
#include <libswresample/swresample.h>
}

#include <utility>

namespace zv::audio::ffmpeg {

class Resampler {
public:
    Resampler() = default;
    Resampler(Resampler&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    Resampler& operator=(Resampler&& other) noexcept {
        std::swap(context_, other.context_);
        return *this;
    }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler() { swr_free(&context_); }

    SwrContext* get() const noexcept { return context_; }
    /// For swr_alloc_set_opts2, which allocates into the pointer it is given.
    SwrContext** Out() noexcept {
        swr_free(&context_);
        return &context_;
    }
    explicit operator bool() const noexcept { return context_ != nullptr; }
    void Reset() noexcept { swr_free(&context_); }

private:
    SwrContext* context_ = nullptr;
};

} // namespace zv::audio::ffmpeg
