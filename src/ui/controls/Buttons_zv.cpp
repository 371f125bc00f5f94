/*
 * Draws custom-painted buttons with a hot (hover) state and a down state, and handles their mouse
 * input itself. TzvCustomButton keeps six colour slots that fall back to palette roles and picks
 * the body and border colours from down and hot. It paints through an off-screen pixmap and leaves
 * the drawing itself to each subclass's DrawButton. While the button is hot, a timer rechecks the
 * cursor. TzvTextSpeedButton draws a centred text with an optional round border and a toggled text
 * colour. TzvThumbButton draws a filled slider thumb and reports drag offsets from the press
 * point.
 */
#include "ui/controls/Buttons_zv.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
// While the button is hot, the cursor is checked every 50 ms, so a lost leave event is caught
// within that time.
constexpr int kHotCheckMs = 50;

// Maps each colour slot to the palette role used while no colour is set for it. The last return is
// reached only for a value outside the enum.
QPalette::ColorRole PaletteRole(TzvCustomButton::TzvColorRole role) {
    switch (role) {
    case TzvCustomButton::TzvColorRole::Color:
        return QPalette::Button;
    case TzvCustomButton::TzvColorRole::ColorBorder:
        return QPalette::Mid;
    case TzvCustomButton::TzvColorRole::ColorHot:
        return QPalette::Light;
    case TzvCustomButton::TzvColorRole::ColorHotBorder:
        return QPalette::Highlight;
    case TzvCustomButton::TzvColorRole::ColorDown:
        return QPalette::Midlight;
    case TzvCustomButton::TzvColorRole::ColorDownBorder:
        return QPalette::Dark;
    }
    return QPalette::Button;
}
} // namespace

TzvCustomButton::TzvCustomButton(QWidget* parent) : QAbstractButton(parent), canvas_(new TzvCanvas(this)) {
    resize(22, 22);
    setAttribute(Qt::WA_Hover);
    hotTimer_.setInterval(kHotCheckMs);
    connect(&hotTimer_, &QTimer::timeout, this, &TzvCustomButton::CheckHot);
}

void TzvCustomButton::SetColor(TzvColorRole role, const QColor& color) {
    // An invalid colour clears the slot, and Color falls back to the palette again.
    colors_[int(role)] = color;
    update();
}

QColor TzvCustomButton::Color(TzvColorRole role) const {
    const QColor& set = colors_[int(role)];
    return set.isValid() ? set : palette().color(PaletteRole(role));
}

QColor TzvCustomButton::BodyColor() const {
    // Down and hot gives the down colour, either one alone gives the hot colour, and neither gives
    // the normal colour. A press dragged off the button therefore shows the hot colour.
    if (isDown() && hot_) return Color(TzvColorRole::ColorDown);
    if (isDown() || hot_) return Color(TzvColorRole::ColorHot);
    return Color(TzvColorRole::Color);
}

QColor TzvCustomButton::BorderColor() const {
    if (isDown() && hot_) return Color(TzvColorRole::ColorDownBorder);
    if (isDown() || hot_) return Color(TzvColorRole::ColorHotBorder);
    return Color(TzvColorRole::ColorBorder);
}

void TzvCustomButton::paintEvent(QPaintEvent*) {
    // Compose off-screen, then copy once: the parent's background shows through the clear pixels.
    canvas_->Resize();
    QPixmap& pixmap = canvas_->Pixmap();
    // Clearing to transparent removes the previous frame, and the clear pixels let the parent show
    // through.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        DrawButton(painter);
    }
    QPainter(this).drawPixmap(0, 0, pixmap);
}

void TzvCustomButton::SetHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    // The timer runs only while the button is hot.
    if (hot_)
        hotTimer_.start();
    else
        hotTimer_.stop();
    update();
}

void TzvCustomButton::CheckHot() {
    // Leave events can be lost (a window popping up over the button); the cursor decides.
    if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos()))) SetHot(false);
}

void TzvCustomButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    SetHot(true);
}

void TzvCustomButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    SetHot(false);
}

void TzvCustomButton::mousePressEvent(QMouseEvent* event) {
    // A press that is not a left press, or a press on a disabled button, is ignored so it reaches
    // the parent; the base press handler is not called.
    if (event->button() != Qt::LeftButton || !isEnabled()) return event->ignore();
    SetHot(true);
    setDown(true);
    emit pressed();
}

void TzvCustomButton::mouseMoveEvent(QMouseEvent* event) {
    // While pressed, hot follows the cursor, so releasing outside does not click.
    if (isDown()) {
        const bool inside = rect().contains(event->position().toPoint());
        // Sets hot_ directly instead of calling SetHot, so the hot timer started by the press
        // keeps running.
        hot_ = inside;
        update();
    }
}

void TzvCustomButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isDown()) return event->ignore();
    // A click needs hot_ and a release inside the rect. Pressing, dragging out and coming back in
    // still clicks, because mouseMoveEvent sets hot_ again.
    const bool click = hot_ && rect().contains(event->position().toPoint());
    setDown(false);
    emit released();
    if (click) {
        // A checkable button toggles before clicked is emitted, so the signal carries the new
        // state.
        if (isCheckable()) setChecked(!isChecked());
        emit clicked(isChecked());
    }
    update();
}

