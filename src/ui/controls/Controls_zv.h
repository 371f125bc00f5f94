#pragma once
// Small building blocks of Zevo's own controls:
// - TzvCanvas: an off-screen pixmap kept at its owner widget's size, re-created whenever the owner
//   is resized, for controls that compose a picture before copying it to the screen in one go.
// - TzvPanel: a borderless container that clips its children; an OnPaint handler, when set,
//   paints it instead of the default fill; it announces the mouse entering and leaving.
// - TzvLabel: a label that ends its text with an ellipsis when it is not auto-sized.
//
// Thread: main.

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QScrollArea;

class TzvCanvas : public QObject {
    Q_OBJECT
public:
    /// Follows owner's size from now on; owner must outlive nothing here (the canvas is its child).
    explicit TzvCanvas(QWidget* owner);

    /// The pixmap, owner-sized in device pixels (with the owner's device pixel ratio).
    QPixmap& Pixmap() { return pixmap_; }
    /// Re-creates the pixmap when the owner's size or pixel ratio no longer matches it.
    void Resize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    QPixmap pixmap_;
};

class TzvPanel : public QWidget {
    Q_OBJECT
public:
    using PaintHandler = std::function<void(QPainter& painter, const QRect& rect)>;

    explicit TzvPanel(QWidget* parent = nullptr);

    /// Replaces the default painting; an empty handler returns to it.
    void SetOnPaint(PaintHandler handler);

signals:
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PaintHandler onPaint_;
};

class TzvLabel : public QLabel {
    Q_OBJECT
public:
    explicit TzvLabel(QWidget* parent = nullptr);
    explicit TzvLabel(const QString& text, QWidget* parent = nullptr);

    /// Auto-sized labels grow with their text; the others elide it to their width.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    /// Width the whole text needs on one line, in pixels.
    int TextWidth() const;

signals:
    /// Left click on the label.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize minimumSizeHint() const override;

private:
    bool autoSize_ = true;
};

/// A frameless area that scrolls content up and down where its panel is too low for it, rather
/// than pressing its lines over each other; across, content takes the area's width.
QScrollArea* MakeVerticalScroller(QWidget* content, const QString& objectName, QWidget* parent);
