/*
 * Runs the sample processors on each channel of the engine's pair. TzvDSPItems registers the level
 * meter, smart volume and pre-amp once, in that order. On each channel message it attaches every
 * processor, and each one installs the audio layer's callback with its slot as the user value. On
 * the mixer thread, Callback finds the single processor that owns the handle through table_ and
 * runs its Process in place. Smart volume reads the level meter's Loudness for the same slot to
 * choose its gain.
 */
#include "engine/DSPItems_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace audio = zv::audio;

namespace {

// Blocks measured before the histogram gives a figure.
constexpr uint32_t kMinBlocks = 21;
// The level meter stores its figure only after this share of the stream was heard.
constexpr double kStoreShare = 0.9;
// The gain never rises by more than this.
constexpr double kMaxBoostDb = 12.0;
// The target while nothing was measured yet.
constexpr double kUnmeasuredTarget = 0.4;

// Converts decibels to a linear amplitude factor, 10^(dB/20): 3 dB gives about 1.4125, the
// pre-amp's starting factor.
float DbFactor(double dB) {
    return float(std::pow(10.0, dB / 20.0));
}

} // namespace

// ---- TzvCustomDSP.

TzvCustomDSP::TzvCustomDSP(TzvDSPItems* owner, int priority)
    : TZevoObject(/*noRegistration=*/true), owner_(owner), priority_(priority) {}

void TzvCustomDSP::Attach(int slot, audio::ChannelHandle channel) {
    // Installs nothing while inactive, without a channel, or when the slot already has a handle,
    // so a second Attach never adds a second callback.
    if (!IsActive() || channel == 0 || Handle(slot) != 0) return;
    handles_[slot].store(audio::ChannelSetDSP(channel, &TzvDSPItems::Callback, uintptr_t(slot), priority_),
                         std::memory_order_release);
}

void TzvCustomDSP::Detach(int slot, audio::ChannelHandle channel) {
    // The exchange takes the handle and clears it in one step, so the callback is removed at most
    // once; with a zero channel the handle is still cleared.
    const audio::DspHandle handle = handles_[slot].exchange(0);
    if (handle != 0 && channel != 0) audio::ChannelRemoveDSP(channel, handle);
}

void TzvCustomDSP::Forget(int slot) {
    handles_[slot].store(0, std::memory_order_release);
}

void TzvCustomDSP::Process(int, float*, uint32_t) noexcept {}

// ---- TzvLevelMeter.

TzvLevelMeter::TzvLevelMeter(TzvDSPItems* owner) : TzvCustomDSP(owner, 100) {}

// Every field is reset before the base Attach installs the callback, so Process starts from an
// empty histogram and zero sums.
void TzvLevelMeter::Attach(int slot, audio::ChannelHandle channel) {
    Slot& s = slots_[slot];
    s.seen.store(0);
    s.left = s.right = 0;
    s.frames = 0;
    s.total = 0;
    for (auto& bin : s.histogram)
        bin.store(0, std::memory_order_relaxed);
    s.measured.store(0);
    audio::ChannelInfo info;
    // A mono source adds only the left values and divides by 1; when the info call fails, the slot
    // assumes stereo.
    s.channels = audio::ChannelGetInfo(channel, info) ? std::clamp<int>(int(info.origChans), 1, 2) : 2;
    // The layer's data is always stereo float frames (8 bytes): a block is 0.05 s of frames.
    s.blockFrames = std::max<int64_t>(audio::ChannelSeconds2Bytes(channel, 0.05) / 8, 1);
    s.lengthBytes = std::max<int64_t>(audio::ChannelGetLength(channel), 0);
    s.fileName = info.fileName;
    double figure = 0;
    if (TzvEngine* engine = TzvEngine::Existing())
        if (TzvCustomStreamEngine* stream = engine->FindChannel(channel))
            if (const TzvTrack* track = stream->Track()) {
                figure = track->VRMS();
                s.fileName = track->FileName();
            }
    s.figure.store(figure);
    s.known.store(figure != 0);
    TzvCustomDSP::Attach(slot, channel);
}

