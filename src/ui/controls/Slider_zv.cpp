/*
 * Converts between a slider position and a thumb offset with two static functions, and every
 * placement, drag and track click goes through them. The thumb's pressed signal records the offset
 * where a drag starts. Each DragMoved adds the moved distance to that fixed start and converts
 * back, so rounding never accumulates. PlaceThumb re-derives the thumb's geometry from position_
 * after any change of range, size, orientation or enabled state. ReportChange uses lastReported_
 * to choose between tracking and final Changed emissions.
 */
#include "ui/controls/Slider_zv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Halves to even, as the mapping has always rounded.
int RoundEven(double value) {
    // std::nearbyint follows the current rounding mode, which defaults to round-half-to-even: 2.5
    // becomes 2 and 3.5 becomes 4.
    return int(std::nearbyint(value));
}
} // namespace

TzvSlider::TzvSlider(QWidget* parent) : QWidget(parent), thumb_(new TzvThumbButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Each drag move is applied against this fixed origin rather than against the last,
    // already-rounded offset.
    connect(thumb_, &TzvThumbButton::pressed, this, [this] { dragStartOffset_ = ThumbOffset(); });
    connect(thumb_, &TzvThumbButton::DragMoved, this, &TzvSlider::OnDragMoved);
    connect(thumb_, &TzvThumbButton::DragReleased, this, &TzvSlider::OnDragReleased);
    PlaceThumb();
}

int TzvSlider::OffsetForPosition(int position, int min, int max, int travel, bool vertical) {
    // Zero travel, when the slider is no longer than its thumb, leaves no room, so the offset is
    // 0.
    if (travel <= 0) return 0;
    // An empty range has nowhere to go: the thumb rests at the start (the top when vertical).
    const int offset = max == min ? 0 : RoundEven(double(travel) / (max - min) * (position - min));
    const int clamped = std::clamp(offset, 0, travel);
    // Vertical tracks count from the bottom: with travel 90, an offset of 10 becomes 80 from the
    // top.
    return vertical ? travel - clamped : clamped;
}

int TzvSlider::PositionForOffset(int offset, int min, int max, int travel, bool vertical) {
    // With no travel, the result is the value that offset 0 maps to: max when vertical, otherwise
    // min.
    if (travel <= 0) return vertical ? max : min;
    offset = std::clamp(offset, 0, travel);
    // Example: range 0..50, travel 90, offset 9 gives 50 / 90 * 9 = 5 steps, so position 5
    // horizontally and 45 vertically.
    const int steps = RoundEven(double(max - min) / travel * offset);
    return vertical ? max - steps : min + steps;
}

int TzvSlider::Travel() const {
    // Clamped at 0, so a slider shorter than its thumb has no travel rather than negative travel.
    return std::max(0, (Vertical() ? height() : width()) - thumbSize_);
}

int TzvSlider::ThumbOffset() const {
    return OffsetForPosition(position_, min_, max_, Travel(), Vertical());
}

void TzvSlider::SetMin(int min) {
    // Raises max along with min when min passes it: SetMin(60) with max 50 gives the range 60..60.
    SetRange(min, std::max(min, max_));
}

void TzvSlider::SetMax(int max) {
    // Lowers min along with max when max drops below it, so the range never inverts.
    SetRange(std::min(min_, max), max);
}

void TzvSlider::SetRange(int min, int max) {
    min_ = min;
    // Max is forced up to min, so Min <= Max holds after every setter.
    max_ = std::max(min, max);
    const int clamped = std::clamp(position_, min_, max_);
    // A position pushed into the new range goes through SetPosition, which re-places the thumb and
    // reports the move; otherwise only the thumb needs moving.
    if (clamped != position_) {
        SetPosition(clamped);
    } else {
        PlaceThumb();
    }
}

void TzvSlider::SetPosition(int value, bool notify) {
    value = std::clamp(value, min_, max_);
    // An unchanged value returns early, with no repositioning and no signal.
    if (value == position_) return;
    position_ = value;
    PlaceThumb();
    if (notify) {
        ReportChange();
    } else {
        // A silent move counts as already reported, so a later tracking report of the same value
        // emits nothing.
        lastReported_ = position_;
    }
}

void TzvSlider::ReportChange() {
    // While the thumb is held, only new positions are sent, with tracking true. Outside a drag,
    // every call emits, even for a value already sent.
    if (IsTracking()) {
        if (position_ == lastReported_) return;
        lastReported_ = position_;
        emit Changed(position_, true);
        return;
    }
    lastReported_ = position_;
    emit Changed(position_, false);
}

