/*
 * Keeps the effects placed on the channel of each playback slot: TzvFXItems creates a compressor
 * and an equalizer, attaches them to a slot's channel in AttachItems and drops their handles in
 * FreeItems. Each effect holds one library handle per slot and applies its values as it attaches,
 * so a channel starts with current settings; later edits call Change, and Changed reapplies the
 * values to every slot with a handle and posts a change message. The equalizer places one
 * parametric-EQ effect per band and solves for library gains so that the overlapping bands sum to
 * the wanted curve.
 */
#include "engine/FXItems_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/MessageBox_zv.h"
#include "core/RegularFile_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/Engine_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/effects/ParamEq.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <optional>

namespace audio = zv::audio;

// ---- TzvCustomFX.

TzvCustomFX::TzvCustomFX(TzvFXItems* owner, int priority)
    : TZevoObject(/*noRegistration=*/true), owner_(owner), priority_(priority) {}

// Toggling attaches to or detaches from the current slot's channel only; other slots receive the
// effect when AttachItems runs for them.
void TzvCustomFX::SetActive(bool on) {
    if (on == active_) return;
    active_ = on;
    const int slot = owner_->CurrentSlot();
    if (on)
        Attach(slot, owner_->SlotChannel(slot));
    else
        Detach(slot, owner_->SlotChannel(slot));
    Change();
}

void TzvCustomFX::SetPreset(int preset) {
    if (preset == preset_) return;
    preset_ = preset;
    Change();
}

void TzvCustomFX::Attach(int slot, audio::ChannelHandle channel) {
    // Nothing is added while inactive, without a channel, or when the slot already holds a handle,
    // so repeated attaches never stack effects.
    if (!active_ || channel == 0 || handles_[slot] != 0) return;
    handles_[slot] = audio::ChannelSetFX(channel, EffectType(), priority_);
    // The channel may start before the deferred Changed runs: it starts with these values.
    if (handles_[slot] != 0) ApplyParameters(handles_[slot]);
}

void TzvCustomFX::Detach(int slot, audio::ChannelHandle channel) {
    // The handle is cleared in every case, so a later Attach can add the effect again.
    if (handles_[slot] != 0 && channel != 0) audio::ChannelRemoveFX(channel, handles_[slot]);
    handles_[slot] = 0;
}

void TzvCustomFX::Forget(int slot) {
    // Used by FreeItems: the handle is dropped without a library call, so nothing is removed from
    // any channel.
    handles_[slot] = 0;
}

void TzvCustomFX::Changed() {
    if (!active_) return;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Slots without a handle are skipped; the first refusal shows one warning with the
        // library's error text and leaves the later slots untouched.
        if (handles_[slot] == 0 || ApplyParameters(handles_[slot])) continue;
        ShowWarning(TzvEngine::ErrorText(audio::ErrorGetCode()));
        return;
    }
}

// ---- TzvCompressor.

TzvCompressor::TzvCompressor(TzvFXItems* owner) : TzvCustomFX(owner, 5) {
    SetSection(QStringLiteral("Compressor"));
    SetStoresSettings(true);
}

void TzvCompressor::Set(double& field, double value) {
    // An equal value does not call Change, so rewriting a setting with its current value does no
    // library work.
    if (field == value) return;
    field = value;
    Change();
}

audio::FxCompressor TzvCompressor::Parameters() const {
    return {float(gain_),      float(attack_), float(release_),
            float(threshold_), float(ratio_),  float(predelay_)};
}

bool TzvCompressor::ApplyParameters(audio::FxHandle handle) {
    return audio::FXSetParameters(handle, Parameters());
}

void TzvCompressor::Changed() {
    TzvCustomFX::Changed();
    // Posted even when the effect is inactive and the base applied nothing.
    PostToAll(ZM_COMPRESSORCHANGED);
}

// ---- TzvEqualizer.

