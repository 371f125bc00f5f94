/*
 * Turns FFT magnitudes into falling bar levels and peak markers, then paints them by copying rows
 * of ready-made strips over a dotted raster. UpdateSpectrum fills the first 87 columns: a level
 * jumps up to new data at once but drops only one step per fall interval. DrawPicture then samples
 * one column per bar. SetBarColor and SetSpectrumMode pick the raster and strip from the per-mode
 * table, while the dynamic-colour mode refills a copy of the strip with one colour per level.
 */
#include "visual/Analyzer_zv.h"

#include "visual/AnalyzerBitmaps_zv.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace zv;

namespace {

struct TzvModeBitmaps {
    const char* raster;
    const char* strips[7]; // by TzvBarColor; nullptr: this mode has no such colour
};

// Indexed by TzvSpectrumMode. The dynamic-colour mode paints its strips itself.
constexpr TzvModeBitmaps kModeBitmaps[] = {
    {"SPECTRUMRASTER",
     {"BAR_DEFAULT", "BAR_BLUEISH", "BAR_REDDISH", "BAR_GREENNISH", "BAR_BLUE", "BAR_RED", "BAR_GREEN"}},
    {"SPECTRUMRASTER",
     {"BAR_DEFAULT", "BAR_BLUEISH", "BAR_REDDISH", "BAR_GREENNISH", "BAR_BLUE", "BAR_RED", "BAR_GREEN"}},
    {"CEILING_RASTER", {"BAR_CEILING_DEFAULT", "BAR_CEILING_BLUE", "BAR_CEILING_RED", "BAR_CEILING_GREEN"}},
    {"SPECTRUMRASTER", {"BAR_KITT_DEFAULT", "BAR_KITT_BLUE", "BAR_KITT_RED", "BAR_KITT_GREEN"}},
    {nullptr, {}},
};

// The one colour of a dynamic-colour bar at level l; invalid for colours that keep the strip.
QColor DynaColor(int l, TzvBarColor color) {
    // Each channel wraps at 256, so the colours cycle as levels rise; for bcDefault, level 5 gives
    // (70, 90, 130).
    switch (color) {
    case bcDefault:
        return QColor((l * 4 + 50) % 256, (l * 8 + 50) % 256, (l * 16 + 50) % 256);
    case bcBlueish:
        return QColor((l * 6) % 256, (l * 6 + 50) % 256, 255);
    case bcReddish:
        return QColor(255, (l * 10) % 256, (l * 10) % 256);
    case bcGreenish:
        return QColor(0, (l * 16 + 10) % 256, 0);
    default:
        return {};
    }
}

} // namespace

TzvAnalyzer::TzvAnalyzer(QWidget* parent) : TzvBasePeakLevelVisualisation(parent) {
    // Loads the default-mode raster and strip, because both images start out null.
    SetBarColor(bcDefault);
}

void TzvAnalyzer::UpdateSpectrum(std::span<const float> s) {
    // Columns read bins up to 185 and loudness reads up to 192, so shorter input would index past
    // its end.
    if (s.size() < size_t(kSpectrumSize)) return;
    const quint32 now = Tick();
    // Fall settings become milliseconds per one-step fall, so a setting of 2 gives 45 ms. A hold
    // setting of 2 keeps a peak for 350 ms.
    const quint32 levelFall = quint32(LevelFallOff()) * 15 + 15;
    const quint32 peakFall = quint32(PeakFallOff()) * 15 + 15;
    const quint32 peakHold = quint32(PeakHoldTime()) * 100 + 150;

    // Loudness is the sum of bins 12 through 192 divided by 180. At a loudness of 0.05 the gain is
    // 170 - 50 = 120.
    double loudness = 0;
    for (int k = 12; k <= 192; ++k)
        loudness += s[k];
    loudness /= 180;
    // Louder music lowers the gain; later columns get 1 + 0.05 i times it, lifting the treble.
    const double gain = 170 - loudness * 1000;

    for (int i = 0; i < kColumns; ++i) {
        TzvPeakLevel& col = columns_[i];
        // Each column averages two neighbouring bins, starting at bin 12. With h = 0.05 at column
        // 10 and gain 120, raw = 0.05 × 1.5 × 120 = 9.
        const double h = (s[12 + 2 * i] + s[13 + 2 * i]) / 2.0;
        const double raw = std::nearbyint((h + i * 0.05 * h) * gain);
        // New data can only raise the level, capped at 13. The level then falls by at most one
        // step per fall interval, and the unsigned tick difference stays correct when the counter
        // wraps.
        col.level = int(std::min<double>(std::max<double>(raw, col.level), kMaxLevel));
        if (now - col.levelTick >= levelFall) {
            col.level = std::max(0, col.level - 1);
            col.levelTick = now;
        }
        UpdatePeak(col, now, peakHold, peakFall);
    }
}

void TzvAnalyzer::SetBigMode(bool on) {
    bigMode_ = on;
    update();
}

void TzvAnalyzer::SetShowBars(bool on) {
    showBars_ = on;
    // Only levels are cleared; peak markers are still drawn while the bars are off.
    if (!showBars_) ResetLevels();
    update();
}

void TzvAnalyzer::SetShowRaster(bool on) {
    showRaster_ = on;
    update();
}

