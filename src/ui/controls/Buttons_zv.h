#pragma once
// Zevo's own graphic buttons.
// - TzvCustomButton: 22 x 22 by default, drawn on its own TzvCanvas. Entering it makes it hot;
//   a 50 ms check ends the hot state once the cursor has left. A left press makes it down; a
//   release while down and hot clicks. With a popup menu set, a context click opens the menu
//   below the button. Six colours: body, border, hot body, hot border, down body, down border.
//   An invalid colour (the default) takes a palette colour, so skins reach the button;
//   Qt::transparent means "none": no fill, or no frame.
// - TzvTextSpeedButton: a (rounded) rectangle with a one-line caption; can show a toggled state.
// - TzvThumbButton: the thumb of TzvSlider; while pressed it reports each mouse move as an offset
//   from the press point, and the release.
//
// Thread: main.

#include "ui/controls/Controls_zv.h"

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QTimer>

class TzvCustomButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class TzvColorRole { Color, ColorBorder, ColorHot, ColorHotBorder, ColorDown, ColorDownBorder };

    explicit TzvCustomButton(QWidget* parent = nullptr);

    /// Sets one of the six colours; an invalid colour returns it to the palette's.
    void SetColor(TzvColorRole role, const QColor& color);
    /// The colour in use: the set one, or the palette's.
    QColor Color(TzvColorRole role) const;

    bool IsHot() const { return hot_; }
    /// Opens on a context click, just below the button. Not owned.
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    QSize sizeHint() const override { return {22, 22}; }

protected:
    /// Draws the button's picture on the canvas (already cleared to transparent).
    virtual void DrawButton(QPainter& painter) = 0;
    /// The body and border colours for the current hot and down state.
    QColor BodyColor() const;
    QColor BorderColor() const;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetHot(bool hot);
    void CheckHot();

    TzvCanvas* canvas_;
    QTimer hotTimer_;
    QColor colors_[6];
    QPointer<QMenu> popupMenu_;
    bool hot_ = false;
};

class TzvTextSpeedButton : public TzvCustomButton {
    Q_OBJECT
public:
    explicit TzvTextSpeedButton(QWidget* parent = nullptr);

    bool RoundBorder() const { return roundBorder_; }
    void SetRoundBorder(bool round);
    /// Moves the centred caption right by left and down by top pixels.
    void SetMargins(int left, int top);
    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }

    bool CanToggle() const { return canToggle_; }
    /// Turning CanToggle off also clears IsToggled.
    void SetCanToggle(bool canToggle);
    bool IsToggled() const { return toggled_; }
    /// Shows the toggled state; ignored unless CanToggle.
    void SetToggled(bool toggled);
    QColor FontColorToggled() const { return fontColorToggled_; }
    void SetFontColorToggled(const QColor& color);

protected:
    void DrawButton(QPainter& painter) override;

private:
    QColor fontColorToggled_ = Qt::green;
    int leftMargin_ = 0;
    int topMargin_ = 0;
    bool roundBorder_ = false;
    bool canToggle_ = false;
    bool toggled_ = false;
};

class TzvThumbButton : public TzvCustomButton {
    Q_OBJECT
public:
    explicit TzvThumbButton(QWidget* parent = nullptr);

    bool ShowGrip() const { return showGrip_; }
    void SetShowGrip(bool show);
    QColor GripColor() const { return gripColor_; }
    void SetGripColor(const QColor& color);
    /// Grip lines run across this direction (the slider's).
    void SetOrientation(Qt::Orientation orientation);
    bool IsDragging() const { return dragging_; }

signals:
    /// The cursor moved by delta (global pixels) since the press, while pressed.
    void DragMoved(QPoint delta);
    /// The press ended.
    void DragReleased();

protected:
    void DrawButton(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor gripColor_{0, 255, 0};
    QPointF pressPoint_;
    Qt::Orientation orientation_ = Qt::Horizontal;
    bool showGrip_ = true;
    bool dragging_ = false;
};
