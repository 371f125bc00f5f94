#pragma once
// The sample processors that work on every playing channel, in place on its stereo float
// frames, in this order: the level meter measures the track's loudness (its VRMS figure, kept
// in the library record once most of the track has played), smart volume scales the samples
// so every track plays at about the same loudness, and the pre-amp adds a fixed gain.
// TzvDSPItems owns them and attaches them to each new channel of the engine's channel pair.
//
// Thread: main for everything but Process, which runs on the audio layer's mixer thread (or
// the thread reading a decoding channel). Process reads settings as single atomic words,
// changes only the per-slot state that Attach reset before the callback was installed, and
// never blocks, allocates or posts: what it has to announce goes through an atomic word that
// a main-thread timer turns into a message.

#include "core/Classes_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class TzvDSPItems;

/// The channel slots of the engine's channel pair.
inline constexpr int kSlotCount = 2;

/// What the containers of the chain share: the channel of each slot of the engine's channel
/// pair and the current slot. ZM_CHANNELCREATED makes the slot current and runs AttachChannel;
/// ZM_CHANNELFREED of the slot's channel runs FreeChannel.
class TzvChannelItems : public TZevoObject {
    Q_OBJECT
public:
    /// Remembers channel for slot, makes it current and attaches the items (AttachItems).
    void AttachChannel(int slot, zv::audio::ChannelHandle channel);
    /// Frees the slot's items (FreeItems) and forgets its channel.
    void FreeChannel(int slot);
    int CurrentSlot() const { return current_; }
    zv::audio::ChannelHandle SlotChannel(int slot) const { return channels_[slot]; }

protected:
    virtual void AttachItems(int slot, zv::audio::ChannelHandle channel) = 0;
    virtual void FreeItems(int slot) = 0;
    void WndProc(TzvMessage& msg) override;

private:
    int current_ = 0;
    std::array<zv::audio::ChannelHandle, kSlotCount> channels_{};
};

/// Base of the processors. Attach installs the layer's processing callback with the
/// processor's priority and the slot as user value.
class TzvCustomDSP : public TZevoObject {
    Q_OBJECT
public:
    TzvCustomDSP(TzvDSPItems* owner, int priority);

    bool IsActive() const { return active_.load(std::memory_order_relaxed); }
    int Priority() const { return priority_; }
    /// The processing handle of slot (0 when not attached).
    zv::audio::DspHandle Handle(int slot) const { return handles_[slot].load(std::memory_order_acquire); }

    /// When active and channel exists: installs the callback and keeps the handle.
    virtual void Attach(int slot, zv::audio::ChannelHandle channel);
    /// Removes the callback (when it returns the mixer no longer runs it) and clears the handle.
    virtual void Detach(int slot, zv::audio::ChannelHandle channel);
    /// Clears the handle (the callback went with its channel).
    virtual void Forget(int slot);
    /// Processes length bytes of interleaved stereo floats of slot's channel in place.
    virtual void Process(int slot, float* buffer, uint32_t length) noexcept;

protected:
    TzvDSPItems* Owner() const { return owner_; }
    std::atomic<bool> active_{true};

private:
    TzvDSPItems* owner_;
    int priority_;
    std::array<std::atomic<zv::audio::DspHandle>, kSlotCount> handles_{};
};

/// Measures the loudness of what plays: the mean power of 0.05-second blocks goes into a
/// histogram of 0.01 dB bins; the loudness is the level the loudest 5 % of the blocks reach.
/// Always active; stores nothing.
class TzvLevelMeter : public TzvCustomDSP {
    Q_OBJECT
public:
    explicit TzvLevelMeter(TzvDSPItems* owner);

    /// Resets the slot, reads the channel's layout and the track's stored VRMS.
    void Attach(int slot, zv::audio::ChannelHandle channel) override;
    /// After more than 90 % of the stream was heard, stores Loudness into the library record
    /// of the file ("Database"); shorter plays leave it alone.
    void Detach(int slot, zv::audio::ChannelHandle channel) override;
    void Process(int slot, float* buffer, uint32_t length) noexcept override;

    /// The stored figure when known, else the measured loudness in dB (negative), 0 while fewer
    /// than 21 blocks were measured. Any thread.
    double Loudness(int slot) const;
    /// The track came with a stored figure.
    bool IsKnown(int slot) const { return slots_[slot].known.load(std::memory_order_relaxed); }
    /// Sample values (frames x 2) processed since Attach.
    int64_t SampleValuesSeen(int slot) const { return slots_[slot].seen.load(std::memory_order_relaxed); }

    static constexpr int kBins = 8001;

private:
    struct Slot {
        std::atomic<int64_t> seen{0};
        double left = 0, right = 0;
        int64_t frames = 0;
        int64_t blockFrames = 1;
        int channels = 2;
        std::array<std::atomic<uint32_t>, kBins> histogram{};
        uint32_t total = 0;
        std::atomic<double> measured{0}; // the walk's result, refreshed with each block
        std::atomic<double> figure{0};
        std::atomic<bool> known{false};
        QString fileName; // main thread only
        int64_t lengthBytes = 0;
    };
    void Measure(Slot& s) noexcept;

    std::array<Slot, kSlotCount> slots_;
};

