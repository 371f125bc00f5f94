#pragma once
// TzvVUMeter: a stereo level meter of 3-pixel segments, left channel on the top row, right on
// the bottom row, green rising to yellow and red towards full scale, with peak markers. Its
// data is one 32-bit levels value: left in bits 0-15, right in bits 16-31, each 0..32768.
//
// Thread: main.

#include "visual/BaseVisualisation_zv.h"

class TzvVUMeter : public TzvBasePeakLevelVisualisation {
    Q_OBJECT
public:
    explicit TzvVUMeter(QWidget* parent = nullptr);

    /// Takes a new levels value: levels rise at once and fall one segment per fall interval.
    void UpdateLevels(quint32 levels);

    /// Segments the levels are measured in: (width - 2) div 3 + 1.
    int SegmentCount() const;
    int Level(int channel) const { return channels_[channel].level; }
    int Peak(int channel) const { return channels_[channel].peak; }

    void ResetPeaks() override;
    void ResetLevels() override;
    void DrawVisualisation(QPainter& painter) override;

private:
    TzvPeakLevel channels_[2];
};
