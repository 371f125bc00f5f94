/*
 * Converts between QColor and the stored 0x00BBGGRR form, scales channels toward black or white,
 * and paints gradients as bands of solid colour. GradientFillMiddle splits the rectangle in two
 * and paints two mirrored GradientFill runs, so the colour goes from a to b and back to a.
 */
#include "core/Colors_zv.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

QColor ColorFromStored(qint32 stored) {
    const auto value = static_cast<quint32>(stored);
    // Any value whose top byte is 0xFF counts as a system colour, and only its low byte selects
    // the palette role; unlisted indices fall back to Window.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        // System colours: the few that matter map onto the palette.
        const QPalette palette = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base);          // window background
        case 8: return palette.color(QPalette::Text);          // window text
        case 15: return palette.color(QPalette::Button);       // button face
        case 13: return palette.color(QPalette::Highlight);    // highlight
        case 14: return palette.color(QPalette::HighlightedText);
        default: return palette.color(QPalette::Window);
        }
    }
    // For example, stored 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 ColorToStored(const QColor& color) {
    // Alpha is dropped and the top byte stays zero, so the result never reads back as a system
    // colour.
    return static_cast<qint32>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QColor DarkenColor(const QColor& color, int percent) {
    // Scaling uses integer arithmetic: percent 50 turns 201 into 100, while a percent above 100
    // brightens, clamped at 255.
    auto f = [percent](int c) { return std::clamp(c * percent / 100, 0, 255); };
    return QColor(f(color.red()), f(color.green()), f(color.blue()), color.alpha());
}

QColor LightenColor(const QColor& color, int percent) {
    auto f = [percent](int c) { return std::clamp(c + (255 - c) * percent / 100, 0, 255); };
    return QColor(f(color.red()), f(color.green()), f(color.blue()), color.alpha());
}

namespace {
QColor Mix(const QColor& a, const QColor& b, int step, int steps) {
    // Dividing by steps - 1 makes the last band exactly b; max(1, ...) avoids a division by zero
    // for a one-band fill, which then paints a. Alpha is not carried.
    auto m = [&](int x, int y) { return x + (y - x) * step / std::max(1, steps - 1); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}
} // namespace

void GradientFill(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to, bool vertical) {
    const int extent = vertical ? rect.height() : rect.width();
    if (extent <= 0) return;
    const int bands = std::min(256, extent);
    for (int i = 0; i < bands; ++i) {
        // Band edges come from extent*i/bands, so the remainder spreads evenly: 600 pixels give
        // 256 bands of two or three pixels each.
        const int start = extent * i / bands, stop = extent * (i + 1) / bands;
        const QRect band = vertical ? QRect(rect.left(), rect.top() + start, rect.width(), stop - start)
                                    : QRect(rect.left() + start, rect.top(), stop - start, rect.height());
        painter.fillRect(band, Mix(from, to, i, bands));
    }
}

void GradientFillMiddle(QPainter& painter, const QRect& rect, const QColor& a, const QColor& b, int percent,
                        bool vertical) {
    const int extent = vertical ? rect.height() : rect.width();
    // Example: width 200 and percent 30 give 60 pixels from a to b, then 140 back to a. A percent
    // of 100 or more leaves the second part empty, which GradientFill skips.
    const int middle = std::clamp(extent * percent / 100, 0, extent);
    const QRect first = vertical ? QRect(rect.left(), rect.top(), rect.width(), middle)
                                 : QRect(rect.left(), rect.top(), middle, rect.height());
    const QRect second = vertical ? QRect(rect.left(), rect.top() + middle, rect.width(), extent - middle)
                                  : QRect(rect.left() + middle, rect.top(), extent - middle, rect.height());
    GradientFill(painter, first, a, b, vertical);
    GradientFill(painter, second, b, a, vertical);
}
