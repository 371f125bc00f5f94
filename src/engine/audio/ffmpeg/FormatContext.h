#pragma once
// Move-only owner of an opened AVFormatContext (demuxer over a file or custom I/O).

extern "C" {
#include <libavformat/avformat.h>
}

#include <utility>

namespace zv::audio::ffmpeg {

class FormatContext {
public:
    FormatContext() = default;
    /// Takes over a context opened by avformat_open_input.
    explicit FormatContext(AVFormatContext* context) noexcept : context_(context) {}
    FormatContext(FormatContext&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    FormatContext& operator=(FormatContext&& other) noexcept {
        std::swap(context_, other.context_);
        return *this;
    }
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;
    ~FormatContext() { avformat_close_input(&context_); }

    AVFormatContext* get() const noexcept { return context_; }
    AVFormatContext* operator->() const noexcept { return context_; }
    explicit operator bool() const noexcept { return context_ != nullptr; }

private:
    AVFormatContext* context_ = nullptr;
};

} // namespace zv::audio::ffmpeg
