#pragma once
// The analyzer's ready-made pictures, by name: the 94 x 20 background rasters
// ("SPECTRUMRASTER", "CEILING_RASTER") and the 5 x 13 bar strips ("BAR_DEFAULT", "BAR_BLUEISH",
// ..., "BAR_CEILING_RED", "BAR_KITT_GREEN"), row 0 at the top, one colour per level step. They
// are drawn once in code and cached.
//
// Thread: main (QImage copies are cheap and shared).

#include <QImage>
#include <QString>

namespace zv::visual {

constexpr int kRasterWidth = 94;
constexpr int kRasterHeight = 20;
constexpr int kStripWidth = 5;
constexpr int kStripHeight = 13;

/// The picture of that name; a null image for an unknown name.
QImage AnalyzerBitmap(const QString& name);

} // namespace zv::visual
