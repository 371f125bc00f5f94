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
    // In smart mode the fixed points are the fallback for an end that never turns quiet; the
    // smart watch removes them when it starts the cross-fade itself.
    if (s.channel == 0 || s.fadingOut || !MayOverlap()) return;
    const qint64 length = TzvPlayingTrack::Instance().LengthSeconds();
    // A track is never faded out or followed while it still fades in: a track too short for
    // both fades starts its fade-out when the fade-in ends, and one shorter than its fade-in
    // plays to its end.
    const auto arm = [&](int secondsBeforeEnd, UINT point) -> audio::SyncHandle {
        const qint64 second = std::max<qint64>(length - secondsBeforeEnd, fadeInTime_);
        if (second >= length) return 0;
        return audio::ChannelSetSync(s.channel, audio::kSyncPos | audio::kSyncOneTime,
                                     audio::ChannelSeconds2Bytes(s.channel, double(second)), &SyncCallback,
                                     point);
    };
    s.fadeOutSync = arm(fadeOutTime_, ZM_FADEOUTPOINT);
    s.nextSync = arm(overlapTime_, ZM_FADENEXTPOINT);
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

std::optional<quint32> TzvCrossFader::TrackLevel() const {
    const Slot& s = slots_[size_t(current_)];
    if (s.channel == 0 || !s.fadeInEnds.hasExpired() || audio::ChannelIsSliding(s.channel))
        return std::nullopt;
    // The channel's own level is read before its volume, so a fade is never taken for quiet.
    const quint32 levels = audio::ChannelGetLevel(s.channel);
    if (levels == kLevelError) return std::nullopt;
    return levels;
}

void TzvCrossFader::LearnUsualLevel(quint32 levels) {
    usualSum_ += std::max(levels & 0xFFFF, levels >> 16);
    ++usualCount_;
}

void TzvCrossFader::WatchPosition(int seconds) {
    if (!smartMode_) {
        StopWatch();
        return;
    }
    // The usual level is learnt over the whole track, once a second, and more densely while
    // the watch runs.
    if (!armed_)
        if (const std::optional<quint32> levels = TrackLevel()) LearnUsualLevel(*levels);
    const qint64 length = TzvPlayingTrack::Instance().LengthSeconds();
    if (active_ && MayOverlap() && !slots_[size_t(current_)].fadingOut &&
        seconds > length - kSmartWindowSeconds) {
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
    // While the track still fades in nothing counts: its start is not its end.
    const std::optional<quint32> levels = TrackLevel();
    if (!levels) {
        counter_ = 0;
        return;
    }
    lastLevel_ = *levels;
    LearnUsualLevel(*levels);
    const double quiet =
        std::min(tresHold_ * kLevelPerStep, kQuietShareOfUsual * usualSum_ / double(usualCount_));
    const quint32 louder = std::max(*levels & 0xFFFF, *levels >> 16);
    // A track that has been silent all along has no usual level to fall below.
    if (usualSum_ > 0 && louder <= quiet) {
        if (++counter_ >= period_) {
            const int slot = current_;
            Disarm(slot); // the fixed points are not needed any more
            slots_[size_t(slot)].fadingOut = true;
            PostTo(this, ZM_FADEOUTPOINT, WPARAM(slots_[size_t(slot)].channel));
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
        Slot& s = slots_[size_t(slot)];
        s.channel = audio::ChannelHandle(msg.wParam);
        s.fadeInEnds = QDeadlineTimer(QDeadlineTimer::Forever);
        s.fadingOut = false;
        usualSum_ = 0;
        usualCount_ = 0;
        audio::ChannelSetAttributes(s.channel, -1, 0, -101);
        Arm(slot);
        return;
    }
    case ZM_CHANNELSTARTED: {
        const auto channel = audio::ChannelHandle(msg.wParam);
        const int slot = SlotOf(channel);
        TzvEngine* engine = TzvEngine::Existing();
        if (engine && engine->HasState(esMuted)) {
            // Unmuting fades the channel in; the watch sees that slide.
            if (slot >= 0) slots_[size_t(slot)].fadeInEnds = QDeadlineTimer(0);
            return;
        }
        const int ms = std::max(active_ ? fadeInTime_ * 1000 : kShortFadeMs, 0);
        if (slot >= 0) slots_[size_t(slot)].fadeInEnds = QDeadlineTimer(ms, Qt::PreciseTimer);
        audio::ChannelSlideAttributes(channel, -1, 100, -101, uint32_t(ms));
        return;
    }
    case ZM_FADEOUTPOINT: {
        const int slot = SlotOf(audio::ChannelHandle(msg.wParam));
        if (slot < 0) return;
        slots_[size_t(slot)].fadingOut = true;
        if (slot == current_) StopWatch();
        audio::ChannelSlideAttributes(audio::ChannelHandle(msg.wParam), -1, 0, -101,
                                      uint32_t(std::max(fadeOutTime_, 0)) * 1000);
        return;
    }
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
