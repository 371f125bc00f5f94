#pragma once
// Hands a small value from control threads to the mixer without locks: the writer publishes a
// new version, the mixer picks it up at its next block when it is complete (a sequence lock
// over atomic words, so neither side waits).
//
// Thread: Store from any thread, but writers must be serialised by the caller; Take on one
// reader thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zv::audio {

template <class T> class Mailbox {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);

public:
    void Store(const T& value) noexcept {
        uint32_t words[kWords];
        std::memcpy(words, &value, sizeof(T));
        const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed); // odd: writing
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < kWords; ++i)
            words_[i].store(words[i], std::memory_order_relaxed);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    /// Copies the value into out when a complete version newer than the last one taken exists.
    bool Take(T& out) noexcept {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1) || before == taken_) return false;
        uint32_t words[kWords];
        for (size_t i = 0; i < kWords; ++i)
            words[i] = words_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) != before) return false; // try next block
        std::memcpy(&out, words, sizeof(T));
        taken_ = before;
        return true;
    }

private:
    static constexpr size_t kWords = sizeof(T) / 4;
    std::atomic<uint32_t> sequence_{0};
    std::array<std::atomic<uint32_t>, kWords> words_{};
    uint32_t taken_ = 0;
};

} // namespace zv::audio