void TzvLevelMeter::Detach(int slot, audio::ChannelHandle channel) {
    TzvCustomDSP::Detach(slot, channel);
    Slot& s = slots_[slot];
    if (s.fileName.isEmpty() || s.lengthBytes <= 0) return;
    // seen counts 4-byte sample values, so the length is divided by 4: with lengthBytes 4,000,000,
    // more than 900,000 values must have been heard before anything is stored.
    if (double(s.seen.load()) <= kStoreShare * double(s.lengthBytes / 4)) return;
    TzvPublicDataModule* data = TzvPublicDataModule::Existing();
    TzvTrackList* library = data ? data->ListByName(QStringLiteral("Database")) : nullptr;
    if (!library) return;
    TzvListWriteGuard guard(*library);
    // Loudness returns the track's own figure when it had one, otherwise the measurement, which is
    // 0 before 21 blocks.
    if (TzvTrack* record = library->FindByFileName(s.fileName)) record->SetVRMS(Loudness(slot));
}

void TzvLevelMeter::Process(int slot, float* buffer, uint32_t length) noexcept {
    Slot& s = slots_[slot];
    s.seen.store(s.seen.load(std::memory_order_relaxed) + length / 4, std::memory_order_relaxed);
    const size_t frames = length / 8;
    for (size_t i = 0; i < frames; ++i) {
        const double l = buffer[2 * i];
        s.left += l * l;
        if (s.channels == 2) {
            const double r = buffer[2 * i + 1];
            s.right += r * r;
        }
        // frames carries over between calls, so a block can span buffers; Measure files each full
        // block and clears the sums.
        if (++s.frames >= s.blockFrames) Measure(s);
    }
}

void TzvLevelMeter::Measure(Slot& s) noexcept {
    const double m = (s.left + s.right) / s.channels;
    if (m > 0) {
        // The level is in hundredths of a dB below full scale: a mean power of 0.01 gives 2000, so
        // bin 2000, which is -20 dB. Blocks quieter than -80 dB land in the last bin, and a silent
        // block (m of 0) is skipped.
        const double level = -1000.0 * std::log10(m / double(s.frames));
        const int bin = std::clamp(int(std::ceil(level)), 0, kBins - 1);
        s.histogram[size_t(bin)].store(s.histogram[size_t(bin)].load(std::memory_order_relaxed) + 1,
                                       std::memory_order_relaxed);
        ++s.total;
        // The walk costs at most 8001 reads once per block (every 0.05 s of audio), so smart
        // volume reads the result instead of walking per buffer.
        double result = 0;
        if (s.total >= kMinBlocks) {
            // c is 5 % of the blocks, rounded up, and the walk runs from the loudest bin. With 21
            // blocks, 2 in bin 1000 and 19 in bin 2000, c is 2: bin 1000 leaves 0 and bin 2000
            // makes it -19. So j is 2000 and the result is -20 dB; stopping in the last bin gives
            // 0.
            auto c = int64_t(std::ceil(double(s.total) * 0.05));
            int j = 0;
            for (; j < kBins; ++j) {
                c -= s.histogram[size_t(j)].load(std::memory_order_relaxed);
                if (c < 0) break;
            }
            result = j > kBins - 2 ? 0 : -j / 100.0;
        }
        s.measured.store(result, std::memory_order_relaxed);
    }
    s.left = s.right = 0;
    s.frames = 0;
}

double TzvLevelMeter::Loudness(int slot) const {
    const Slot& s = slots_[slot];
    if (s.known.load(std::memory_order_relaxed)) return s.figure.load(std::memory_order_relaxed);
    return s.measured.load(std::memory_order_relaxed);
}

// ---- TzvSmartVolume.

TzvSmartVolume::TzvSmartVolume(TzvDSPItems* owner) : TzvCustomDSP(owner, 95) {
    SetSection(QStringLiteral("SmartVolume"));
    SetStoresSettings(true);
    stateTimer_ = startTimer(kStatePostMs);
}

TzvSmartVolume::~TzvSmartVolume() {
    killTimer(stateTimer_);
}

void TzvSmartVolume::SetActive(bool on) {
    // active_ is set before the loop because the base Attach installs nothing while the processor
    // is inactive.
    if (on == IsActive()) return;
    active_.store(on);
    TzvDSPItems* owner = Owner();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const audio::ChannelHandle channel = owner->SlotChannel(slot);
        if (on)
            Attach(slot, channel);
        else
            Detach(slot, channel);
    }
    Change();
}

void TzvSmartVolume::SetTargetLevel(int dB) {
    Store(targetLevel_, dB);
}
void TzvSmartVolume::SetUsePrediction(bool on) {
    Store(usePrediction_, on);
}
void TzvSmartVolume::SetAttack(float dB) {
    Store(attack_, dB);
}
void TzvSmartVolume::SetPreDelay(int ms) {
    Store(preDelay_, ms);
}
void TzvSmartVolume::SetPreAmp(bool on) {
    Store(preAmp_, on);
}
void TzvSmartVolume::SetPreAmpLevel(int dB) {
    Store(preAmpLevel_, dB);
}

