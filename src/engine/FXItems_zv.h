#pragma once
// The two effects of the audio layer that go on every playing channel: a compressor and a
// ten-band equalizer (one parametric band per effect handle). TzvFXItems owns them and attaches
// them to each new channel, as TzvDSPItems does for the sample processors. Higher priority
// runs first, so a channel's chain is: level meter (100), smart volume (95), pre-amp (90),
// equalizer (10), compressor (5).
//
// Thread: main. The layer applies the effects on its mixer thread and takes new parameters
// at its next block.

#include "core/Classes_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <QString>
#include <array>
#include <vector>

class TzvFXItems;

/// Base of the effects.
class TzvCustomFX : public TZevoObject {
    Q_OBJECT
public:
    TzvCustomFX(TzvFXItems* owner, int priority);

    bool Active() const { return active_; }
    /// When the value changes: attaches to (or detaches from) the current slot's channel, then
    /// Change.
    void SetActive(bool on);
    int Preset() const { return preset_; }
    void SetPreset(int preset);
    int Priority() const { return priority_; }

    /// The library's effect number.
    virtual uint32_t EffectType() const = 0;
    /// When active and the channel exists: adds the effect and keeps its handle.
    virtual void Attach(int slot, zv::audio::ChannelHandle channel);
    /// Removes the effect and clears the handle.
    virtual void Detach(int slot, zv::audio::ChannelHandle channel);
    /// Clears the handle (the effect went with its channel).
    virtual void Forget(int slot);
    /// The effect handle of slot (0 when none).
    zv::audio::FxHandle Handle(int slot) const { return handles_[slot]; }
    /// Hands the parameters to every slot's effect; a refusal shows a warning with the
    /// library's error text.
    void Changed() override;

protected:
    /// Hands this effect's parameters to handle; false when the library refuses them.
    virtual bool ApplyParameters(zv::audio::FxHandle handle) = 0;
    TzvFXItems* Owner() const { return owner_; }

    bool active_ = false;
    int preset_ = 0;

private:
    TzvFXItems* owner_;
    int priority_;
    std::array<zv::audio::FxHandle, kSlotCount> handles_{};
};

/// The compressor (section "Compressor"). Its parameters go to the library as six floats:
/// gain, attack, release, threshold, ratio, pre-delay.
class TzvCompressor : public TzvCustomFX {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int Preset READ Preset WRITE SetPreset)
    Q_PROPERTY(double Gain READ Gain WRITE SetGain)
    Q_PROPERTY(double Attack READ Attack WRITE SetAttack)
    Q_PROPERTY(double Release READ Release WRITE SetRelease)
    Q_PROPERTY(double Threshold READ Threshold WRITE SetThreshold)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(double Predelay READ Predelay WRITE SetPredelay)
public:
    explicit TzvCompressor(TzvFXItems* owner);
    uint32_t EffectType() const override { return zv::audio::kFxCompressor; }

    double Gain() const { return gain_; }
    void SetGain(double v) { Set(gain_, v); }
    double Attack() const { return attack_; }
    void SetAttack(double v) { Set(attack_, v); }
    double Release() const { return release_; }
    void SetRelease(double v) { Set(release_, v); }
    double Threshold() const { return threshold_; }
    void SetThreshold(double v) { Set(threshold_, v); }
    double Ratio() const { return ratio_; }
    void SetRatio(double v) { Set(ratio_, v); }
    double Predelay() const { return predelay_; }
    void SetPredelay(double v) { Set(predelay_, v); }

    /// The parameter record handed to the library.
    zv::audio::FxCompressor Parameters() const;
    /// The base Changed, then ZM_COMPRESSORCHANGED.
    void Changed() override;

protected:
    bool ApplyParameters(zv::audio::FxHandle handle) override;

private:
    void Set(double& field, double value);
    double gain_ = 2.0, attack_ = 0.01, release_ = 50.0, threshold_ = -10.0, ratio_ = 10.0, predelay_ = 0.0;
};

/// One band of the equalizer: its gain in dB and one effect handle per slot.
struct TzvEQBand {
    double Gain = 0;
    std::array<zv::audio::FxHandle, kSlotCount> Handles{};
};

/// A row of the preset table.
struct TzvEQPreset {
    int Index;
    const char* Name;
    int PreAmp;
    std::array<int, 10> Gains;
};

