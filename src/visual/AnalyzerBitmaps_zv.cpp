/*
 * Draws the analyzer's background rasters and bar strips in code from a name and keeps each result
 * in a process-wide cache. AnalyzerBitmap looks the name up and calls Make only on the first
 * request. Make picks a builder by exact, case-sensitive name: Raster for the two dotted
 * backgrounds and Strip for the colour ramps. Any other name gives a null image, which is cached
 * as well.
 */
#include "visual/AnalyzerBitmaps_zv.h"

#include <QColor>
#include <QHash>
#include <QPainter>

namespace zv::visual {
namespace {

// A strip that runs from `top` (row 0) to `bottom` (row 12) through `middle` at row 6.
QImage Strip(QColor top, QColor middle, QColor bottom) {
    // RGB32 has no alpha channel, and each row gets one colour across all five columns.
    QImage strip(kStripWidth, kStripHeight, QImage::Format_RGB32);
    for (int row = 0; row < kStripHeight; ++row) {
        const bool upper = row <= 6;
        // Rows 0 to 6 blend top into middle and rows 7 to 12 blend middle into bottom, so row 6 is
        // exactly middle and row 12 exactly bottom. For red, yellow, green, row 3 has t = 0.5: red
        // 255, green about 128, blue 0.
        const double t = upper ? row / 6.0 : (row - 6) / 6.0;
        const QColor& a = upper ? top : middle;
        const QColor& b = upper ? middle : bottom;
        const QColor c =
            QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                             a.blueF() + (b.blueF() - a.blueF()) * t);
        for (int x = 0; x < kStripWidth; ++x)
            strip.setPixel(x, row, c.rgb());
    }
    return strip;
}

// A dark background with a faint dotted grid, the bars' baseline 3 pixels from the edge.
QImage Raster(bool ceiling) {
    QImage raster(kRasterWidth, kRasterHeight, QImage::Format_RGB32);
    raster.fill(QColor(16, 16, 16));
    const QRgb dot = QColor(48, 48, 48).rgb();
    // Dotted rows lie 4 apart, starting from the baseline side. Without ceiling they are 16, 12,
    // 8, 4 and 0, where 16 is the lowest row a bar fills. With ceiling they are 3, 7, 11, 15 and
    // 19. Dots fall on every other column, from 3 through 89.
    for (int y = ceiling ? 3 : kRasterHeight - 4; y >= 0 && y < kRasterHeight; y += ceiling ? 4 : -4)
        for (int x = 3; x < kRasterWidth - 3; x += 2)
            raster.setPixel(x, y, dot);
    return raster;
}

// Each ceiling strip is the matching upright ramp read upside down, so the base colour sits at row
// 0, where ceiling bars start.
QImage Make(const QString& name) {
    const QColor red(255, 0, 0), yellow(255, 255, 0), green(0, 200, 0), blue(0, 64, 255);
    if (name == QLatin1String("SPECTRUMRASTER")) return Raster(false);
    if (name == QLatin1String("CEILING_RASTER")) return Raster(true);
    if (name == QLatin1String("BAR_DEFAULT")) return Strip(red, yellow, green);
    if (name == QLatin1String("BAR_BLUEISH"))
        return Strip(QColor(160, 220, 255), QColor(60, 140, 255), QColor(0, 40, 160));
    if (name == QLatin1String("BAR_REDDISH"))
        return Strip(QColor(255, 200, 160), QColor(255, 80, 40), QColor(150, 0, 0));
    if (name == QLatin1String("BAR_GREENNISH"))
        return Strip(QColor(200, 255, 160), QColor(60, 220, 60), QColor(0, 100, 0));
    if (name == QLatin1String("BAR_BLUE")) return Strip(blue, blue, blue);
    if (name == QLatin1String("BAR_RED")) return Strip(red, red, red);
    if (name == QLatin1String("BAR_GREEN")) return Strip(green, green, green);
    // Ceiling bars hang from the top: their strip starts at the base colour.
    if (name == QLatin1String("BAR_CEILING_DEFAULT")) return Strip(green, yellow, red);
    if (name == QLatin1String("BAR_CEILING_BLUE"))
        return Strip(QColor(0, 40, 160), QColor(60, 140, 255), QColor(160, 220, 255));
    if (name == QLatin1String("BAR_CEILING_RED"))
        return Strip(QColor(150, 0, 0), QColor(255, 80, 40), QColor(255, 200, 160));
    if (name == QLatin1String("BAR_CEILING_GREEN"))
        return Strip(QColor(0, 100, 0), QColor(60, 220, 60), QColor(200, 255, 160));
    // Kitt bars grow from the middle: brightest in the centre row.
    if (name == QLatin1String("BAR_KITT_DEFAULT"))
        return Strip(QColor(90, 0, 0), QColor(255, 40, 40), QColor(90, 0, 0));
    if (name == QLatin1String("BAR_KITT_BLUE"))
        return Strip(QColor(0, 0, 90), QColor(60, 120, 255), QColor(0, 0, 90));
    if (name == QLatin1String("BAR_KITT_RED"))
        return Strip(QColor(90, 0, 0), QColor(255, 0, 0), QColor(90, 0, 0));
    if (name == QLatin1String("BAR_KITT_GREEN"))
        return Strip(QColor(0, 70, 0), QColor(40, 255, 40), QColor(0, 70, 0));
    return {};
}

} // namespace

QImage AnalyzerBitmap(const QString& name) {
    static QHash<QString, QImage> cache;
    auto it = cache.find(name);
    // An unknown name is inserted together with its null image, so later lookups of it skip Make
    // too.
    if (it == cache.end()) it = cache.insert(name, Make(name));
    return *it;
}

} // namespace zv::visual