void TzvSmartVolume::Attach(int slot, audio::ChannelHandle channel) {
    Slot& s = slots_[slot];
    // With prediction on and nothing measured, the 0.4 target pulls this 0.5 start down on the
    // first buffer.
    s.gain = 0.5;
    s.counter = 0;
    s.bytesPerSecond = std::max<int64_t>(audio::ChannelSeconds2Bytes(channel, 1.0), 0);
    s.published.store(s.gain);
    s.state.store(0);
    // posted matches the value posted below, so the timer does not post the same state again.
    s.posted = IsActive() ? 2 : 1;
    meter_.store(Owner()->FindProcessor<TzvLevelMeter>(), std::memory_order_release);
    TzvCustomDSP::Attach(slot, channel);
    PostToAll(ZM_SMARTVOLUMECHANGED, WPARAM(s.posted));
}

void TzvSmartVolume::Process(int slot, float* buffer, uint32_t length) noexcept {
    Slot& s = slots_[slot];
    // Attack becomes a linear step added to the gain: 0.35 dB gives 10^(0.35/20) - 1, about 0.041.
    const double step = std::pow(10.0, attack_.load(std::memory_order_relaxed) / 20.0) - 1;
    const double pre = preAmp_.load(std::memory_order_relaxed)
                           ? std::pow(10.0, preAmpLevel_.load(std::memory_order_relaxed) / 20.0)
                           : 1.0;
    const TzvLevelMeter* meter = meter_.load(std::memory_order_acquire);
    const double loudness = meter ? meter->Loudness(slot) : 0;
    const bool known = meter && meter->IsKnown(slot);
    // An unmeasured slot (loudness 0) aims at 0.4. Otherwise, with target -17 and loudness -23,
    // the factor is 10^(6/20), about 2.0; with loudness -35, the 18 dB is cut to 12, about 3.98.
    const double target =
        loudness == 0
            ? kUnmeasuredTarget
            : std::pow(10.0,
                       std::min(targetLevel_.load(std::memory_order_relaxed) - loudness, kMaxBoostDb) / 20.0);
    const bool predict = usePrediction_.load(std::memory_order_relaxed);
    const size_t values = length / 4;
    if (known) {
        s.gain = target;
    } else if (predict) {
        if (target <= s.gain) {
            s.gain = target; // downward at once
        } else {
            // One step each time the counter of sample values passes the interval.
            const int64_t interval = (s.bytesPerSecond / 1000) * preDelay_.load(std::memory_order_relaxed);
            int64_t left = int64_t(values);
            while (left > 0 && s.gain < target) {
                // take jumps straight to the value that passes the interval, so one buffer can
                // hold several steps; once gain reaches target, the rest of the buffer is not
                // counted.
                const int64_t take = std::min<int64_t>(left, std::max<int64_t>(interval + 1 - s.counter, 1));
                s.counter += take;
                left -= take;
                if (s.counter > interval) {
                    s.gain += step;
                    s.counter = 0;
                }
            }
            if (s.gain > target) s.gain = target;
        }
    }
    // With no stored figure and prediction off, the samples pass untouched, the pre-amp factor
    // included.
    if (known || predict) {
        const auto factor = float(s.gain * pre);
        for (size_t i = 0; i < values; ++i)
            buffer[i] *= factor;
    }
    s.published.store(s.gain, std::memory_order_relaxed);
    // Compares at 0.01 precision: target 1.995 and gain 1.99 round to 200 and 199, so the state is
    // 3 (still moving) rather than 2.
    s.state.store(std::lround(target * 100) == std::lround(s.gain * 100) ? 2 : 3, std::memory_order_relaxed);
}

void TzvSmartVolume::timerEvent(QTimerEvent* event) {
    if (event->timerId() != stateTimer_) {
        TzvCustomDSP::timerEvent(event);
        return;
    }
    // The mixer only stores its state; it reaches the main loop from here, once per change.
    for (Slot& s : slots_) {
        const int state = s.state.load(std::memory_order_relaxed);
        // 0 means no buffer was processed since Attach; an unchanged state is not posted again.
        if (state == 0 || state == s.posted) continue;
        s.posted = state;
        PostToAll(ZM_SMARTVOLUMECHANGED, WPARAM(state));
    }
}