/// The ten-band equalizer (section "Equalizer"): bands at 80 ... 16000 Hz, 10 semitones wide.
class TzvEqualizer : public TzvCustomFX {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int Preset READ Preset WRITE SetPreset)
    Q_PROPERTY(QString Gains READ Gains WRITE SetGains)
public:
    static constexpr int kBandCount = 10;
    static constexpr std::array<double, kBandCount> kCentres = {80,   100,  125,  250,  500,
                                                                1000, 2000, 4000, 8000, 16000};
    static constexpr double kBandwidth = 10.0;
    /// Preset -1: the bands were changed by hand; -2: after "Reset".
    static constexpr int kCustom = -1;
    static constexpr int kReset = -2;

    explicit TzvEqualizer(TzvFXItems* owner);
    uint32_t EffectType() const override { return zv::audio::kFxParamEq; }

    /// Adds one effect per band when active.
    void Attach(int slot, zv::audio::ChannelHandle channel) override;
    void Detach(int slot, zv::audio::ChannelHandle channel) override;
    void Forget(int slot) override;
    const TzvEQBand& Band(int index) const { return bands_[size_t(index)]; }
    /// Stores a band's gain (dB) and runs Change.
    void SetBandGain(int index, double gain);
    /// The panel's band slider: inside one update, unless a preset is being applied the preset
    /// becomes custom and the equalizer is switched on; then the band takes gain.
    void ChangeBand(int index, double gain);
    /// Applies a preset of the table (0-9, or kReset) inside one update: the pre-amp level and
    /// the ten gains, the preset index, and the equalizer switched on. The current preset
    /// again changes nothing. False for an index the table does not have.
    bool ApplyPreset(int index);

    /// The band gains rounded to integers, joined by ";".
    QString Gains() const;
    /// Bands 0-8 take the integers before each ";" (0 for one that is not an integer), band 9
    /// the rest of the text as a number; bands the text does not reach become 0.
    void SetGains(const QString& text);

    /// Hands {centre, bandwidth, gain} to every band's effect (refusals ignored), then posts
    /// ZM_EQUALIZERCHANGED.
    void Changed() override;
    /// The stored settings; Gains also as a person writes it into the settings file, without
    /// quotes ("Gains=0;0;0;0;0;12;0;0;0;0"), where the settings store would stop at the first
    /// ";" (it starts a comment there).
    bool LoadSettings() override;
    /// The gains handed to the library for a channel at rate Hz: those that make the summed
    /// response meet every band's gain at its centre, or the band gains themselves when the
    /// library's range cannot do that.
    std::array<double, kBandCount> LibraryGains(double rate) const;

    static const std::vector<TzvEQPreset>& Presets();
    /// The preset row of index, or nullptr.
    static const TzvEQPreset* FindPreset(int index);
    /// The preset with this name (without regard to case), or nullptr.
    static const TzvEQPreset* FindPreset(const QString& name);
    /// The panel's caption for a preset index ("Equalizer - Rock", "Equalizer - Custom",
    /// "Equalizer").
    static QString Caption(int preset);

protected:
    bool ApplyParameters(zv::audio::FxHandle) override { return true; }

private:
    void ApplyBands(int slot);
    std::array<TzvEQBand, kBandCount> bands_;
    bool applyingPreset_ = false;
};

/// Owns the effects (registered at start-up: compressor, equalizer) and attaches them to each
/// new channel: ZM_CHANNELCREATED makes the slot current and runs Attach then Change for each;
/// ZM_CHANNELFREED forgets the slot's effects, which go with the channel.
class TzvFXItems : public TzvChannelItems {
    Q_OBJECT
public:
    TzvFXItems();
    ~TzvFXItems() override;
    static TzvFXItems& Instance();
    static TzvFXItems* Existing();

    /// The registered effect of class T, or nullptr.
    template <class T> T* FindEffect() const {
        for (const auto& e : effects_)
            if (auto* found = dynamic_cast<T*>(e.get())) return found;
        return nullptr;
    }

protected:
    /// Attaches every effect, each followed by its Change.
    void AttachItems(int slot, zv::audio::ChannelHandle channel) override;
    /// Forgets the slot's effects: they go with the channel.
    void FreeItems(int slot) override;

private:
    std::vector<TzvObjectPtr<TzvCustomFX>> effects_;
};
