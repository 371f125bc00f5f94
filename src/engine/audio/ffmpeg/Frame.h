/*
 * Wraps an AVFrame and an AVPacket. Each is allocated in the constructor and freed in the
 * destructor, and an allocation failure throws, so a constructed object holds one until it is
 * moved from. Unref empties the contents for reuse but keeps the allocated object.
 */
#pragma once
// Move-only owners of AVFrame and AVPacket.

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <new>
#include <utility>

namespace zv::audio::ffmpeg {

class Frame {
public:
    /// Throws std::bad_alloc when FFmpeg cannot allocate.
    Frame() : frame_(av_frame_alloc()) {
        if (!frame_) throw std::bad_alloc();
    }
    // A moved-from Frame holds null and should only be destroyed or assigned to.
    Frame(Frame&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
    Frame& operator=(Frame&& other) noexcept {
        // The frame this object held goes to other and is freed along with it.
        std::swap(frame_, other.frame_);
        return *this;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { av_frame_free(&frame_); }

    AVFrame* get() const noexcept { return frame_; }
    AVFrame* operator->() const noexcept { return frame_; }
    void Unref() noexcept { av_frame_unref(frame_); }

private:
    AVFrame* frame_;
};

class Packet {
public:
    /// Throws std::bad_alloc when FFmpeg cannot allocate.
    Packet() : packet_(av_packet_alloc()) {
        if (!packet_) throw std::bad_alloc();
    }
    // As with Frame, the moved-from Packet is left holding null.
    Packet(Packet&& other) noexcept : packet_(std::exchange(other.packet_, nullptr)) {}
    Packet& operator=(Packet&& other) noexcept {
        std::swap(packet_, other.packet_);
        return *this;
    }
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;
    ~Packet() { av_packet_free(&packet_); }

    AVPacket* get() const noexcept { return packet_; }
    AVPacket* operator->() const noexcept { return packet_; }
    void Unref() noexcept { av_packet_unref(packet_); }

private:
    AVPacket* packet_;
};

} // namespace zv::audio::ffmpeg
