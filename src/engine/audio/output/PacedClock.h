#pragma once
// A sound card's clock for outputs without hardware: frames are "played" at the rate from the
// moment they are written, a write waits while the buffer is full, and when the buffer runs
// empty the card stops until the next write, as a real device does after an underrun.
//
// Thread: the mixer thread.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace zv::audio {

class PacedClock {
public:
    void Start(uint32_t rate, size_t capacityFrames) noexcept {
        rate_ = rate;
        capacity_ = std::max<size_t>(capacityFrames, 1);
        Restart();
    }

    /// Waits until count frames fit into the buffer, then queues them.
    void Write(size_t count) noexcept {
        size_t queued = Queued();
        if (queued + count > capacity_) {
            const double wait = double(queued + count - capacity_) / rate_;
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            queued = Queued();
        }
        written_ += count;
    }

    /// Frames written and not yet played.
    size_t Queued() noexcept {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const auto played = uint64_t(elapsed * rate_);
        if (played >= written_) {
            Restart(); // ran empty: the clock starts again with the next write
            return 0;
        }
        return size_t(written_ - played);
    }

    void Restart() noexcept {
        start_ = Clock::now();
        written_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
    uint64_t written_ = 0;
    uint32_t rate_ = 44100;
    size_t capacity_ = 1;
};

} // namespace zv::audio