void TzvAnalyzer::SetBarColor(TzvBarColor color) {
    barColor_ = color;
    const TzvModeBitmaps& bitmaps = kModeBitmaps[spectrumMode_];
    const char* strip = bitmaps.strips[color];
    // A mode without a raster (dynamic colour) or without a strip for this colour keeps the images
    // loaded before. The colour is stored either way.
    if (bitmaps.raster && strip) {
        raster_ = visual::AnalyzerBitmap(QString::fromLatin1(bitmaps.raster));
        bar_ = visual::AnalyzerBitmap(QString::fromLatin1(strip));
    }
    update();
}

void TzvAnalyzer::SetBarWidth(TzvBarWidth width) {
    barWidth_ = width;
    update();
}

void TzvAnalyzer::SetBarSpace(TzvBarSpace space) {
    barSpace_ = space;
    update();
}

void TzvAnalyzer::SetSpectrumMode(TzvSpectrumMode mode) {
    spectrumMode_ = mode;
    // Every mode but smDefault falls back from colours past bcGreenish, even where its table row
    // lists a strip for them.
    SetBarColor(mode != smDefault && barColor_ > bcGreenish ? bcDefault : barColor_);
}

int TzvAnalyzer::BarCount() const {
    // barWidth_ + 1 is the bar's pixel width and barSpace_ is the gap, so the divisor is one bar
    // step. With width value 1 and space 1 the step is 3, giving 86 / 3 + 1 = 29 bars, the last
    // starting 84 pixels in.
    return 86 / (int(barSpace_) + int(barWidth_) + 1) + 1;
}

void TzvAnalyzer::ResetPeaks() {
    for (TzvPeakLevel& col : columns_)
        col.peak = 0;
}

void TzvAnalyzer::ResetLevels() {
    for (TzvPeakLevel& col : columns_)
        col.level = 0;
}

void TzvAnalyzer::DrawVisualisation(QPainter& painter) {
    if (!bigMode_) return DrawPicture(painter, width(), height());
    // Draw the 94 x 20 picture, then stretch it over the whole control.
    QImage small(visual::kRasterWidth, visual::kRasterHeight, QImage::Format_RGB32);
    {
        // The painter is scoped so it ends on the image before the image is drawn. DrawPicture
        // fills the whole image, so its uninitialised pixels never show.
        QPainter smallPainter(&small);
        DrawPicture(smallPainter, small.width(), small.height());
    }
    painter.drawImage(rect(), small);
}

void TzvAnalyzer::DrawPicture(QPainter& painter, int width, int height) {
    // Bars are placed by the raster's height (20) even when the control is taller.
    const int H = raster_.isNull() ? visual::kRasterHeight : raster_.height();
    painter.fillRect(QRect(0, 0, width, height), Color());
    // Centres the 94-pixel raster: a width of 120 gives x0 = 13, and narrower controls start at 0.
    const int x0 = std::max((width - visual::kRasterWidth) / 2, 0);
    if (showRaster_ && !raster_.isNull()) painter.drawImage(x0, 0, raster_);

    const int bw = int(barWidth_) + 1;
    const int sp = int(barSpace_);
    const int bars = BarCount();
    int x = x0 + 3;
    // A shallow copy that only the dynamic-colour mode refills; filling it detaches it and leaves
    // bar_ untouched.
    QImage strip = bar_;
    for (int k = 0; k < bars; ++k) {
        // c equals the bar's pixel offset from x0 + 3, so each bar shows the column under its left
        // edge.
        const int c = k * (sp + bw);
        const int l = columns_[c].level;
        if (showBars_ && l > 0) {
            switch (spectrumMode_) {
            case smDefault:
                // Copies the bottom l rows of the strip, so the bar ends at row H - 4 and its
                // colours stay fixed by height. Fire mode below copies the top l rows instead, so
                // the whole ramp shifts with the level.
                painter.drawImage(QPoint(x, H - l - 3), bar_, QRect(0, kMaxLevel - l, bw, l));
                break;
            case smFire:
                painter.drawImage(QPoint(x, H - l - 3), bar_, QRect(0, 0, bw, l));
                break;
            case smCeiling:
                painter.drawImage(QPoint(x + 1, 3), bar_, QRect(0, 0, bw, l));
                break;
            case smKitt: {
                // Centres the bar vertically. With H = 20, level 5 starts at row 7 and takes strip
                // rows 4 to 8, while level 4 starts at row 8 and takes rows 5 to 8.
                const int y = (l % 2 == 1) ? (H - l) / 2 : (H - l + 1) / 2;
                painter.drawImage(QPoint(x, y), bar_, QRect(0, int(7 - l / 2.0), bw, l));
                break;
            }
            case smDynaColor: {
                const QColor one = DynaColor(l, barColor_);
                // Colours that have no dynamic colour keep the strip's ramp.
                if (one.isValid()) strip.fill(one);
                painter.drawImage(QPoint(x, H - l - 3), strip, QRect(0, kMaxLevel - l, bw, l));
                break;
            }
            }
        }
        // Markers are drawn whether or not bars are shown, one row past the bar's end: above it
        // normally and below it for ceiling bars. A peak of 0 lies on a bar's bottom row.
        if (PeakHold() && spectrumMode_ != smKitt) {
            const int p = columns_[c].peak;
            painter.setPen(QColor(128, 128, 128));
            if (spectrumMode_ == smCeiling)
                painter.drawLine(x + 1, p + 3, x + bw, p + 3);
            else
                painter.drawLine(x, H - p - 4, x + bw - 1, H - p - 4);
        }
        x += sp + bw;
    }
}
