/*
 * Holds the shared control pieces. TzvCanvas watches its owner widget through an event filter and
 * rebuilds its pixmap whenever the owner's size or pixel ratio changes. TzvPanel switches between
 * Qt's own background fill and a caller's paint handler. TzvLabel draws its own elided single line
 * when it is not auto-sized. MakeVerticalScroller wraps content in a frameless scroll area that
 * stretches the content to its width and never scrolls sideways.
 */
#include "ui/controls/Controls_zv.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>

TzvCanvas::TzvCanvas(QWidget* owner) : QObject(owner), owner_(owner) {
    owner_->installEventFilter(this);
    // Sizes the pixmap at once, because the owner may already have its size and no later Resize
    // event would report it.
    Resize();
}

void TzvCanvas::Resize() {
    const qreal ratio = owner_->devicePixelRatioF();
    const QSize size = owner_->size() * ratio;
    // Keeps the existing pixmap, and what is drawn on it, when a resize leaves both the device
    // size and the ratio unchanged.
    if (pixmap_.size() == size && pixmap_.devicePixelRatio() == ratio) return;
    // A zero-sized owner still gets a 1 x 1 pixmap, so the pixmap is never null.
    pixmap_ = QPixmap(size.expandedTo(QSize(1, 1)));
    pixmap_.setDevicePixelRatio(ratio);
}

bool TzvCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Resize) Resize();
    // Every event is passed on unchanged; the filter only observes resizes.
    return QObject::eventFilter(watched, event);
}

TzvPanel::TzvPanel(QWidget* parent) : QWidget(parent) {
    // Own background in the palette's window colour, not the parent's.
    setAutoFillBackground(true);
}

void TzvPanel::SetOnPaint(PaintHandler handler) {
    onPaint_ = std::move(handler);
    // A handler paints every pixel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, bool(onPaint_));
    // Autofill is off while a handler is set and back on once it is cleared, which restores the
    // constructor's state.
    setAutoFillBackground(!onPaint_);
    update();
}

void TzvPanel::paintEvent(QPaintEvent* event) {
    if (!onPaint_) return QWidget::paintEvent(event);
    QPainter painter(this);
    onPaint_(painter, rect());
}

void TzvPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void TzvPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit MouseLeave();
}

TzvLabel::TzvLabel(QWidget* parent) : QLabel(parent) {}

TzvLabel::TzvLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TzvLabel::SetAutoSize(bool autoSize) {
    if (autoSize_ == autoSize) return;
    autoSize_ = autoSize;
    updateGeometry();
    update();
}

int TzvLabel::TextWidth() const {
    return fontMetrics().horizontalAdvance(text());
}

QSize TzvLabel::minimumSizeHint() const {
    if (autoSize_) return QLabel::minimumSizeHint();
    // Elided labels may shrink down to the ellipsis alone.
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
                 QLabel::minimumSizeHint().height());
}

void TzvLabel::paintEvent(QPaintEvent* event) {
    // Auto-sized, rich-text and pixmap labels are drawn by QLabel as usual; only plain text on a
    // fixed width is elided here.
    if (autoSize_ || textFormat() == Qt::RichText || !pixmap().isNull()) return QLabel::paintEvent(event);
    QPainter painter(this);
    // Both the contents margins and QLabel's own margin() are taken off before the width for
    // eliding is measured.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Text wider than area.width() is cut short and ends in an ellipsis; text that fits comes back
    // unchanged.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown, foregroundRole());
}

void TzvLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left release still inside the label counts as a click, so dragging off the label
    // before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

QScrollArea* MakeVerticalScroller(QWidget* content, const QString& objectName, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // With widgetResizable the content is stretched to the viewport's width, and with the
    // horizontal bar off it never scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}