void TzvCustomButton::contextMenuEvent(QContextMenuEvent* event) {
    // Without a popup menu, the base behaviour applies; otherwise the menu opens at the button's
    // bottom left corner.
    if (!popupMenu_) return QAbstractButton::contextMenuEvent(event);
    popupMenu_->popup(mapToGlobal(QPoint(0, height())));
}

void TzvCustomButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Disabling clears down and hot, so a disabled button is not drawn pressed and its hot timer
    // stops.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setDown(false);
        SetHot(false);
    }
}

TzvTextSpeedButton::TzvTextSpeedButton(QWidget* parent) : TzvCustomButton(parent) {}

void TzvTextSpeedButton::SetRoundBorder(bool round) {
    roundBorder_ = round;
    update();
}

void TzvTextSpeedButton::SetMargins(int left, int top) {
    leftMargin_ = left;
    topMargin_ = top;
    update();
}

void TzvTextSpeedButton::SetCanToggle(bool canToggle) {
    canToggle_ = canToggle;
    // Turning toggling off also clears the toggled state.
    if (!canToggle_) toggled_ = false;
    update();
}

void TzvTextSpeedButton::SetToggled(bool toggled) {
    // While the button cannot toggle, the state stays false whatever is asked.
    toggled_ = canToggle_ && toggled;
    update();
}

void TzvTextSpeedButton::SetFontColorToggled(const QColor& color) {
    fontColorToggled_ = color;
    update();
}

void TzvTextSpeedButton::DrawButton(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, roundBorder_);
    const QColor body = BodyColor();
    const QColor border = BorderColor();
    // A fully transparent colour draws no fill or no border at all, instead of a transparent one.
    painter.setBrush(body.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(body));
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border));
    // The half-pixel inset puts a one-pixel pen on pixel centres, so the border lies fully inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (roundBorder_) {
        // The corner radius is a third of the height: 22 pixels gives about 7.3.
        const qreal radius = height() / 3.0;
        painter.drawRoundedRect(box, radius, radius);
    } else {
        painter.drawRect(box);
    }

    painter.setFont(font());
    // The margins move the whole text box: a left margin of 2 moves the centred text 2 pixels to
    // the right.
    const QRect textRect = rect().translated(leftMargin_, topMargin_);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (!isEnabled()) {
        // Embossed: shadow first, then the highlight one pixel down and right.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(textRect, flags, text());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(textRect.translated(1, 1), flags, text());
        return;
    }
    // The toggled colour is not used while the button is pressed, so pressing shows the normal
    // text colour.
    const bool showToggled = canToggle_ && toggled_ && !isDown();
    painter.setPen(showToggled ? fontColorToggled_ : palette().color(QPalette::ButtonText));
    painter.drawText(textRect, flags, text());
}

TzvThumbButton::TzvThumbButton(QWidget* parent) : TzvCustomButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // All six slots are set, so none of them falls back to the palette.
    SetColor(TzvColorRole::Color, QColor(0, 128, 255));
    SetColor(TzvColorRole::ColorBorder, Qt::black);
    SetColor(TzvColorRole::ColorHot, QColor(0, 128, 255));
    SetColor(TzvColorRole::ColorHotBorder, QColor(255, 0, 0));
    SetColor(TzvColorRole::ColorDown, QColor(255, 0, 0));
    SetColor(TzvColorRole::ColorDownBorder, QColor(255, 0, 0));
}

void TzvThumbButton::SetShowGrip(bool show) {
    showGrip_ = show;
    update();
}

void TzvThumbButton::SetGripColor(const QColor& color) {
    gripColor_ = color;
    update();
}

void TzvThumbButton::SetOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    update();
}

void TzvThumbButton::DrawButton(QPainter& painter) {
    const QColor body = BodyColor();
    const QColor border = BorderColor();
    painter.setBrush(body.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(body));
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border));
    // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!showGrip_) return;
    // Two grip lines 3 pixels in from the ends, across the slider's direction.
    painter.setPen(gripColor_);
    if (orientation_ == Qt::Horizontal) {
        // A width of 10 gives mid 5 and lines at x = 3 and x = 6.
        const int mid = width() / 2;
        for (const int x : {mid - 2, mid + 1})
            painter.drawLine(x, 3, x, height() - 4);
    } else {
        const int mid = height() / 2;
        for (const int y : {mid - 2, mid + 1})
            painter.drawLine(3, y, width() - 4, y);
    }
}

void TzvThumbButton::mousePressEvent(QMouseEvent* event) {
    TzvCustomButton::mousePressEvent(event);
    // A press the base ignored (a non-left press, or a disabled button) starts no drag.
    if (!isDown()) return;
    dragging_ = true;
    // Uses the global position, so the offset stays right while the thumb itself moves during the
    // drag.
    pressPoint_ = event->globalPosition();
}

void TzvThumbButton::mouseMoveEvent(QMouseEvent* event) {
    TzvCustomButton::mouseMoveEvent(event);
    // Each emitted offset is the total distance from the press point, not the step since the last
    // move.
    if (dragging_) emit DragMoved((event->globalPosition() - pressPoint_).toPoint());
}

void TzvThumbButton::mouseReleaseEvent(QMouseEvent* event) {
    // dragging_ is cleared before the base emits released and clicked; DragReleased follows them.
    const bool wasDragging = dragging_ && event->button() == Qt::LeftButton;
    if (wasDragging) dragging_ = false;
    TzvCustomButton::mouseReleaseEvent(event);
    if (wasDragging) emit DragReleased();
}
