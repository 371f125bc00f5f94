#pragma once
// One channel: a source, its chain of DSP callbacks and effects, its syncs, attributes and
// display data. A playback channel has a feeder thread that decodes ahead into a ring and is
// mixed by the mixer thread; a decoding channel is read by its caller.
//
// Thread: the public calls are made by the layer's API functions on any thread while they hold
// Control(); Mix/Service only by the mixer thread while it holds the mix lock (TryLockMix).
// Control threads change what the mixer reads only under the mix lock (MixGuard), which the
// mixer never waits for; attribute changes travel through a lock-free command queue.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/Chain_zv.h"
#include "engine/audio/FixedResampler_zv.h"
#include "engine/audio/RateConverter_zv.h"
#include "engine/audio/SampleRing_zv.h"
#include "engine/audio/Source_zv.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::audio {

class SyncDispatcher;

/// What every channel shares with the mixer. Set by the layer at Init.
struct MixEnvironment {
    SyncDispatcher* syncs = nullptr;
    std::atomic<uint32_t> outputRate{44100};
    std::atomic<bool> paced{true};
    std::atomic<int64_t> outputDelayNs{0};   // audio queued ahead of the speakers after the last write
    std::atomic<int64_t> outputDelayAtNs{0}; // when that was measured (steady clock)
    std::atomic<uint32_t> bufferMs{500};

    /// The audio queued ahead of the speakers now: the last measure less the time since.
    int64_t CurrentOutputDelayNs() const noexcept;
    static int64_t NowNs() noexcept;
};

class Channel {
public:
    /// flags: the creation flags (kStreamDecode makes a decoding channel).
    Channel(ChannelHandle handle, std::unique_ptr<Source> source, uint32_t flags,
            MixEnvironment& environment);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ChannelHandle Handle() const noexcept { return handle_; }
    uint32_t Flags() const noexcept { return flags_; }
    bool IsDecode() const noexcept { return (flags_ & kStreamDecode) != 0; }
    const SourceInfo& Info() const noexcept { return info_; }
    ChannelInfo GetInfo() const;
    std::recursive_mutex& Control() noexcept { return control_; }

    // ---- Control threads, under Control(). Errors throw EAudioError.

    /// Allocates what playing needs and starts the feeder thread. Idempotent.
    void PrepareForPlayback();
    bool Attached() const noexcept { return attached_; }
    /// Called by the layer once the mixer has (or no longer has) this channel.
    void SetAttached(bool attached) noexcept { attached_ = attached; }
    /// Starts or resumes; restart first moves to the start.
    void Play(bool restart);
    void Pause();
    void Stop();
    /// kActiveStopped, kActivePlaying, kActiveStalled or kActivePaused.
    uint32_t Activity() const noexcept;

    /// Length in frames (-1 when unknown); position in frames as the caller counts them
    /// (a reverse channel counts down from the length).
    int64_t Length() const noexcept { return info_.lengthFrames; }
    int64_t Position() const noexcept;
    void SetPosition(int64_t frame);
    /// Waits until ms of audio are decoded ahead (or the source ended, or 10 s passed).
    void PreBuffer(uint32_t ms);
    /// Takes the source out of a decoding channel that is being freed.
    std::unique_ptr<Source> ReleaseSource() noexcept { return std::move(source_); }
    /// The source's position in its file (kFilePos... modes).
    std::optional<int64_t> FilePosition(uint32_t mode) const { return source_->FilePosition(mode); }

    /// Sets (timeMs 0) or slides the attributes; NaN keeps one. freq in Hz (0 = the source's
    /// rate), volume 0-1, pan -1..1.
    void SetAttributes(float freq, float volume, float pan, uint32_t timeMs);
    void GetAttributes(float& freq, float& volume, float& pan) const noexcept;
    bool Sliding() const noexcept { return sliding_.load(std::memory_order_relaxed); }

    /// param: for kSyncPos the position in frames as Position() counts them.
    void AddSync(SyncHandle sync, uint32_t type, int64_t param, SyncProc proc, uintptr_t user);
    /// Stops the mixer from firing the sync; the caller then removes it from the dispatcher
    /// (without holding Control(), as a running callback may need it).
    bool RemoveSync(SyncHandle sync);
    void AddDsp(DspHandle dsp, DspProc proc, uintptr_t user, int priority);
    void AddFx(FxHandle fx, std::unique_ptr<Effect> effect, int priority);
    /// Removes a DSP or effect; false when this channel has none with that handle.
    bool RemoveStage(audio::Handle handle);
    /// The effect with this handle or nullptr. Its SetParameters may be called under Control().
    Effect* FindFx(FxHandle fx) const { return chain_.FindFx(fx); }

