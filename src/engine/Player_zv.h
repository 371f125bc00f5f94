#pragma once
// TzvPlayer: the one entry point for everything that asks for playback (commands, the player
// panel, automation, the cross-fader, the intro scan). It turns play, next, previous, stop and
// the like into engine operations, asks for the next track and keeps the play history: record 0
// of the "History" list is always the track that plays. Its settings (section "Player") are the
// display settings the player panel and the peak-level displays read.
//
// Thread: main.

#include "core/Classes_zv.h"
#include "core/Types_zv.h"
#include "engine/DisplayData_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <memory>

class TzvTrack;

class TzvPlayer : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(zv::TzvGraphicDisplay GraphicDisplay MEMBER graphicDisplay_)
    Q_PROPERTY(zv::TzvTimeDisplay TimeDisplay MEMBER timeDisplay_)
    Q_PROPERTY(zv::TzvBarColor BarColor MEMBER barColor_)
    Q_PROPERTY(zv::TzvBarWidth BarWidth MEMBER barWidth_)
    Q_PROPERTY(zv::TzvBarSpace BarSpace MEMBER barSpace_)
    Q_PROPERTY(zv::TzvSpectrumMode SpectrumMode MEMBER spectrumMode_)
    Q_PROPERTY(zv::TzvPeakHoldTime PeakHoldTime MEMBER peakHoldTime_)
    Q_PROPERTY(zv::TzvPeakFallOff PeakFallOff MEMBER peakFallOff_)
    Q_PROPERTY(zv::TzvRefreshRate RefreshRate MEMBER refreshRate_)
    Q_PROPERTY(zv::TzvLevelFallOff LevelFallOff MEMBER levelFallOff_)
    Q_PROPERTY(bool ShowBars MEMBER showBars_)
    Q_PROPERTY(bool PeakHold MEMBER peakHold_)

public:
    TzvPlayer();
    /// The one player, created on first use (main thread).
    static TzvPlayer& Instance();
    static TzvPlayer* Existing();

    // ---- Transport. Loading errors (an unsupported extension) reach the caller as
    // EInvalidStreamEngine.
    /// Nothing while a load runs; with a channel the engine's Play (resume or restart);
    /// otherwise the next track.
    void Play();
    void Pause();
    /// Pause while playing, otherwise Play.
    void PlayPause();
    void Stop();
    void Next();
    /// Restarts the playing track (the first time) or plays the one before it, taking it off
    /// the history. Nothing with an empty history.
    void Previous();
    void StopAfterCurrent();
    void Mute();
    /// The engine's Close.
    void Reset();
    void PlayFile(const QString& path);
    /// Loads a copy of track from its start (an empty track stops).
    void PlayTrack(const TzvTrack& track);
    /// Loads the next track over the playing one (the cross-fader's call).
    void PlayNextOverlapped();

    // ---- Properties of the engine, passed through.
    int Volume() const;
    void SetVolume(int volume);
    int Position() const;
    void SetPosition(int seconds);
    int Speed() const;
    void SetSpeed(int percent);
    bool BackWards() const;
    void SetBackWards(bool on);
    /// The smart-volume processor's Active; false while it does not exist.
    bool SmartVolume() const { return false; }
    /// The engine state word, zero-extended.
    quint32 EngineState() const;
    /// Left level in the low 16 bits, right in the high 16 bits.
    quint32 Levels() const;
    TzvDisplayData::Spectrum FFTData() const;

    /// The channel that ZM_CHANNELCREATED announced last.
    zv::audio::ChannelHandle ChannelHandle() const { return channel_; }

    /// The next track, or an empty one when none is found. The queue supplies first (its
    /// record leaves the queue), then the library: the record after the playing one, from the
    /// start when the playing track is not in it; past the last record only on a user request.
    /// The caller owns the result.
    std::unique_ptr<TzvTrack> NextTrack(bool userRequest);
    /// A new record for path (its tags are read when it plays).
    static std::unique_ptr<TzvTrack> TrackForFile(const QString& path);

protected:
    void WndProc(TzvMessage& msg) override;

private:
    void UpdateHistory();

    zv::audio::ChannelHandle channel_ = 0;
    bool goingBack_ = false;

    zv::TzvGraphicDisplay graphicDisplay_ = zv::gdSpectrum;
    zv::TzvTimeDisplay timeDisplay_ = zv::tdPlayedTime;
    zv::TzvBarColor barColor_ = zv::bcDefault;
    zv::TzvBarWidth barWidth_ = zv::bwTwo;
    zv::TzvBarSpace barSpace_ = zv::bspOne;
    zv::TzvSpectrumMode spectrumMode_ = zv::smDefault;
    zv::TzvPeakHoldTime peakHoldTime_ = zv::phNormal;
    zv::TzvPeakFallOff peakFallOff_ = zv::pfoNormal;
    zv::TzvRefreshRate refreshRate_ = zv::rrNormal;
    zv::TzvLevelFallOff levelFallOff_ = zv::lfoNormal;
    bool showBars_ = true;
    bool peakHold_ = true;
};
