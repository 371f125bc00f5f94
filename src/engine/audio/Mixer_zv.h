#pragma once
// The mixer thread: every block it mixes the playing channels (each with its chain, volume,
// pan and rate conversion), applies the global volume and writes to the output, keeping only
// a short period (kMixAheadMs, or the playback buffer when that is shorter) mixed ahead of the
// speakers. The rest of the playback buffer stays decoded but unmixed in each channel's ring,
// so a pause, a volume change, a seek or an effect change is heard within that period. When nothing has
// played for a buffer length it lets the output idle and sleeps until a channel starts.
//
// Thread: Start/Stop/Attach/Detach/Wake on control threads; the loop on its own thread. The
// loop never waits on a lock, never allocates and never touches Qt; it waits only for the
// output's clock (or, unpaced, for the decoders).

#include "engine/audio/Channel_zv.h"
#include "engine/audio/output/Output.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::audio {

class Mixer {
public:
    static constexpr size_t kMaxChannels = 64;
    /// Audio mixed ahead of the speakers at most, in ms: the delay before a change is heard.
    static constexpr uint32_t kMixAheadMs = 50;
    /// The device buffer for a playback buffer of bufferMs.
    static uint32_t DeviceBufferMs(uint32_t bufferMs) noexcept {
        return bufferMs < kMixAheadMs ? bufferMs : kMixAheadMs;
    }

    /// Takes an opened output; environment is shared with the channels.
    Mixer(std::unique_ptr<Output> output, MixEnvironment& environment);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void Start();
    /// Stops the thread and closes the output.
    void Stop();

    /// Adds a prepared channel; false when all slots are taken.
    bool Attach(Channel* channel);
    /// Removes the channel; when it returns the mixer no longer uses it.
    void Detach(Channel* channel);
    /// A channel started: leave idle.
    void Wake();
    /// The global stream volume, 0-1.
    void SetGlobalVolume(float volume) noexcept { globalVolume_.store(volume); }
    /// True once the output failed; the mixer then keeps time with the clock alone.
    bool OutputFailed() const noexcept { return outputFailed_.load(); }
    Output& GetOutput() noexcept { return *output_; }
    /// Blocks mixed since Start (for tests and measurements).
    uint64_t Blocks() const noexcept { return blocks_.load(); }

private:
    static constexpr int kRealtimePriority = 5;
    static constexpr int kNiceValue = -11;
    static void RaisePriority() noexcept;
    void Run();
    /// Mixes every channel; active tells whether any channel is still playing or stalled.
    bool MixBlock(float* mix, size_t frames, bool& active) noexcept;

    std::unique_ptr<Output> output_;
    MixEnvironment& environment_;
    std::array<std::atomic<Channel*>, kMaxChannels> slots_{};
    std::atomic<uint64_t> epoch_{0}; // odd while the loop is inside a block
    std::atomic<bool> running_{false};
    std::atomic<float> globalVolume_{1.0f};
    std::atomic<bool> outputFailed_{false};
    std::atomic<uint64_t> blocks_{0};
    std::mutex idleMutex_;
    std::condition_variable idleCv_;
    bool wake_ = false;
    std::thread thread_;
};

} // namespace zv::audio