const std::vector<TzvEQPreset>& TzvEqualizer::Presets() {
    // Each row: index, name, the level ApplyPreset writes to the pre-amp, then one gain per band.
    static const std::vector<TzvEQPreset> presets = {
        {0, "Zevo default", 3, {2, 1, -1, 0, 1, 0, -1, 0, 1, 2}},
        {1, "Rock", 3, {-1, 1, 2, 3, -1, -1, 0, 0, 4, 4}},
        {2, "Metal", 2, {-4, 0, 0, 0, 0, 0, 3, 0, 3, 1}},
        {3, "Dance", 4, {-1, 4, 5, 1, -1, -1, 0, 0, 4, 4}},
        {4, "Techno", 2, {-6, 1, 4, -1, -1, -2, 0, 0, 5, 5}},
        {5, "Jazz", 4, {0, 0, 0, 3, 3, 3, 0, 2, 4, 4}},
        {6, "Acoustic", 2, {0, 1, 2, 0, 0, 0, 0, 0, 2, 2}},
        {7, "Classical", 0, {0, 6, 6, 3, 0, 0, 0, 0, 2, 2}},
        {8, "Blues", 4, {-1, 0, 2, 1, 0, 0, 0, 0, -1, -3}},
        {9, "Reggae", 4, {-1, 0, 0, -3, 0, 3, 4, 0, 3, 4}},
        {kReset, "Reset", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    return presets;
}

const TzvEQPreset* TzvEqualizer::FindPreset(int index) {
    for (const TzvEQPreset& preset : Presets())
        if (preset.Index == index) return &preset;
    return nullptr;
}

// Names match without regard to case: "rock" finds the Rock row.
const TzvEQPreset* TzvEqualizer::FindPreset(const QString& name) {
    for (const TzvEQPreset& preset : Presets())
        if (name.compare(QLatin1String(preset.Name), Qt::CaseInsensitive) == 0) return &preset;
    return nullptr;
}

QString TzvEqualizer::Caption(int preset) {
    const QString title = QStringLiteral("Equalizer");
    // Caption(1) gives "Equalizer - Rock"; an unknown index, or a negative one other than kCustom,
    // gives the plain title.
    if (preset == kCustom) return title + QStringLiteral(" - Custom");
    if (preset >= 0)
        if (const TzvEQPreset* row = FindPreset(preset)) return title + QStringLiteral(" - ") + row->Name;
    return title;
}

TzvEqualizer::TzvEqualizer(TzvFXItems* owner) : TzvCustomFX(owner, 10) {
    SetSection(QStringLiteral("Equalizer"));
    SetStoresSettings(true);
    // Starts with the same gains as the "Zevo default" row.
    SetGains(QStringLiteral("2;1;-1;0;1;0;-1;0;1;2"));
}

namespace {

/// The text after "key=" in section of the settings file as it stands on its line, for a value
/// written without quotes; none when the key is missing or its value is quoted.
std::optional<QString> UnquotedSettingsText(const QString& section, const QString& key) {
    QFile file;
    // A file that is missing or cannot be opened gives none.
    if (!OpenRegularFile(file, SettingsFilePath())) return std::nullopt;
    const QString header = u'[' + section + u']';
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each section header switches matching on or off; it must equal "[section]" exactly
            // after trimming.
            inSection = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals <= 0 skips lines with no "=" and lines that begin with it, which have no key.
        if (!inSection || equals <= 0 || line.left(equals).trimmed() != key) continue;
        const QString value = line.mid(equals + 1).trimmed();
        if (value.startsWith(u'"')) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

bool TzvEqualizer::LoadSettings() {
    const bool found = TzvCustomFX::LoadSettings();
    // Only when the base load found settings does an unquoted Gains text override what it set; a
    // quoted value keeps the base result.
    if (found)
        if (const std::optional<QString> gains = UnquotedSettingsText(Section(), QStringLiteral("Gains")))
            SetGains(*gains);
    return found;
}

void TzvEqualizer::Attach(int slot, audio::ChannelHandle channel) {
    // Adds a library effect for each band that has none in this slot, then sets every band's
    // values together.
    if (!active_ || channel == 0) return;
    for (TzvEQBand& band : bands_)
        if (band.Handles[slot] == 0)
            band.Handles[slot] = audio::ChannelSetFX(channel, EffectType(), Priority());
    ApplyBands(slot);
}

void TzvEqualizer::Detach(int slot, audio::ChannelHandle channel) {
    for (TzvEQBand& band : bands_) {
        if (band.Handles[slot] != 0 && channel != 0) audio::ChannelRemoveFX(channel, band.Handles[slot]);
        band.Handles[slot] = 0;
    }
}

void TzvEqualizer::Forget(int slot) {
    for (TzvEQBand& band : bands_)
        band.Handles[slot] = 0;
}

void TzvEqualizer::SetBandGain(int index, double gain) {
    // Indexes outside the bands are ignored.
    if (index < 0 || index >= kBandCount) return;
    bands_[size_t(index)].Gain = gain;
    Change();
}

void TzvEqualizer::ChangeBand(int index, double gain) {
    BeginUpdate();
    // A band moved by hand turns the preset into Custom and switches the equalizer on;
    // applyingPreset_ stops this during ApplyPreset.
    if (!applyingPreset_) {
        SetPreset(kCustom);
        SetActive(true);
    }
    SetBandGain(index, gain);
    EndUpdate();
}

bool TzvEqualizer::ApplyPreset(int index) {
    const TzvEQPreset* row = FindPreset(index);
    if (!row) return false;
    // Picking the current preset again changes nothing and still reports success.
    if (index == preset_) return true;
    BeginUpdate();
    applyingPreset_ = true;
    // The pre-amp level is written only when the DSP items and their pre-amp processor exist.
    if (TzvDSPItems* dsp = TzvDSPItems::Existing())
        if (TzvPreAmp* preAmp = dsp->FindProcessor<TzvPreAmp>()) preAmp->WriteLevel(row->PreAmp);
    for (int i = 0; i < kBandCount; ++i)
        ChangeBand(i, row->Gains[size_t(i)]);
    applyingPreset_ = false;
    // Preset and active are set after the bands, since ChangeBand left both alone while
    // applyingPreset_ was set.
    SetPreset(index);
    SetActive(true);
    EndUpdate();
    return true;
}

QString TzvEqualizer::Gains() const {
    QStringList parts;
    for (const TzvEQBand& band : bands_)
        parts << QString::number(std::lround(band.Gain));
    return parts.join(u';');
}

void TzvEqualizer::SetGains(const QString& text) {
    const QStringList parts = text.split(u';');
    for (int i = 0; i < kBandCount; ++i) {
        double gain = 0;
        if (i < parts.size()) {
            bool ok = false;
            if (i < kBandCount - 1) {
                // Every band but the last parses as an integer, so "2.5" there fails and gives 0;
                // a band with no part keeps 0.
                gain = parts[i].trimmed().toInt(&ok);
            } else {
                // The last band reads the rest of the text.
                gain = parts.mid(i).join(u';').trimmed().toDouble(&ok);
            }
            // When the text has more parts than bands, the last band gets the rest joined with
            // ";", which fails to parse and gives 0, as does an infinite value.
            if (!ok || !std::isfinite(gain)) gain = 0;
        }
        bands_[size_t(i)].Gain = gain;
    }
    Change();
}

std::array<double, TzvEqualizer::kBandCount> TzvEqualizer::LibraryGains(double rate) const {
    // Neighbouring bands overlap (80, 100 and 125 Hz lie a third of an octave apart), so the
    // plain gains would pile up. Find the gains whose summed response meets each band's gain at
    // each centre; when that needs more than the library's range (one band boosted hard next to
    // flat neighbours), keep the plain gains.
    std::array<double, kBandCount> target{}, gains{};
    for (int i = 0; i < kBandCount; ++i)
        target[size_t(i)] = gains[size_t(i)] = bands_[size_t(i)].Gain;
    // The sum of every band's response at the current gains, measured at the centre of band at.
    const auto response = [&](int at) {
        double sum = 0;
        for (int j = 0; j < kBandCount; ++j)
            sum += audio::ParamEqEffect::ResponseDb(
                {float(kCentres[size_t(j)]), float(kBandwidth), float(gains[size_t(j)])}, rate,
                kCentres[size_t(at)]);
        return sum;
    };
    constexpr int kRounds = 40;
    constexpr double kStep = 0.7, kTolerance = 0.25, kLimit = 15.0;
    // Each round moves every gain by 0.7 of its error: target 6 with a summed response of 8 lowers
    // that gain by 1.4; gains stay within ±15.
    for (int round = 0; round < kRounds; ++round) {
        std::array<double, kBandCount> next = gains;
        for (int i = 0; i < kBandCount; ++i)
            next[size_t(i)] =
                std::clamp(gains[size_t(i)] + kStep * (target[size_t(i)] - response(i)), -kLimit, kLimit);
        gains = next;
    }
    // After 40 rounds, any band more than 0.25 from its target means no fit was found within
    // range, and the plain gains are used.
    for (int i = 0; i < kBandCount; ++i)
        if (std::abs(response(i) - target[size_t(i)]) > kTolerance) return target;
    return gains;
}

void TzvEqualizer::ApplyBands(int slot) {
    const audio::ChannelHandle channel = Owner()->SlotChannel(slot);
    audio::ChannelInfo info;
    const double rate =
        channel != 0 && audio::ChannelGetInfo(channel, info) && info.freq > 0 ? info.freq : 44100;
    bool any = false;
    for (const TzvEQBand& band : bands_)
        any |= band.Handles[slot] != 0;
    // A slot with no band attached needs no solving.
    if (!any) return;
    const std::array<double, kBandCount> gains = LibraryGains(rate);
    for (int i = 0; i < kBandCount; ++i) {
        const TzvEQBand& band = bands_[size_t(i)];
        if (band.Handles[slot] == 0) continue;
        audio::FxParamEq parameters;
        parameters.center = float(kCentres[size_t(i)]);
        parameters.bandwidth = float(kBandwidth);
        parameters.gain = float(gains[size_t(i)]);
        audio::FXSetParameters(band.Handles[slot], parameters); // a refused value is ignored
    }
}

void TzvEqualizer::Changed() {
    // active_ is not checked here; ApplyBands returns early for slots without handles.
    for (int slot = 0; slot < kSlotCount; ++slot)
        ApplyBands(slot);
    PostToAll(ZM_EQUALIZERCHANGED);
}

// ---- TzvFXItems.

TzvFXItems::TzvFXItems() {
    // Compressor first, then equalizer: AttachItems and the destructor walk effects_ in this
    // order.
    effects_.emplace_back(ZevoCreate<TzvCompressor>(this));
    effects_.emplace_back(ZevoCreate<TzvEqualizer>(this));
}

TzvFXItems::~TzvFXItems() {
    // A slot whose channel is 0 has nothing to remove.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (SlotChannel(slot) != 0)
            for (const auto& effect : effects_)
                effect->Detach(slot, SlotChannel(slot));
}

TzvFXItems& TzvFXItems::Instance() {
    return TzvSingleton<TzvFXItems>::Instance();
}

TzvFXItems* TzvFXItems::Existing() {
    return TzvSingleton<TzvFXItems>::Existing();
}

void TzvFXItems::AttachItems(int slot, audio::ChannelHandle channel) {
    for (const auto& effect : effects_) {
        effect->Attach(slot, channel);
        // Change follows each attach so the effect's update also runs for the new channel.
        effect->Change();
    }
}

void TzvFXItems::FreeItems(int slot) {
    for (const auto& effect : effects_)
        effect->Forget(slot);
}