/// Brings every track to TargetLevel: with the stored VRMS at once, otherwise (UsePrediction)
/// by the running measurement, falling at once and rising by Attack dB every PreDelay ms. The
/// gain never rises by more than 12 dB. Section "SmartVolume".
class TzvSmartVolume : public TzvCustomDSP {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int TargetLevel READ TargetLevel WRITE SetTargetLevel)
    Q_PROPERTY(bool UsePrediction READ UsePrediction WRITE SetUsePrediction)
    Q_PROPERTY(float Attack READ Attack WRITE SetAttack)
    Q_PROPERTY(int PreDelay READ PreDelay WRITE SetPreDelay)
    Q_PROPERTY(bool PreAmp READ PreAmp WRITE SetPreAmp)
    Q_PROPERTY(int PreAmpLevel READ PreAmpLevel WRITE SetPreAmpLevel)

public:
    explicit TzvSmartVolume(TzvDSPItems* owner);
    ~TzvSmartVolume() override;

    bool Active() const { return IsActive(); }
    /// Attaches to (or detaches from) the channels of both slots, then Change.
    void SetActive(bool on);
    int TargetLevel() const { return targetLevel_; }
    void SetTargetLevel(int dB);
    bool UsePrediction() const { return usePrediction_; }
    void SetUsePrediction(bool on);
    float Attack() const { return attack_; }
    void SetAttack(float dB);
    int PreDelay() const { return preDelay_; }
    void SetPreDelay(int ms);
    bool PreAmp() const { return preAmp_; }
    void SetPreAmp(bool on);
    int PreAmpLevel() const { return preAmpLevel_; }
    void SetPreAmpLevel(int dB);

    void Attach(int slot, zv::audio::ChannelHandle channel) override;
    void Process(int slot, float* buffer, uint32_t length) noexcept override;
    /// Posts ZM_SMARTVOLUMECHANGED with wParam 0 when active, 1 when not.
    void Changed() override;

    /// The slot's current gain (before the pre-amp factor). Any thread.
    double Gain(int slot) const { return slots_[slot].published.load(std::memory_order_relaxed); }

    /// How often at most the mixer's steering state reaches the main loop, in ms.
    static constexpr int kStatePostMs = 100;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    /// Stores a setting (one atomic word the mixer reads) and runs Change when it differs.
    template <class T> void Store(std::atomic<T>& setting, T value) {
        if (setting.exchange(value) != value) Change();
    }
    struct Slot {
        double gain = 0.5;
        int64_t counter = 0;
        int64_t bytesPerSecond = 0;
        std::atomic<double> published{0.5};
        std::atomic<int> state{0};
        int posted = 0; // main thread
    };
    std::array<Slot, kSlotCount> slots_;
    std::atomic<const TzvLevelMeter*> meter_{nullptr};
    std::atomic<int> targetLevel_{-17};
    std::atomic<bool> usePrediction_{true};
    std::atomic<float> attack_{0.35f};
    std::atomic<int> preDelay_{200};
    std::atomic<bool> preAmp_{true};
    std::atomic<int> preAmpLevel_{3};
    int stateTimer_ = 0;
};

/// A fixed gain of Level dB on every channel. Section "PreAmp".
class TzvPreAmp : public TzvCustomDSP {
    Q_OBJECT
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
public:
    explicit TzvPreAmp(TzvDSPItems* owner);
    int Level() const { return level_; }
    /// Stores the level and runs Change (ZM_PREAMPCHANGED).
    void SetLevel(int dB);
    /// Stores the level without a notification (the equalizer panel's own slider).
    void WriteLevel(int dB);
    void Process(int slot, float* buffer, uint32_t length) noexcept override;
    void Changed() override;

private:
    std::atomic<int> level_{3};
    std::atomic<float> factor_{1.4125376f};
};

/// Owns the processors (registered at start-up: level meter, smart volume, pre-amp) and
/// attaches them to every channel the engine creates: ZM_CHANNELCREATED makes the slot
/// current and attaches in order; ZM_CHANNELFREED detaches every processor, then forgets.
class TzvDSPItems : public TzvChannelItems {
    Q_OBJECT
public:
    TzvDSPItems();
    ~TzvDSPItems() override;
    /// The one container, created on first use (main thread).
    static TzvDSPItems& Instance();
    static TzvDSPItems* Existing();

    /// Registers a processor class once (a second registration does nothing).
    template <class T> T& Register() {
        if (T* present = FindProcessor<T>()) return *present;
        auto* processor = ZevoCreate<T>(this);
        Adopt(processor);
        return *processor;
    }
    /// The registered processor of class T, or nullptr.
    template <class T> T* FindProcessor() const {
        for (const auto& p : processors_)
            if (auto* found = dynamic_cast<T*>(p.get())) return found;
        return nullptr;
    }
    const std::vector<TzvObjectPtr<TzvCustomDSP>>& Processors() const { return processors_; }

    /// The layer's callback: runs the processor whose handle for the slot (user) is handle.
    static void Callback(zv::audio::DspHandle handle, zv::audio::ChannelHandle channel, float* buffer,
                         uint32_t length, uintptr_t user);

protected:
    /// Attaches every processor in order, each followed by its Change.
    void AttachItems(int slot, zv::audio::ChannelHandle channel) override;
    /// Detaches every processor, then forgets the slot.
    void FreeItems(int slot) override;

private:
    void Adopt(TzvCustomDSP* processor);

    std::vector<TzvObjectPtr<TzvCustomDSP>> processors_;
    // What the mixer thread walks: fixed, filled before any channel exists.
    static constexpr int kMaxProcessors = 8;
    std::array<std::atomic<TzvCustomDSP*>, kMaxProcessors> table_{};
    inline static std::atomic<TzvDSPItems*> live_{nullptr}; // for the callback
};
