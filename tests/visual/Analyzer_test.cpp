#include "visual/Analyzer_zv.h"

#include "VisualTestClock.h"

#include <QImage>
#include <QPainter>
#include <array>
#include <gtest/gtest.h>

namespace {
using Spectrum = std::array<float, 255>;

// Only column 0's two bins are loud: gain 170 - 2/180 * 1000 = 158.9, column 0 far beyond 13.
Spectrum Spike() {
    Spectrum s{};
    s[12] = s[13] = 1.0f;
    return s;
}
} // namespace

TEST(Analyzer, ColumnHeightsFollowLoudnessAndTreble) {
    TzvAnalyzer analyzer;
    VisualTestClock clock(analyzer);
    Spectrum flat;
    flat.fill(0.01f);
    // Worked by hand: L = 181 * 0.01 / 180, gain = 170 - 1000 L = 159.944;
    // column i = round(0.01 * (1 + 0.05 i) * gain).
    analyzer.UpdateSpectrum(flat); // the first update also runs the first fall step
    clock.Advance(10);
    analyzer.UpdateSpectrum(flat);
    EXPECT_EQ(analyzer.Level(0), 2);  // 1.599
    EXPECT_EQ(analyzer.Level(40), 5); // 4.798
    EXPECT_EQ(analyzer.Level(86), 8); // 8.477
    EXPECT_EQ(analyzer.Level(87), 0); // unused columns stay empty

    // Very loud music turns the gain negative: nothing rises.
    TzvAnalyzer loud;
    VisualTestClock loudClock(loud);
    Spectrum all;
    all.fill(0.5f);
    loud.UpdateSpectrum(all);
    loudClock.Advance(10);
    loud.UpdateSpectrum(all);
    for (int i = 0; i < TzvAnalyzer::kColumns; ++i)
        ASSERT_EQ(loud.Level(i), 0) << i;
}

TEST(Analyzer, ZerosNeverRaiseBarsAndPeaksFallOffAfterTheirHold) {
    TzvAnalyzer analyzer;
    VisualTestClock clock(analyzer);
    const Spectrum zeros{};
    analyzer.UpdateSpectrum(zeros);
    for (int i = 0; i < TzvAnalyzer::kColumns; ++i)
        ASSERT_EQ(analyzer.Level(i), 0);

    // Normal settings: bars fall one step per 45 ms, peaks hold 350 ms, then fall one per 45 ms.
    analyzer.UpdateSpectrum(Spike());
    const quint32 start = clock.Now();
    EXPECT_EQ(analyzer.Level(0), 13); // capped; the fall step was taken by the update before
    EXPECT_EQ(analyzer.Peak(0), 13);
    int lastPeak = 13;
    for (quint32 t = start + 15; t <= start + 2000; t += 15) {
        clock.Set(t);
        analyzer.UpdateSpectrum(zeros);
        const quint32 elapsed = t - start;
        ASSERT_EQ(analyzer.Level(0), std::max(0, 13 - int(elapsed / 45))) << elapsed;
        ASSERT_GE(analyzer.Peak(0), analyzer.Level(0)) << elapsed;
        ASSERT_LE(lastPeak - analyzer.Peak(0), 1) << elapsed;
        if (elapsed < 350) {
            ASSERT_EQ(analyzer.Peak(0), 13) << elapsed;
        }
        lastPeak = analyzer.Peak(0);
        for (int i = 1; i < TzvAnalyzer::kColumns; ++i)
            ASSERT_EQ(analyzer.Level(i), 0);
    }
    EXPECT_EQ(analyzer.Peak(0), 0);

    // Without peak hold there are no peaks at all.
    analyzer.UpdateSpectrum(Spike());
    analyzer.SetPeakHold(false);
    EXPECT_EQ(analyzer.Peak(0), 0);
    clock.Advance(15);
    analyzer.UpdateSpectrum(Spike());
    EXPECT_EQ(analyzer.Peak(0), 0);
}

TEST(Analyzer, DisablingOrHidingBarsClearsThem) {
    TzvAnalyzer analyzer;
    VisualTestClock clock(analyzer);
    analyzer.UpdateSpectrum(Spike());
    analyzer.SetShowBars(false);
    EXPECT_EQ(analyzer.Level(0), 0);
    EXPECT_EQ(analyzer.Peak(0), 12);

    analyzer.SetShowBars(true);
    clock.Advance(15);
    analyzer.UpdateSpectrum(Spike());
    analyzer.setEnabled(false);
    EXPECT_EQ(analyzer.Level(0), 0);
    EXPECT_EQ(analyzer.Peak(0), 0);
}

TEST(Analyzer, BarCountAndColourRules) {
    struct Case {
        zv::TzvBarWidth width;
        zv::TzvBarSpace space;
        int bars;
    };
    const Case cases[] = {
        {zv::bwThree, zv::bspOne, 22}, {zv::bwTwo, zv::bspOne, 29}, {zv::bwOne, zv::bspNone, 87}};
    TzvAnalyzer analyzer;
    for (const Case& c : cases) {
        analyzer.SetBarWidth(c.width);
        analyzer.SetBarSpace(c.space);
        EXPECT_EQ(analyzer.BarCount(), c.bars);
    }

    analyzer.SetBarColor(zv::bcBlue);
    analyzer.SetSpectrumMode(zv::smCeiling);
    EXPECT_EQ(analyzer.BarColor(), zv::bcDefault);
    analyzer.SetBarColor(zv::bcGreenish);
    analyzer.SetSpectrumMode(zv::smFire);
    EXPECT_EQ(analyzer.BarColor(), zv::bcGreenish); // the first four colours exist in every mode
    analyzer.SetSpectrumMode(zv::smDefault);
    analyzer.SetBarColor(zv::bcRed);
    analyzer.SetSpectrumMode(zv::smDefault);
    EXPECT_EQ(analyzer.BarColor(), zv::bcRed);
}

TEST(Analyzer, EveryModePaintsItsBarsInsideThePicture) {
    // A full-height bar in column 0 must show in every mode, and stay within the 94 x 20 area.
    for (int mode = zv::smDefault; mode <= zv::smDynaColor; ++mode) {
        TzvAnalyzer analyzer;
        analyzer.resize(94, 20);
        analyzer.SetColor(Qt::black);
        analyzer.SetShowRaster(false);
        analyzer.SetPeakHold(false);
        analyzer.SetSpectrumMode(zv::TzvSpectrumMode(mode));
        VisualTestClock clock(analyzer);
        analyzer.UpdateSpectrum(Spike());
        QImage image(analyzer.size(), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            analyzer.DrawVisualisation(painter);
        }
        int painted = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 94; ++x)
                painted += image.pixel(x, y) != qRgb(0, 0, 0);
        EXPECT_EQ(painted, 12 * 2) << "mode " << mode; // 12 rows of a 2-pixel bar
    }
}
