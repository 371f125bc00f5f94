#pragma once
// TzvSlider: Zevo's own slider: a track rectangle with a TzvThumbButton on it. Position is kept
// between Min and Max; the thumb travels over the length minus ThumbSize, and vertical sliders
// have their maximum at the top. Dragging the thumb or clicking the track (enabled, not
// read-only) moves the position. Changed(position, tracking) is raised while the thumb is held
// (tracking true, only for a new position), on its release (tracking false, always once), and
// on every other change (tracking false). SetPosition(value, false) moves it silently.
//
// Thread: main.

#include "ui/controls/Buttons_zv.h"

#include <QWidget>

enum class TzvSliderOrientation { slHorizontal, slVertical };

class TzvSlider : public QWidget {
    Q_OBJECT
public:
    explicit TzvSlider(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    /// Changing either bound re-clamps the position (reported as a change when it moves).
    void SetMin(int min);
    void SetMax(int max);
    void SetRange(int min, int max);
    int Position() const { return position_; }
    /// Clamps value into Min..Max; raises Changed when the position moves and notify is set.
    void SetPosition(int value, bool notify = true);

    TzvSliderOrientation Orientation() const { return orientation_; }
    void SetOrientation(TzvSliderOrientation orientation);
    int ThumbSize() const { return thumbSize_; }
    void SetThumbSize(int size);
    TzvThumbButton* Thumb() const { return thumb_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    /// Track fill and frame; invalid = palette colour, Qt::transparent = none.
    void SetColor(const QColor& color);
    void SetColorBorder(const QColor& color);
    QColor Color() const;
    QColor ColorBorder() const;

    /// True while the thumb is held down.
    bool IsTracking() const { return thumb_->IsDragging(); }
    /// Pixels the thumb can move: the length (width, or height when vertical) minus ThumbSize.
    int Travel() const;
    /// The thumb's offset from the start of the track for the current position.
    int ThumbOffset() const;

    /// Offset of position on a track of travel pixels (vertical: measured from the top).
    static int OffsetForPosition(int position, int min, int max, int travel, bool vertical);
    /// Position for a thumb offset (clamped to 0..travel) on a track of travel pixels.
    static int PositionForOffset(int offset, int min, int max, int travel, bool vertical);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Changed(int position, bool tracking);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Vertical() const { return orientation_ == TzvSliderOrientation::slVertical; }
    void PlaceThumb();
    void MoveToOffset(int offset);
    void ReportChange();
    void OnDragMoved(QPoint delta);
    void OnDragReleased();

    TzvThumbButton* thumb_;
    QColor color_;
    QColor colorBorder_;
    int min_ = 0;
    int max_ = 50;
    int position_ = 0;
    int thumbSize_ = 10;
    int dragStartOffset_ = 0;
    int lastReported_ = 0;
    TzvSliderOrientation orientation_ = TzvSliderOrientation::slHorizontal;
    bool readOnly_ = false;
};
