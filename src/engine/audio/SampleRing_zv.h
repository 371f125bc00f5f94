#pragma once
// A lock-free ring of stereo float frames between one producer thread (the channel's feeder)
// and one consumer thread (the mixer). Neither side ever waits or allocates.
//
// Thread: Write/Writable on the producer only; Read/Readable/DiscardAll on the consumer only
// (or on a thread that has stopped the other side); Filled() anywhere.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zv::audio {

class SampleRing {
public:
    SampleRing() = default;
    /// Allocates room for at least frames frames (rounded up to a power of two). Not while in use.
    void Allocate(size_t frames) {
        size_t capacity = 1024;
        while (capacity < frames)
            capacity <<= 1;
        buffer_.assign(capacity * 2, 0.0f);
        mask_ = capacity - 1;
        write_.store(0, std::memory_order_relaxed);
        read_.store(0, std::memory_order_relaxed);
    }
    size_t Capacity() const noexcept { return mask_ + 1; }
    size_t Filled() const noexcept {
        return size_t(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
    }
    size_t Writable() const noexcept { return Capacity() - Filled(); }

    /// Producer: appends up to frames frames; returns how many fitted.
    size_t Write(const float* data, size_t frames) noexcept {
        const uint64_t w = write_.load(std::memory_order_relaxed);
        const uint64_t r = read_.load(std::memory_order_acquire);
        const size_t count = std::min(frames, Capacity() - size_t(w - r));
        Copy(buffer_.data(), size_t(w & mask_), data, count, true);
        write_.store(w + count, std::memory_order_release);
        return count;
    }

    /// Consumer: takes up to frames frames into out; returns how many.
    size_t Read(float* out, size_t frames) noexcept {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        const size_t count = std::min(frames, size_t(w - r));
        Copy(out, size_t(r & mask_), nullptr, count, false);
        read_.store(r + count, std::memory_order_release);
        return count;
    }

    /// Consumer (or with the producer stopped): drops everything buffered.
    void DiscardAll() noexcept {
        read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
    }

private:
    // Copies count frames between the ring (starting at slot) and the linear buffer.
    void Copy(float* target, size_t slot, const float* source, size_t count, bool intoRing) noexcept {
        const size_t first = std::min(count, Capacity() - slot);
        if (intoRing) {
            std::memcpy(target + 2 * slot, source, first * 2 * sizeof(float));
            std::memcpy(target, source + 2 * first, (count - first) * 2 * sizeof(float));
        } else {
            std::memcpy(target, buffer_.data() + 2 * slot, first * 2 * sizeof(float));
            std::memcpy(target + 2 * first, buffer_.data(), (count - first) * 2 * sizeof(float));
        }
    }

    std::vector<float> buffer_;
    size_t mask_ = 0;
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
};

} // namespace zv::audio
