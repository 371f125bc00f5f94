/*
 * Turns a packed stereo levels value into a segment level and peak per channel, and paints them as
 * two rows of segments. UpdateLevels measures in the same segment count that DrawVisualisation
 * paints, so a level of k lights exactly the first k segments. Peaks follow the base class's
 * UpdatePeak.
 */
#include "visual/VUMeter_zv.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TzvVUMeter::TzvVUMeter(QWidget* parent) : TzvBasePeakLevelVisualisation(parent) {}

int TzvVUMeter::SegmentCount() const {
    // Width 94 gives 92 / 3 + 1 = 31 segments.
    return (width() - 2) / 3 + 1;
}

void TzvVUMeter::UpdateLevels(quint32 levels) {
    const quint32 now = Tick();
    const quint32 levelFall = quint32(LevelFallOff()) * 15;
    const quint32 peakFall = quint32(PeakFallOff()) * 15;
    const quint32 peakHold = quint32(PeakHoldTime()) * 155 + 150;
    const int n = SegmentCount();
    // With 31 segments each is about 1057 units, so 16384 is 15.5 segments and rounds to 16, and
    // 32768 or more gives 31.
    const double perSegment = 32768.0 / n;
    const quint32 raw[2] = {levels & 0xFFFF, levels >> 16};
    for (int c = 0; c < 2; ++c) {
        TzvPeakLevel& ch = channels_[c];
        // Halves to even, as the meter has always rounded.
        const int value = int(std::nearbyint(std::min<quint32>(raw[c], 32768) / perSegment));
        if (value > ch.level) {
            ch.level = value;
            ch.levelTick = now;
        } else if (now - ch.levelTick >= levelFall) {
            ch.level = std::max(0, ch.level - 1);
            ch.levelTick = now;
        }
        UpdatePeak(ch, now, peakHold, peakFall);
    }
}

void TzvVUMeter::ResetPeaks() {
    for (TzvPeakLevel& ch : channels_)
        ch.peak = 0;
}

void TzvVUMeter::ResetLevels() {
    for (TzvPeakLevel& ch : channels_)
        ch.level = 0;
}

void TzvVUMeter::DrawVisualisation(QPainter& painter) {
    const int w = width() - 2;
    const int h = height();
    const int n = w / 3;
    // Here n is SegmentCount - 1 and the loop draws n + 1 segments. Width 94 gives n 30, yellow
    // from segment 20 and red from segment 27.
    const int yellowFrom = n - n / 3;
    const int redFrom = n - n / 10;
    const QColor brush = Color();
    painter.setBrush(brush.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(brush));
    // Segment outlines two pixels wide: rows 1..h/2-2 (left) and h-h/2+1..h-2 (right). QPainter's
    // outline covers width + 1 by height + 1 pixels.
    const int rowHeight = std::max(0, h / 2 - 3);
    const QRect rows[2] = {QRect(1, 1, 1, rowHeight), QRect(1, h - h / 2 + 1, 1, rowHeight)};
    for (int c = 0; c < 2; ++c) {
        const TzvPeakLevel& ch = channels_[c];
        for (int i = 1; i <= n + 1; ++i) {
            // A peak of 0 never lights a segment, because i starts at 1.
            const bool lit = i <= ch.level || i == ch.peak;
            QColor pen;
            if (i < yellowFrom)
                pen = lit ? QColor(0, 255, 0) : QColor(0, 128, 0);
            else if (i < redFrom)
                pen = lit ? QColor(255, 255, 0) : QColor(128, 128, 0);
            else
                pen = lit ? QColor(255, 0, 0) : QColor(128, 0, 0);
            painter.setPen(QPen(pen, 1));
            painter.drawRect(rows[c].translated((i - 1) * 3, 0));
        }
    }
}
