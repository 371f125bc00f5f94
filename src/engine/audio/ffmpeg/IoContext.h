#pragma once
// Move-only owner of a custom AVIOContext and its buffer (input that is not a file: network
// streams read through our own reader). Free it only after the format context that uses it.

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <utility>

namespace zv::audio::ffmpeg {

class IoContext {
public:
    IoContext() = default;
    explicit IoContext(AVIOContext* context) noexcept : context_(context) {}
    IoContext(IoContext&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    IoContext& operator=(IoContext&& other) noexcept {
        std::swap(context_, other.context_);
        return *this;
    }
    IoContext(const IoContext&) = delete;
    IoContext& operator=(const IoContext&) = delete;
    ~IoContext() {
        if (!context_) return;
        av_freep(&context_->buffer); // FFmpeg may have replaced the buffer it was given
        avio_context_free(&context_);
    }

    AVIOContext* get() const noexcept { return context_; }
    explicit operator bool() const noexcept { return context_ != nullptr; }

private:
    AVIOContext* context_ = nullptr;
};

} // namespace zv::audio::ffmpeg
