#pragma once
// TzvBaseVisualisation: a small owner-drawn display that redraws itself every 15 ms while it is
// fading, or while it is shown on screen, enabled and not fully transparent; no timer runs
// otherwise. Before each redraw it asks its owner for fresh data (NeedData). It can fade in and
// out over its background: FadeSpeed milliseconds for a full fade, scaled by the time that
// really passed between frames. The owner may paint the two backgrounds (the control's own and
// the one under the visualisation) through a DrawBackground handler.
//
// TzvBasePeakLevelVisualisation adds peak markers and the fall-off timing settings.
//
// Tick counts are 32-bit milliseconds; differences are taken unsigned, so they survive the
// counter wrapping. Tests may replace the clock (SetTickSource).
//
// Thread: main. The frame timer is a precise main-thread timer: a tick that would arrive while the
// main thread is busy is dropped, not queued, and no thread hand-off costs a wake-up per frame.

#include "core/Types_zv.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>

enum class TzvBackgroundKind { bkControlBackground, bkVisualisationBackground };

class TzvBaseVisualisation : public QWidget {
    Q_OBJECT
public:
    using TickSource = std::function<quint32()>;
    using DrawBackgroundHandler = std::function<void(QPainter& painter, TzvBackgroundKind kind)>;

    static constexpr int kFrameIntervalMs = 15;

    explicit TzvBaseVisualisation(QWidget* parent = nullptr);
    ~TzvBaseVisualisation() override;

    int FadeSpeed() const { return fadeSpeed_; }
    /// Milliseconds for a full fade from 0 to 255; stored as its absolute value; 0: no fades.
    void SetFadeSpeed(int ms);
    zv::TzvRefreshRate RefreshRate() const { return refreshRate_; }
    void SetRefreshRate(zv::TzvRefreshRate rate);
    /// The current alpha: the stored value cut into 0..255 (0 for a value that is not a number).
    int Alpha() const;
    double AlphaValue() const { return alpha_; }
    void SetAlphaValue(double alpha);
    /// Fill colour of the picture; invalid (the default) takes the palette's window colour.
    QColor Color() const;
    void SetColor(const QColor& color);
    void SetDrawBackground(DrawBackgroundHandler handler) { onDrawBackground_ = std::move(handler); }

    void FadeIn() { FadeTo(255); }
    void FadeOut() { FadeTo(0); }
    /// Starts a fade towards target (0..255); nothing when FadeSpeed is 0 or alpha is there.
    void FadeTo(int target);
    bool IsFading() const { return fadeStep_ != 0; }
    /// Stops a running fade where it is, without AfterFade.
    void StopFade();
    /// True while the frame timer runs.
    bool TimerActive() const { return timer_.isActive(); }

    /// Draws the visualisation itself (no background) at full alpha on painter, sized as the control.
    virtual void DrawVisualisation(QPainter& painter) = 0;

    static quint32 SystemTick();
    /// Replaces the millisecond clock (tests); an empty source returns to the system's.
    void SetTickSource(TickSource source);
    quint32 Tick() const { return tickSource_ ? tickSource_() : SystemTick(); }

    QSize sizeHint() const override { return {94, 20}; }

signals:
    /// Asks the owner to hand in fresh data; raised before each redraw.
    void NeedData();
    void BeforeFade();
    void AfterFade();
    void Clicked();

protected:
    virtual void DoBeforeFade() { emit BeforeFade(); }
    virtual void DoAfterFade() { emit AfterFade(); }
    virtual void DoDrawBackground(QPainter& painter, TzvBackgroundKind kind);
    virtual void DoNeedData() { emit NeedData(); }
    void StartFade();
    void EndFade();
    /// Runs the timer exactly while fading, or shown, enabled and not transparent.
    void UpdateTimer();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTick();
    void AdvanceFade();
    bool ShownOnScreen() const;

    QTimer timer_;
    TickSource tickSource_;
    DrawBackgroundHandler onDrawBackground_;
    QColor color_;
    QWidget* watchedWindow_ = nullptr;
    double alpha_ = 255;
    int fadeSpeed_ = 1000;
    int fadeStep_ = 0;
    int fadeTarget_ = 0;
    quint32 lastFadeTick_ = 0;
    zv::TzvRefreshRate refreshRate_ = zv::rrNormal;
};

class TzvBasePeakLevelVisualisation : public TzvBaseVisualisation {
    Q_OBJECT
public:
    using TzvBaseVisualisation::TzvBaseVisualisation;

    bool PeakHold() const { return peakHold_; }
    /// Turning it off clears the peaks.
    void SetPeakHold(bool on);
    zv::TzvPeakHoldTime PeakHoldTime() const { return peakHoldTime_; }
    void SetPeakHoldTime(zv::TzvPeakHoldTime time) { peakHoldTime_ = time; }
    zv::TzvPeakFallOff PeakFallOff() const { return peakFallOff_; }
    void SetPeakFallOff(zv::TzvPeakFallOff fallOff) { peakFallOff_ = fallOff; }
    zv::TzvLevelFallOff LevelFallOff() const { return levelFallOff_; }
    void SetLevelFallOff(zv::TzvLevelFallOff fallOff) { levelFallOff_ = fallOff; }

    virtual void ResetPeaks() {}
    virtual void ResetLevels() {}

protected:
    /// One level with its peak and their ticks, as both displays keep them.
    struct TzvPeakLevel {
        int level = 0;
        quint32 levelTick = 0;
        int peak = 0;
        quint32 peakFallTick = 0;
        quint32 peakSetTick = 0;
    };
    /// The shared peak rule: a higher level sets the peak; otherwise, once held for holdMs and
    /// fallMs after its last fall, a peak above the level drops by one.
    void UpdatePeak(TzvPeakLevel& value, quint32 now, quint32 holdMs, quint32 fallMs) const;

    void changeEvent(QEvent* event) override;

private:
    bool peakHold_ = true;
    zv::TzvPeakHoldTime peakHoldTime_ = zv::phNormal;
    zv::TzvPeakFallOff peakFallOff_ = zv::pfoNormal;
    zv::TzvLevelFallOff levelFallOff_ = zv::lfoNormal;
};
