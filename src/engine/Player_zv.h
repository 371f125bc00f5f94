#pragma once
// TzvPlayer: the one entry point for everything that asks for playback (commands, the player
// panel, automation, the cross-fader, the intro scan). It turns play, next, previous, stop and
// the like into engine operations, asks for the next track and keeps the play history: record 0
// of the "History" list is always the track that plays. Its settings (section "Player") are the
// display settings the player panel and the peak-level displays read.
//
// A track that cannot be played is skipped: the player says so (status bar text and log, naming
// the file) and goes on with the track after it. It stops, saying so, once no track is left that
// has not failed since the last one that played, so a list of bad files never loops.
//
// Thread: main.

#include "core/Classes_zv.h"
#include "core/Types_zv.h"
#include "engine/DisplayData_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <QSet>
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
    /// Loads a copy of track from its start (an empty track stops). A request of its own: the
    /// tracks that failed before it no longer count.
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
    bool SmartVolume() const;
    /// Switches smart volume on or off (nothing while the processor does not exist).
    void SetSmartVolume(bool on);
    /// The engine state word, zero-extended.
    quint32 EngineState() const;
    /// Left level in the low 16 bits, right in the high 16 bits.
    quint32 Levels() const;
    TzvDisplayData::Spectrum FFTData() const;

    /// The channel that ZM_CHANNELCREATED announced last.
    zv::audio::ChannelHandle ChannelHandle() const { return channel_; }

    /// A copy of the next-track provider's choice (an empty track when none is found).
    std::unique_ptr<TzvTrack> NextTrack(bool userRequest);
    /// A copy of the provider's record for path, with its tags read.
    static std::unique_ptr<TzvTrack> TrackForFile(const QString& path);
    /// The next-track provider's repeat modes (turning one on turns the other off).
    bool RepeatSong() const;
    void SetRepeatSong(bool on);
    bool RepeatAll() const;
    void SetRepeatAll(bool on);

signals:
    /// A track could not be played (its file and why). Playback goes on with the next track
    /// unless every track tried since the last one that played has failed.
    void TrackFailed(const QString& fileName, const QString& reason);

protected:
    void WndProc(TzvMessage& msg) override;

private:
    void UpdateHistory();
    /// Loads track as the continuation after another track (its end, or its failure); a track
    /// the engine refuses at once counts as failed.
    void Continue(const TzvTrack& track);
    /// Skips failed, trying the tracks after it until one loads, or stops when none is left.
    void GoOnAfter(const TzvTrack& failed, QString reason);
    /// Shows text in the status bar (an empty text clears what the player showed there).
    void ShowStatus(const QString& text);

    zv::audio::ChannelHandle channel_ = 0;
    bool goingBack_ = false;
    /// The files that failed since the last track that played (or the last request).
    QSet<QString> failedInARow_;
    bool statusShown_ = false;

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