void TzvSmartVolume::Changed() {
    PostToAll(ZM_SMARTVOLUMECHANGED, WPARAM(IsActive() ? 0 : 1));
}

// ---- TzvPreAmp.

TzvPreAmp::TzvPreAmp(TzvDSPItems* owner) : TzvCustomDSP(owner, 90) {
    SetSection(QStringLiteral("PreAmp"));
    SetStoresSettings(true);
}

void TzvPreAmp::WriteLevel(int dB) {
    factor_.store(DbFactor(dB));
    level_.store(dB);
}

void TzvPreAmp::SetLevel(int dB) {
    if (level_.load() == dB) return;
    WriteLevel(dB);
    Change();
}

void TzvPreAmp::Process(int, float* buffer, uint32_t length) noexcept {
    if (level_.load(std::memory_order_relaxed) == 0) return;
    const float factor = factor_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < length / 4; ++i)
        buffer[i] *= factor;
}

void TzvPreAmp::Changed() {
    PostToAll(ZM_PREAMPCHANGED);
}

// ---- TzvDSPItems.

TzvDSPItems::TzvDSPItems() {
    // live_ is set first so Callback can find this container; the registration order puts the
    // level meter before smart volume, which looks the meter up in its Attach.
    live_.store(this);
    Register<TzvLevelMeter>();
    Register<TzvSmartVolume>();
    Register<TzvPreAmp>();
}

TzvDSPItems::~TzvDSPItems() {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (SlotChannel(slot) != 0) FreeChannel(slot);
    live_.store(nullptr);
    for (auto& entry : table_)
        entry.store(nullptr);
}

TzvDSPItems& TzvDSPItems::Instance() {
    return TzvSingleton<TzvDSPItems>::Instance();
}

TzvDSPItems* TzvDSPItems::Existing() {
    return TzvSingleton<TzvDSPItems>::Existing();
}

void TzvDSPItems::Adopt(TzvCustomDSP* processor) {
    const size_t index = processors_.size();
    processors_.emplace_back(processor);
    // Processors past kMaxProcessors stay owned but never enter table_, so Callback cannot run
    // them; the release store pairs with Callback's acquire.
    if (index < table_.size()) table_[index].store(processor, std::memory_order_release);
}

void TzvDSPItems::AttachItems(int slot, audio::ChannelHandle channel) {
    for (const auto& processor : processors_) {
        processor->Attach(slot, channel);
        processor->Change();
    }
}

void TzvDSPItems::FreeItems(int slot) {
    // All detaches run before any Forget, while SlotChannel still returns the channel, because
    // FreeChannel clears it only after FreeItems.
    for (const auto& processor : processors_)
        processor->Detach(slot, SlotChannel(slot));
    for (const auto& processor : processors_)
        processor->Forget(slot);
}

void TzvDSPItems::Callback(audio::DspHandle handle, audio::ChannelHandle, float* buffer, uint32_t length,
                           uintptr_t user) {
    TzvDSPItems* items = live_.load(std::memory_order_acquire);
    const auto slot = int(user);
    if (!items || slot < 0 || slot >= kSlotCount) return;
    // The walk stops at the first empty entry and runs at most one processor: the active one whose
    // handle for this slot is the one passed in.
    for (auto& entry : items->table_) {
        TzvCustomDSP* processor = entry.load(std::memory_order_acquire);
        if (!processor) break;
        if (processor->IsActive() && processor->Handle(slot) == handle) {
            processor->Process(slot, buffer, length);
            return;
        }
    }
}

// ---- TzvChannelItems.

void TzvChannelItems::AttachChannel(int slot, audio::ChannelHandle channel) {
    if (slot < 0 || slot >= kSlotCount) return;
    current_ = slot;
    channels_[slot] = channel;
    AttachItems(slot, channel);
}

void TzvChannelItems::FreeChannel(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    FreeItems(slot);
    channels_[slot] = 0;
}

void TzvChannelItems::WndProc(TzvMessage& msg) {
    if (msg.Msg == ZM_CHANNELCREATED) {
        AttachChannel(int(msg.lParam), audio::ChannelHandle(msg.wParam));
        return;
    }
    if (msg.Msg == ZM_CHANNELFREED) {
        const auto slot = int(msg.lParam);
        // The slot is freed only while it still holds that same channel, so a late message for a
        // replaced channel leaves the new one attached.
        if (slot >= 0 && slot < kSlotCount && channels_[slot] == audio::ChannelHandle(msg.wParam))
            FreeChannel(slot);
        return;
    }
    TZevoObject::WndProc(msg);
}
