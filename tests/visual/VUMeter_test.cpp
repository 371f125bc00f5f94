/*
 * Tests how the VU meter turns packed sample levels into lit segments, how levels and peaks decay
 * over time, and what it paints. UpdateLevels takes one quint32 with the left channel in the low
 * 16 bits and the right in the high 16, and each channel maps to 0..31 segments. CountSegments
 * paints the meter into an image and counts pixels in the three lit and three unlit segment
 * colours. A VisualTestClock sets the tick count, so the decay tests can check levels at exact
 * elapsed times.
 */
#include "visual/VUMeter_zv.h"

#include "VisualTestClock.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Both channels at 32768, the value the tests treat as full scale: left in the low half, right in
// the high half.
constexpr quint32 kFullScale = 32768u | (32768u << 16);

struct SegmentPixels {
    int lit = 0;
    int unlit = 0;
};

// Counts the pixels in the meter's lit and unlit segment colours.
SegmentPixels CountSegments(TzvVUMeter& meter) {
    QImage image(meter.size(), QImage::Format_RGB32);
    // A black background matches neither colour set, so only segment pixels are counted.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        meter.DrawVisualisation(painter);
    }
    // Lit segments are full green, yellow and red; unlit ones are the same hues at half
    // brightness.
    const QRgb lit[] = {qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 0, 0)};
    const QRgb unlit[] = {qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(128, 0, 0)};
    SegmentPixels counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            counts.lit += std::count(std::begin(lit), std::end(lit), p);
            counts.unlit += std::count(std::begin(unlit), std::end(unlit), p);
        }
    return counts;
}

} // namespace

TEST(VUMeter, FullScaleLightsEverySegmentAndSilenceNone) {
    TzvVUMeter meter;
    meter.resize(94, 20);
    VisualTestClock clock(meter);
    EXPECT_EQ(meter.SegmentCount(), 31);

    meter.UpdateLevels(kFullScale);
    EXPECT_EQ(meter.Level(0), 31);
    EXPECT_EQ(meter.Level(1), 31);
    SegmentPixels full = CountSegments(meter);
    EXPECT_GT(full.lit, 0);
    EXPECT_EQ(full.unlit, 0);

    meter.ResetLevels();
    meter.ResetPeaks();
    SegmentPixels none = CountSegments(meter);
    EXPECT_EQ(none.lit, 0);
    // Every segment covers the same pixels lit or unlit, so the silent meter's unlit count equals
    // the full meter's lit count.
    EXPECT_EQ(none.unlit, full.lit);
}

TEST(VUMeter, LevelsPerChannelAndRounding) {
    // 31 segments of 32768 / 31 = 1057.03 each; rounding is to the nearest, halves to even.
    struct Case {
        quint32 left, right;
        int leftLevel, rightLevel;
    };
    const Case cases[] = {
        {16384, 0, 16, 0},      // 15.5 -> 16 (even)
        {0, 1585, 0, 1},        // 1.4995 -> 1
        {40000, 65535, 31, 31}, // beyond full scale counts as full scale
        {529, 528, 1, 0},       // 0.5005 / 0.4995
    };
    for (const Case& c : cases) {
        TzvVUMeter meter;
        meter.resize(94, 20);
        VisualTestClock clock(meter);
        // The right level is shifted into the high 16 bits, as in kFullScale.
        meter.UpdateLevels(c.left | (c.right << 16));
        EXPECT_EQ(meter.Level(0), c.leftLevel) << c.left;
        EXPECT_EQ(meter.Level(1), c.rightLevel) << c.right;
    }
}

TEST(VUMeter, LevelsAndPeaksFallOffOverTime) {
    TzvVUMeter meter;
    meter.resize(94, 20);
    VisualTestClock clock(meter);
    // Normal settings: level falls every 30 ms; the peak holds 460 ms, then falls every 30 ms.
    meter.UpdateLevels(kFullScale);
    const quint32 start = clock.Now();
    for (quint32 t = start + 15; t <= start + 1600; t += 15) {
        clock.Set(t);
        meter.UpdateLevels(0);
        const quint32 elapsed = t - start;
        // For example, at 450 ms the level is 31 - 450 / 30 = 16.
        ASSERT_EQ(meter.Level(0), std::max(0, 31 - int(elapsed / 30))) << elapsed;
        ASSERT_GE(meter.Peak(0), meter.Level(0)) << elapsed;
        if (elapsed < 460) {
            ASSERT_EQ(meter.Peak(0), 31) << elapsed;
        }
    }
    EXPECT_EQ(meter.Level(0), 0);
    EXPECT_EQ(meter.Peak(0), 0);

    // Ticks are compared unsigned: the counter wrapping does not freeze the meter.
    clock.Set(0xFFFFFFF0u);
    meter.UpdateLevels(kFullScale);
    // The unsigned difference from 0xFFFFFFF0 to 0x20 is 0x30 = 48 ms, one 30 ms fall step, so the
    // level drops from 31 to 30.
    clock.Set(0x20);
    meter.UpdateLevels(0);
    EXPECT_EQ(meter.Level(0), 30);
}

TEST(VUMeter, DisablingClearsLevelsAndPeaks) {
    TzvVUMeter meter;
    meter.resize(94, 20);
    VisualTestClock clock(meter);
    meter.UpdateLevels(kFullScale);
    meter.setEnabled(false);
    EXPECT_EQ(meter.Level(0) + meter.Level(1) + meter.Peak(0) + meter.Peak(1), 0);
}
