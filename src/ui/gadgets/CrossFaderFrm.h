#pragma once
// TzvCrossFaderForm: the cross-fader gadget. "On/Off" and "Smartmode", five sliders (fade-in,
// fade-out and overlap in seconds; the smart mode's quiet level and period) and a preview of how
// the two tracks overlap. Check boxes apply at once, sliders on release; the panel fills itself
// when shown and on ZM_CROSSFADERCHANGED and writes nothing back while it fills.
//
// Thread: main.

#include "ui/gadgets/GadgetForm_zv.h"

#include <array>

class QCheckBox;
class QLabel;
class TzvCrossFader;
class TzvScaleSlider;

/// The preview: the first track's slope down and the second track's slope up, as wide as the
/// fade times (4 pixels a second), the second starting the overlap before the first ends.
class TzvCrossFadePreview : public QWidget {
    Q_OBJECT
public:
    explicit TzvCrossFadePreview(QWidget* parent = nullptr);
    /// Widths in pixels.
    void SetWidths(int fadeOut, int fadeIn, int overlap);
    int FadeOutWidth() const { return fadeOut_; }
    int FadeInWidth() const { return fadeIn_; }
    int OverlapWidth() const { return overlap_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fadeOut_ = 0, fadeIn_ = 0, overlap_ = 0;
};

class TzvCrossFaderForm : public TzvGadgetForm {
    Q_OBJECT
public:
    enum Slider { FadeIn, FadeOut, Overlap, Level, Period, SliderCount };
    /// Pixels a second, and the fixed fade width of smart mode in the preview.
    static constexpr int kPixelsPerSecond = 4;
    static constexpr int kSmartFadeWidth = 40;

    explicit TzvCrossFaderForm(QWidget* parent = nullptr);

    TzvCrossFadePreview* Preview() const { return preview_; }
    /// The value text of a slider while it is dragged ("5sec", "8dB", "300ms").
    static QString ValueText(Slider slider, int position);

protected:
    void Load() override;

private:
    void UpdateEnabling();
    void UpdatePreview();
    void Apply(Slider slider, int position);

    QCheckBox* onOff_;
    QCheckBox* smartMode_;
    std::array<TzvScaleSlider*, SliderCount> sliders_{};
    std::array<QLabel*, SliderCount> values_{};
    TzvCrossFadePreview* preview_;
};
