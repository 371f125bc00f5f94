#pragma once
// TzvCrossFader blends one track into the next: it fades the ending track out, asks the player
// to start the next track over it (an overlapping load; the engine keeps the old channel
// playing) and fades the new one in. Fixed mode starts the cross-fade FadeOutTime and
// OverlapTime seconds before the end (never while the track still fades in); smart mode starts
// it once the last 30 seconds of a track have been quiet for Period x 50 ms, and at the fixed
// points when the end never turns quiet. Quiet is judged on the track's own sound (before the
// channel's volume), only once its fade-in has finished, and only well below the track's usual
// level, so a quiet track is never taken for a quiet end. Every start, cross-faded or not,
// begins at volume 0 and fades in (over 150 ms when the cross-fader is off). Radio and CD
// tracks never overlap. Section "CrossFader".
//
// Thread: main. The position syncs' callback runs on the audio layer's sync thread and only
// posts its user value (ZM_FADEOUTPOINT or ZM_FADENEXTPOINT) to this object.

#include "core/Classes_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <QDeadlineTimer>
#include <array>
#include <atomic>
#include <optional>

class TzvCrossFader : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int FadeInTime READ FadeInTime WRITE SetFadeInTime)
    Q_PROPERTY(int FadeOutTime READ FadeOutTime WRITE SetFadeOutTime)
    Q_PROPERTY(int OverlapTime READ OverlapTime WRITE SetOverlapTime)
    Q_PROPERTY(bool SmartMode READ SmartMode WRITE SetSmartMode)
    Q_PROPERTY(int TreshHold READ TreshHold WRITE SetTreshHold)
    Q_PROPERTY(int Period READ Period WRITE SetPeriod)

public:
    TzvCrossFader();
    ~TzvCrossFader() override;
    /// The one cross-fader, created first at start-up (main thread).
    static TzvCrossFader& Instance();
    static TzvCrossFader* Existing();

    bool Active() const { return active_; }
    void SetActive(bool on) { Set(active_, on); }
    /// Seconds.
    int FadeInTime() const { return fadeInTime_; }
    void SetFadeInTime(int seconds) { Set(fadeInTime_, seconds); }
    int FadeOutTime() const { return fadeOutTime_; }
    void SetFadeOutTime(int seconds) { Set(fadeOutTime_, seconds); }
    int OverlapTime() const { return overlapTime_; }
    void SetOverlapTime(int seconds) { Set(overlapTime_, seconds); }
    bool SmartMode() const { return smartMode_; }
    void SetSmartMode(bool on) { Set(smartMode_, on); }
    /// Quiet means each side's level is at most TreshHold x 327.68 (percent of full scale).
    int TreshHold() const { return tresHold_; }
    void SetTreshHold(int level) { Set(tresHold_, level); }
    /// Ticks of 50 ms of quiet that start the cross-fade in smart mode.
    int Period() const { return period_; }
    void SetPeriod(int ticks) { Set(period_, ticks); }

    /// The fade-in of a start while the cross-fader is off, in ms.
    static constexpr int kShortFadeMs = 150;
    /// The smart watch looks at this many last seconds of a track.
    static constexpr int kSmartWindowSeconds = 30;
    static constexpr int kSmartTickMs = 50;
    /// Smart mode counts a level as quiet only at or below this share of the track's usual
    /// level (12 dB below it), besides the threshold.
    static constexpr double kQuietShareOfUsual = 0.25;

    /// Re-arms the current slot with the new settings, then posts ZM_CROSSFADERCHANGED.
    void Changed() override;

protected:
    void WndProc(TzvMessage& msg) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Slot {
        zv::audio::ChannelHandle channel = 0;
        zv::audio::SyncHandle fadeOutSync = 0;
        zv::audio::SyncHandle nextSync = 0;
        /// When the fade-in of the channel's start is over.
        QDeadlineTimer fadeInEnds;
        /// The fade-out of this channel has begun: the smart watch is done with it.
        bool fadingOut = false;
    };
    template <class T> void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Change();
    }
    /// Files may overlap, the engine plays forwards and the cross-fader is on.
    bool MayOverlap() const;
    void Arm(int slot);
    void Disarm(int slot);
    void StopWatch();
    void WatchPosition(int seconds);
    void WatchTick();
    /// The peak level of the current slot's own sound (before its volume), once its fade-in
    /// has finished and while it plays; none otherwise.
    std::optional<quint32> TrackLevel() const;
    /// Adds a level to the current track's usual level.
    void LearnUsualLevel(quint32 levels);
    int SlotOf(zv::audio::ChannelHandle channel) const;
    static void SyncCallback(zv::audio::SyncHandle handle, zv::audio::ChannelHandle channel, uintptr_t data,
                             uintptr_t user);

    bool active_ = true;
    int fadeInTime_ = 5;
    int fadeOutTime_ = 5;
    int overlapTime_ = 2;
    bool smartMode_ = true;
    int tresHold_ = 8;
    int period_ = 6;

    std::array<Slot, 2> slots_{};
    int current_ = 0;
    bool armed_ = false;
    int counter_ = 0;
    quint32 lastLevel_ = 0;
    // The current track's usual level: the mean of the louder side of the levels read.
    double usualSum_ = 0;
    qint64 usualCount_ = 0;
    int watchTimer_ = 0;
    inline static std::atomic<TzvCrossFader*> live_{nullptr}; // for the sync callback
};
