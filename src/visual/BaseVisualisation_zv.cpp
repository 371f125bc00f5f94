/*
 * Holds the shared timing, fading and painting of the visualisation widgets. A precise timer runs
 * while a fade is in progress, or while the widget is on screen, enabled and not fully
 * transparent. Each tick asks the subclass for data and repaints. Alpha fades by elapsed
 * milliseconds, advanced from paintEvent or, off screen, from the tick. paintEvent blends the
 * subclass's picture over the control's background by that alpha, and the peak-level subclass adds
 * markers that rise with the level, wait a hold time and then fall step by step.
 */
#include "visual/BaseVisualisation_zv.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <cmath>

TzvBaseVisualisation::TzvBaseVisualisation(QWidget* parent) : QWidget(parent) {
    // The default size is the analyzer's 94 x 20 raster.
    resize(94, 20);
    // Every pixel is painted from the composed picture: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TzvBaseVisualisation::OnTick);
}

TzvBaseVisualisation::~TzvBaseVisualisation() = default;

quint32 TzvBaseVisualisation::SystemTick() {
    using namespace std::chrono;
    // Milliseconds of a monotonic clock cut to 32 bits, so the value wraps about every 49.7 days.
    // Callers either compare by unsigned difference or reset when it wraps.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TzvBaseVisualisation::SetTickSource(TickSource source) {
    tickSource_ = std::move(source);
}

void TzvBaseVisualisation::SetFadeSpeed(int ms) {
    // A negative speed counts as its magnitude; the value is the number of milliseconds for a full
    // sweep of 255.
    fadeSpeed_ = std::abs(ms);
}

void TzvBaseVisualisation::SetRefreshRate(zv::TzvRefreshRate rate) {
    refreshRate_ = rate;
    update();
}

int TzvBaseVisualisation::Alpha() const {
    // The stored double may lie outside 0..255 or be NaN, since SetAlphaValue takes any value;
    // reads are clamped.
    if (std::isnan(alpha_) || alpha_ < 0) return 0;
    if (alpha_ > 255) return 255;
    return int(alpha_);
}

void TzvBaseVisualisation::SetAlphaValue(double alpha) {
    alpha_ = alpha;
    // An alpha of 0 stops the timer, and any other value may start it.
    UpdateTimer();
    update();
}

QColor TzvBaseVisualisation::Color() const {
    return color_.isValid() ? color_ : palette().color(QPalette::Window);
}

void TzvBaseVisualisation::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TzvBaseVisualisation::FadeTo(int target) {
    const int alpha = Alpha();
    // Nothing starts when the speed is 0 or alpha is already at the target. Going up from 255 or
    // down from 0 is refused as well.
    if (fadeSpeed_ == 0 || alpha == target) return;
    int step = 0;
    if (target > alpha)
        step = alpha == 255 ? 0 : fadeSpeed_;
    else
        step = alpha == 0 ? 0 : -fadeSpeed_;
    if (step == 0) return;
    fadeStep_ = step;
    fadeTarget_ = target;
    StartFade();
}

void TzvBaseVisualisation::StartFade() {
    // The subclass hook runs before the timer starts, so it comes before the first fading tick.
    DoBeforeFade();
    UpdateTimer();
    update();
}

void TzvBaseVisualisation::EndFade() {
    fadeStep_ = 0;
    lastFadeTick_ = 0;
    UpdateTimer();
    update();
    // The hook runs last, after the fade state is cleared, so it sees the widget as no longer
    // fading.
    DoAfterFade();
}

void TzvBaseVisualisation::StopFade() {
    // Unlike EndFade, this leaves alpha where it is, with no repaint and no after-fade hook.
    fadeStep_ = 0;
    lastFadeTick_ = 0;
    UpdateTimer();
}

bool TzvBaseVisualisation::ShownOnScreen() const {
    const QWidget* top = window();
    return isVisible() && !(top && top->isMinimized());
}

void TzvBaseVisualisation::UpdateTimer() {
    // A fade keeps the timer running off screen so the fade can finish. Otherwise the timer runs
    // only while something can be seen.
    const bool wanted = IsFading() || (ShownOnScreen() && isEnabled() && Alpha() != 0);
    if (wanted && !timer_.isActive()) timer_.start();
    if (!wanted) timer_.stop();
}

void TzvBaseVisualisation::OnTick() {
    // A fade advances when painting; off screen nothing paints, so the tick advances it, and the
    // timer stops once the fade is over.
    if (!ShownOnScreen()) {
        AdvanceFade();
        return;
    }
    DoNeedData();
    update();
}

