#include "engine/CrossFader_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/audio/AudioLib_zv.h"

#include <QTimerEvent>
#include <algorithm>

namespace audio = zv::audio;

namespace {

// A side is quiet at or below this many level units per threshold step (1 % of 32768).
constexpr double kLevelPerStep = 327.68;
// The library's answer when it cannot read a level.
constexpr quint32 kLevelError = 0xFFFFFFFFu;

} // namespace

TzvCrossFader::TzvCrossFader() {
    SetSection(QStringLiteral("CrossFader"));
    SetStoresSettings(true);
    live_.store(this);
}

TzvCrossFader::~TzvCrossFader() {
    live_.store(nullptr);
    for (int slot = 0; slot < int(slots_.size()); ++slot)
        Disarm(slot);
}

TzvCrossFader& TzvCrossFader::Instance() {
    return TzvSingleton<TzvCrossFader>::Instance();
}

TzvCrossFader* TzvCrossFader::Existing() {
    return TzvSingleton<TzvCrossFader>::Existing();
}

bool TzvCrossFader::MayOverlap() const {
    TzvEngine* engine = TzvEngine::Existing();
    return active_ && engine && !engine->BackWards() && TzvPlayingTrack::Instance().OverlapAllowed();
}

int TzvCrossFader::SlotOf(audio::ChannelHandle channel) const {
    for (int slot = 0; slot < int(slots_.size()); ++slot)
        if (channel != 0 && slots_[size_t(slot)].channel == channel) return slot;
    return -1;
}

void TzvCrossFader::Arm(int slot) {
    Slot& s = slots_[size_t(slot)];
    if (s.channel == 0 || smartMode_ || !MayOverlap()) return;
    const qint64 length = TzvPlayingTrack::Instance().LengthSeconds();
    // A track shorter than a fade time starts that fade at its beginning.
    const auto at = [&](int secondsBeforeEnd) {
        return std::max<int64_t>(audio::ChannelSeconds2Bytes(s.channel, double(length - secondsBeforeEnd)),
                                 0);
    };
    s.fadeOutSync = audio::ChannelSetSync(s.channel, audio::kSyncPos | audio::kSyncOneTime, at(fadeOutTime_),
                                          &SyncCallback, ZM_FADEOUTPOINT);
    s.nextSync = audio::ChannelSetSync(s.channel, audio::kSyncPos | audio::kSyncOneTime, at(overlapTime_),
                                       &SyncCallback, ZM_FADENEXTPOINT);
}

void TzvCrossFader::Disarm(int slot) {
    StopWatch();
    Slot& s = slots_[size_t(slot)];
    if (s.channel != 0) {
        if (s.fadeOutSync != 0) audio::ChannelRemoveSync(s.channel, s.fadeOutSync);
        if (s.nextSync != 0) audio::ChannelRemoveSync(s.channel, s.nextSync);
    }
    s.fadeOutSync = s.nextSync = 0;
}

void TzvCrossFader::StopWatch() {
    if (watchTimer_ != 0) killTimer(watchTimer_);
    watchTimer_ = 0;
    armed_ = false;
}

void TzvCrossFader::SyncCallback(audio::SyncHandle, audio::ChannelHandle channel, uintptr_t, uintptr_t user) {
    if (TzvCrossFader* fader = live_.load()) PostTo(fader, UINT(user), WPARAM(channel));
}

void TzvCrossFader::WatchPosition(int seconds) {
    const qint64 length = TzvPlayingTrack::Instance().LengthSeconds();
    if (active_ && smartMode_ && MayOverlap() && seconds > length - kSmartWindowSeconds) {
        if (!armed_) {
            counter_ = 0;
            watchTimer_ = startTimer(kSmartTickMs, Qt::PreciseTimer);
            armed_ = true;
        }
        return;
    }
    StopWatch();
}

void TzvCrossFader::WatchTick() {
    TzvEngine* engine = TzvEngine::Existing();
    if (!engine) return;
    if (engine->HasState(esPaused)) {
        // A pause is silence the user made: it never counts as the quiet end of the track.
        counter_ = 0;
        return;
    }
    const quint32 levels = TzvPlayer::Instance().Levels();
    if (levels == kLevelError) return;
    lastLevel_ = levels;
    const double quiet = tresHold_ * kLevelPerStep;
    if ((levels & 0xFFFF) <= quiet && (levels >> 16) <= quiet) {
        if (++counter_ >= period_) {
            StopWatch();
            PostTo(this, ZM_FADEOUTPOINT, WPARAM(slots_[size_t(current_)].channel));
            PostTo(this, ZM_FADENEXTPOINT);
        }
    } else {
        counter_ = 0;
    }
}

void TzvCrossFader::timerEvent(QTimerEvent* event) {
    if (event->timerId() == watchTimer_ && watchTimer_ != 0)
        WatchTick();
    else
        TZevoObject::timerEvent(event);
}

void TzvCrossFader::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_CHANNELCREATED: {
        const auto slot = int(msg.lParam);
        if (slot < 0 || slot >= int(slots_.size())) return;
        Disarm(slot);
        current_ = slot;
        slots_[size_t(slot)].channel = audio::ChannelHandle(msg.wParam);
        audio::ChannelSetAttributes(slots_[size_t(slot)].channel, -1, 0, -101);
        Arm(slot);
        return;
    }
    case ZM_CHANNELSTARTED: {
        TzvEngine* engine = TzvEngine::Existing();
        if (engine && engine->HasState(esMuted)) return;
        const int ms = active_ ? fadeInTime_ * 1000 : kShortFadeMs;
        audio::ChannelSlideAttributes(audio::ChannelHandle(msg.wParam), -1, 100, -101,
                                      uint32_t(std::max(ms, 0)));
        return;
    }
    case ZM_FADEOUTPOINT:
        if (SlotOf(audio::ChannelHandle(msg.wParam)) >= 0)
            audio::ChannelSlideAttributes(audio::ChannelHandle(msg.wParam), -1, 0, -101,
                                          uint32_t(std::max(fadeOutTime_, 0)) * 1000);
        return;
    case ZM_FADENEXTPOINT: {
        TzvEngine* engine = TzvEngine::Existing();
        if (engine && (engine->State() & (esStopAfterCurrent | esPlaying | esPaused)) == esPlaying)
            TzvPlayer::Instance().PlayNextOverlapped();
        return;
    }
    case ZM_POSITIONTICK:
        WatchPosition(int(msg.wParam));
        return;
    case ZM_CHANNELFREED: {
        const int slot = SlotOf(audio::ChannelHandle(msg.wParam));
        if (slot < 0) return;
        Disarm(slot);
        slots_[size_t(slot)].channel = 0;
        return;
    }
    case ZM_CHANNELENDED:
        if (audio::ChannelHandle(msg.wParam) == slots_[size_t(current_)].channel) StopWatch();
        return;
    default:
        TZevoObject::WndProc(msg);
    }
}

void TzvCrossFader::Changed() {
    Disarm(current_);
    Arm(current_);
    PostToAll(ZM_CROSSFADERCHANGED);
}
