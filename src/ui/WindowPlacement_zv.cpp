#include "ui/WindowPlacement_zv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

// One axis: start and length of the client span placed within [areaStart, areaStart + area).
// before/after: the frame on either side.
std::pair<int, int> FitSpan(int start, int length, int areaStart, int area, int before, int after,
                            int minimum) {
    const int room = area - before - after;
    length = std::max({std::min(length, room), minimum, 1});
    const int first = areaStart + before;
    const int last = areaStart + area - after - length; // the last start that keeps the span inside
    start = last < first ? first : std::clamp(start, first, last);
    return {start, length};
}

QMargins FrameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

bool HasFrame(const QWidget* window) {
    return window->isVisible() && window->frameGeometry() != window->geometry();
}

} // namespace

QRect FitIntoArea(const QRect& rect, const QRect& available, const QMargins& frame, const QSize& minimum) {
    const auto [x, width] = FitSpan(rect.x(), rect.width(), available.x(), available.width(), frame.left(),
                                    frame.right(), minimum.width());
    const auto [y, height] = FitSpan(rect.y(), rect.height(), available.y(), available.height(), frame.top(),
                                     frame.bottom(), minimum.height());
    return {x, y, width, height};
}

QScreen* ScreenOfRect(const QRect& rect) {
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    qint64 nearest = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (best) return best;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPoint d = screen->geometry().center() - rect.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            best = screen;
        }
    }
    return best;
}

void PlaceOnScreen(QWidget* window, const QRect& rect) {
    QScreen* screen = ScreenOfRect(rect);
    if (!screen) {
        window->setGeometry(rect);
        return;
    }
    QMargins frame;
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (HasFrame(window))
        frame = FrameOf(window);
    else if (owner && HasFrame(owner))
        frame = FrameOf(owner);
    else {
        // Until the window manager has framed a window of ours: room for a title bar, which
        // must stay on the screen for the window to be moved; borders are thin.
        frame = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
    }
    const QRect area = screen->availableGeometry();
    // A minimum size made for a larger screen (a small one at a high scale) gives way: the whole
    // window on the screen matters more than its designed minimum.
    const QSize room = area.size().shrunkBy(frame);
    if (!room.isEmpty() && !window->minimumSize().isEmpty())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->setGeometry(FitIntoArea(rect, area, frame, window->minimumSize()));
}

QRect CentredOn(const QWidget* owner, const QSize& size) {
    QRect rect(QPoint(), size);
    if (owner)
        rect.moveCenter(owner->window()->geometry().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        rect.moveCenter(screen->availableGeometry().center());
    return rect;
}