    /// Decoding channels: reads bytes of float data (advancing). Playback channels: the most
    /// recent output. kDataFft512: 256 floats of spectrum. Returns the byte count.
    int32_t GetData(void* buffer, uint32_t length);
    /// Peak levels of the last ~20 ms (see PeakLevel).
    uint32_t GetLevel();

    // ---- Mixer thread.
    bool TryLockMix() noexcept { return !mixBusy_.exchange(true, std::memory_order_acquire); }
    void UnlockMix() noexcept { mixBusy_.store(false, std::memory_order_release); }
    /// Adds frames output frames of this channel into mix. True when it played.
    bool Mix(float* mix, size_t frames) noexcept;
    /// Takes queued attribute changes while the mixer has nothing to play.
    void Service() noexcept { DrainCommands(); }

private:
    enum State : uint32_t {
        kStopped = kActiveStopped,
        kPlaying = kActivePlaying,
        kStalled = kActiveStalled,
        kPaused = kActivePaused
    };
    struct Ramp {
        double value = 0, target = 0, step = 0;
        int64_t left = 0;
        void Start(double to, int64_t frames) noexcept;
        void Advance(int64_t frames) noexcept;
    };
    struct Command {
        float freq, volume, pan;
        uint32_t timeMs;
    };
    struct SyncSlot {
        SyncHandle handle;
        uint32_t type; // with flags
        int64_t frame; // kSyncPos: play-order frame
        bool armed;
        bool dead; // one-time sync that fired
        SyncProc proc;
        uintptr_t user;
    };
    struct MetaMark {
        int64_t frame;
        uint32_t id;
    };
    /// Holds the mix lock of an attached channel for a scope (control threads).
    class MixGuard {
    public:
        explicit MixGuard(Channel& channel);
        ~MixGuard();

    private:
        Channel& channel_;
        bool held_;
    };

    // Shared by the mixer and decoding reads.
    size_t Pull(float* out, size_t frames) noexcept;
    void Processed(float* frames, size_t count) noexcept;
    void FireSyncs(uint32_t type, uintptr_t data, uint32_t metaId = 0, int64_t dueNs = 0) noexcept;
    static long PullForConverter(void* context, float** data);
    size_t Produce(float* out, size_t frames) noexcept;
    void DrainCommands() noexcept;
    void ApplyCommand(const Command& command) noexcept;
    void PublishAttributes() noexcept;
    int64_t PlayFrameFor(int64_t frame) const noexcept;
    int64_t HeardEnd(uint64_t written) const noexcept;
    void CopyRecent(float* out, size_t frames) const noexcept;
    void ReadDecoded(float* out, size_t frames, size_t& got);
    void FeederLoop();
    void StopFeeder();

    const ChannelHandle handle_;
    const uint32_t flags_;
    MixEnvironment& environment_;
    std::unique_ptr<Source> source_;
    SourceInfo info_;
    bool reversed_ = false;

    std::recursive_mutex control_;
    std::atomic<uint32_t> state_{kStopped};
    bool attached_ = false;
    bool prepared_ = false;

    // Feeder side (under sourceMutex_).
    std::mutex sourceMutex_;
    std::condition_variable_any feederCv_;
    std::thread feeder_;
    std::atomic<bool> feederStop_{false};
    std::atomic<bool> sourceEnded_{false};
    int64_t writtenFrame_ = 0; // play-order frame at the ring's write end
    SampleRing ring_;
    std::array<MetaMark, 16> meta_{};
    std::atomic<uint32_t> metaHead_{0}, metaTail_{0};

    // Mixer side (under the mix lock once attached; else under control_).
    std::atomic<bool> mixBusy_{false};
    Chain chain_;
    std::vector<SyncSlot> syncs_;
    RateConverter converter_; // variable ratio: speed changes
    FixedResampler fixed_;    // the channel's own rate to the output's
    bool converterEngaged_ = false;
    bool inputEnded_ = false;
    int64_t playFrame_ = 0;
    Ramp volume_, pan_, freq_;
    std::vector<float> work_;    // one block of converted output
    std::vector<float> pullBuf_; // input handed to the converter
    std::array<Command, 32> commands_{};
    std::atomic<uint32_t> commandHead_{0}, commandTail_{0};

    // Published for control threads.
    std::atomic<int64_t> position_{0};
    std::atomic<float> publishedFreq_{0}, publishedVolume_{1}, publishedPan_{0};
    std::atomic<bool> sliding_{false};

    // Display history: what went through the chain, with the time it was mixed.
    // Atomic samples (relaxed: plain moves) because readers copy while the mixer writes.
    std::unique_ptr<std::atomic<float>[]> history_;
    size_t historyFrames_ = 0; // a power of two, 0 before playback was prepared
    size_t historyMask_ = 0;
    std::atomic<uint64_t> historyWritten_{0};
    std::atomic<int64_t> historyTimeNs_{0};
    std::atomic<int64_t> historyDelayNs_{0};
};

} // namespace zv::audio
