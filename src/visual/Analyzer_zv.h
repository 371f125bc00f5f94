#pragma once
// TzvAnalyzer: a spectrum analyzer of up to 87 bars over a 94 x 20 raster (stretched over the
// whole control in BigMode), with peak markers and five drawing modes. Its data is the 255
// magnitude values of a 512-sample FFT; louder music lowers the gain and the treble is lifted.
// The bars are copied from ready-made strips (AnalyzerBitmaps_zv.h).
//
// Thread: main.

#include "visual/BaseVisualisation_zv.h"

#include <QImage>
#include <array>
#include <span>

class TzvAnalyzer : public TzvBasePeakLevelVisualisation {
    Q_OBJECT
public:
    static constexpr int kSpectrumSize = 255;
    static constexpr int kColumns = 87;
    static constexpr int kMaxLevel = 13;

    explicit TzvAnalyzer(QWidget* parent = nullptr);

    /// Takes a new spectrum (at least 255 values; fewer are ignored).
    void UpdateSpectrum(std::span<const float> spectrum);

    bool BigMode() const { return bigMode_; }
    void SetBigMode(bool on);
    bool ShowBars() const { return showBars_; }
    /// Turning the bars off clears the levels.
    void SetShowBars(bool on);
    bool ShowRaster() const { return showRaster_; }
    void SetShowRaster(bool on);
    zv::TzvBarColor BarColor() const { return barColor_; }
    /// Stores the colour and loads the raster and bar strip of the current mode for it.
    void SetBarColor(zv::TzvBarColor color);
    zv::TzvBarWidth BarWidth() const { return barWidth_; }
    void SetBarWidth(zv::TzvBarWidth width);
    zv::TzvBarSpace BarSpace() const { return barSpace_; }
    void SetBarSpace(zv::TzvBarSpace space);
    zv::TzvSpectrumMode SpectrumMode() const { return spectrumMode_; }
    /// Outside the default mode only the first four colours exist: others fall back to bcDefault.
    void SetSpectrumMode(zv::TzvSpectrumMode mode);

    /// Number of bars drawn: 86 div (space + width) + 1.
    int BarCount() const;
    int Level(int column) const { return columns_[column].level; }
    int Peak(int column) const { return columns_[column].peak; }

    void ResetPeaks() override;
    void ResetLevels() override;
    void DrawVisualisation(QPainter& painter) override;

private:
    void DrawPicture(QPainter& painter, int width, int height);

    std::array<TzvPeakLevel, kSpectrumSize> columns_{};
    QImage raster_;
    QImage bar_;
    zv::TzvBarColor barColor_ = zv::bcDefault;
    zv::TzvBarWidth barWidth_ = zv::bwTwo;
    zv::TzvBarSpace barSpace_ = zv::bspOne;
    zv::TzvSpectrumMode spectrumMode_ = zv::smDefault;
    bool bigMode_ = false;
    bool showBars_ = true;
    bool showRaster_ = true;
};