void TzvSlider::SetOrientation(TzvSliderOrientation orientation) {
    orientation_ = orientation;
    thumb_->SetOrientation(Vertical() ? Qt::Vertical : Qt::Horizontal);
    updateGeometry();
    PlaceThumb();
}

void TzvSlider::SetThumbSize(int size) {
    // A thumb size below 1 is raised to 1.
    thumbSize_ = std::max(1, size);
    PlaceThumb();
}

void TzvSlider::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // A read-only slider shows its thumb but does not let it be pressed.
    thumb_->setEnabled(!readOnly_);
}

void TzvSlider::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TzvSlider::SetColorBorder(const QColor& color) {
    colorBorder_ = color;
    update();
}

QColor TzvSlider::Color() const {
    return color_.isValid() ? color_ : palette().color(QPalette::Base);
}

QColor TzvSlider::ColorBorder() const {
    return colorBorder_.isValid() ? colorBorder_ : palette().color(QPalette::Dark);
}

void TzvSlider::PlaceThumb() {
    const int offset = ThumbOffset();
    if (Vertical()) {
        // The thumb spans the whole cross dimension of the track.
        thumb_->setGeometry(0, offset, width(), thumbSize_);
    } else {
        thumb_->setGeometry(offset, 0, thumbSize_, height());
    }
    // A disabled slider hides its thumb; changeEvent calls this again whenever the enabled state
    // flips.
    thumb_->setVisible(isEnabled());
}

void TzvSlider::MoveToOffset(int offset) {
    SetPosition(PositionForOffset(offset, min_, max_, Travel(), Vertical()));
}

void TzvSlider::OnDragMoved(QPoint delta) {
    // Drags are ignored on a read-only or disabled slider, even though the thumb still reports
    // them.
    if (readOnly_ || !isEnabled()) return;
    // Example: a press at offset 45 and a move 20 px right give MoveToOffset(65), which
    // PositionForOffset clamps to the travel.
    MoveToOffset(dragStartOffset_ + (Vertical() ? delta.y() : delta.x()));
}

void TzvSlider::OnDragReleased() {
    PlaceThumb();
    // The release always reports the final position once, no longer tracking.
    ReportChange();
}

QSize TzvSlider::sizeHint() const {
    return Vertical() ? QSize(14, 100) : QSize(100, 14);
}

QSize TzvSlider::minimumSizeHint() const {
    return Vertical() ? QSize(8, thumbSize_ * 2) : QSize(thumbSize_ * 2, 8);
}

void TzvSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = Color();
    // A disabled track is drawn 30% lighter, except a transparent fill, which stays unfilled.
    if (!isEnabled() && fill.alpha() != 0) fill = fill.lighter(130);
    const QColor frame = ColorBorder();
    painter.setBrush(fill.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(fill));
    painter.setPen(frame.alpha() == 0 ? QPen(Qt::NoPen) : QPen(frame));
    // The rectangle is shrunk by one pixel so the pen's right and bottom edges fall inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TzvSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The thumb's offset depends on the width or height, so every resize re-places it.
    PlaceThumb();
}

void TzvSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled() || readOnly_)
        return QWidget::mousePressEvent(event);
    // The thumb's middle goes under the cursor.
    const QPoint at = event->position().toPoint();
    // Example: with thumbSize 10, a click at x = 50 gives offset 45, so the thumb's centre lands
    // at the click.
    MoveToOffset((Vertical() ? at.y() : at.x()) - thumbSize_ / 2);
}

void TzvSlider::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled() || readOnly_) return QWidget::keyPressEvent(event);
    // A page is a tenth of the range, at least 1: range 0..50 gives 5, range 0..5 gives 1.
    const int page = std::max(1, (max_ - min_) / 10);
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        // Up and Right both raise the position; SetPosition clamps at the ends and reports the
        // change.
        SetPosition(position_ + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        SetPosition(position_ - 1);
        break;
    case Qt::Key_PageUp:
        SetPosition(position_ + page);
        break;
    case Qt::Key_PageDown:
        SetPosition(position_ - page);
        break;
    case Qt::Key_Home:
        SetPosition(min_);
        break;
    case Qt::Key_End:
        SetPosition(max_);
        break;
    default:
        // Keys handled by neither branch go to QWidget, which ignores them so they can propagate
        // to the parent.
        return QWidget::keyPressEvent(event);
    }
}

void TzvSlider::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Shows or hides the thumb and repaints the track with the lighter or the normal fill.
        PlaceThumb();
        update();
    }
}