void TzvBaseVisualisation::AdvanceFade() {
    if (fadeStep_ == 0) return;
    const quint32 now = Tick();
    // After the reset this call only records the tick, so one interval is lost rather than alpha
    // jumping.
    if (now < lastFadeTick_) lastFadeTick_ = 0; // the counter wrapped
    const quint32 previous = lastFadeTick_;
    // fadeStep_ is the full-sweep time: with 500 ms, an elapsed 100 ms adds 255 / 500 × 100 = 51.
    // The first call after a fade starts only records the tick.
    if (previous != 0) alpha_ += 255.0 / fadeStep_ * double(now - previous);
    lastFadeTick_ = now;
    if ((fadeStep_ > 0 && alpha_ >= fadeTarget_) || (fadeStep_ < 0 && alpha_ <= fadeTarget_)) {
        alpha_ = fadeTarget_;
        EndFade();
    }
}

void TzvBaseVisualisation::DoDrawBackground(QPainter& painter, TzvBackgroundKind kind) {
    if (onDrawBackground_) onDrawBackground_(painter, kind);
}

void TzvBaseVisualisation::paintEvent(QPaintEvent*) {
    AdvanceFade();
    const int alpha = Alpha();
    if (alpha == 255) {
        // Qt's backing store already composes off screen and copies once: draw straight into it.
        QPainter painter(this);
        painter.fillRect(rect(), Color());
        DoDrawBackground(painter, TzvBackgroundKind::bkVisualisationBackground);
        DrawVisualisation(painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels with the ratio set, so painters keep using logical coordinates.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Color());
    if (alpha == 0) {
        QPainter painter(&picture);
        DoDrawBackground(painter, TzvBackgroundKind::bkControlBackground);
    } else {
        // Copied before the control background is drawn onto picture, so the visualisation starts
        // from the plain colour fill; painting on the copy detaches it.
        QPixmap shown = picture;
        {
            QPainter painter(&shown);
            DoDrawBackground(painter, TzvBackgroundKind::bkVisualisationBackground);
            DrawVisualisation(painter);
        }
        QPainter painter(&picture);
        DoDrawBackground(painter, TzvBackgroundKind::bkControlBackground);
        // Blend the visualisation over the control's background by alpha.
        painter.setOpacity(alpha / 256.0);
        // Dividing by 256 keeps the opacity below 1, since 255 took the direct path above.
        painter.drawPixmap(0, 0, shown);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

void TzvBaseVisualisation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Minimising the window does not hide its children: watch the window's state as well.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
        connect(watchedWindow_, &QObject::destroyed, this, [this] { watchedWindow_ = nullptr; });
    }
    UpdateTimer();
}

void TzvBaseVisualisation::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTimer();
}

void TzvBaseVisualisation::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) UpdateTimer();
}

bool TzvBaseVisualisation::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on, not consumed.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) UpdateTimer();
    return QWidget::eventFilter(watched, event);
}

void TzvBaseVisualisation::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Clicked fires only for a left-button release inside the widget, so moving off before
    // releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

void TzvBasePeakLevelVisualisation::SetPeakHold(bool on) {
    peakHold_ = on;
    if (!peakHold_) ResetPeaks();
    update();
}

void TzvBasePeakLevelVisualisation::UpdatePeak(TzvPeakLevel& value, quint32 now, quint32 holdMs,
                                               quint32 fallMs) const {
    // A peak jumps up with the level and restarts its hold. Otherwise it falls one step only once
    // both the hold since it was set and a fall interval since its last fall have passed, and only
    // while it is above the level. With a 350 ms hold and 30 ms fall, a peak set at 1000 can first
    // drop at 1350, then at 1380.
    if (!peakHold_) return;
    if (value.level > value.peak) {
        value.peak = value.level;
        value.peakSetTick = now;
    } else if (now - value.peakSetTick >= holdMs && now - value.peakFallTick >= fallMs &&
               value.peak > value.level) {
        value.peak = std::max(0, value.peak - 1);
        value.peakFallTick = now;
    }
}

void TzvBasePeakLevelVisualisation::changeEvent(QEvent* event) {
    // Disabling clears peaks and levels, and the base handler then stops the timer.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        ResetPeaks();
        ResetLevels();
        update();
    }
    TzvBaseVisualisation::changeEvent(event);
}
