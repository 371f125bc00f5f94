/*
 * Owns one AVCodecContext and frees it in the destructor. A move hands the pointer on and leaves
 * the source null; a default-constructed object, or one whose allocation failed, also holds null,
 * which operator bool reports.
 */
#pragma once
// Move-only owner of an AVCodecContext.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <utility>

namespace zv::audio::ffmpeg {

class CodecContext {
public:
    CodecContext() = default;
    /// Allocates a context for codec; check with operator bool.
    explicit CodecContext(const AVCodec* codec) : context_(avcodec_alloc_context3(codec)) {}
    CodecContext(CodecContext&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    CodecContext& operator=(CodecContext&& other) noexcept {
        // Swapping hands this object's old context to other, which frees it when it is destroyed.
        std::swap(context_, other.context_);
        return *this;
    }
    CodecContext(const CodecContext&) = delete;
    CodecContext& operator=(const CodecContext&) = delete;
    ~CodecContext() { avcodec_free_context(&context_); }

    AVCodecContext* get() const noexcept { return context_; }
    AVCodecContext* operator->() const noexcept { return context_; }
    explicit operator bool() const noexcept { return context_ != nullptr; }

private:
    AVCodecContext* context_ = nullptr;
};

} // namespace zv::audio::ffmpeg
