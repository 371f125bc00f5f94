#pragma once
// TzvScaleSlider: a vertical own slider (TzvSlider) of a gadget panel with its three scale texts
// (maximum at the top, middle, minimum at the bottom). It passes on the slider's reports: while
// the thumb is dragged, each new position with tracking = true; a release, a click or a key
// once more with tracking = false, which is when a panel applies the value. SetPosition moves it
// without reporting (a panel filling itself from its object).
//
// Thread: main.

#include <QWidget>

class TzvSlider;

class TzvScaleSlider : public QWidget {
    Q_OBJECT
public:
    /// scale: the texts at the maximum, the middle and the minimum.
    TzvScaleSlider(int min, int max, const QStringList& scale, QWidget* parent = nullptr);

    int Position() const;
    void SetPosition(int position);
    TzvSlider* Slider() const { return slider_; }

signals:
    void Changed(int position, bool tracking);

private:
    TzvSlider* slider_;
};
