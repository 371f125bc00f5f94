#pragma once
// TzvStatusBar: the main window's status bar with its seven panels: record count of the active
// list (0), selection count (1), hints and free text, elided (2), task text (3), progress bar
// hidden while no task runs (4), the coloured state light (5) and the save state text (6).
//
// Thread: main.

#include <QColor>
#include <QLabel>
#include <QStatusBar>

class QProgressBar;

/// A label that elides its text at the right end instead of growing.
class TzvElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TzvElidedLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);
    QString FullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString full_;
};

/// The round state light.
class TzvStateLight : public QWidget {
    Q_OBJECT
public:
    explicit TzvStateLight(QWidget* parent = nullptr);
    /// 0 off, 1 yellow, 2 blue, 3 green, 4 red, 5 teal, 6 purple; other values keep the colour.
    void SetState(int state);
    int State() const { return state_; }
    QColor Color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int state_ = 3;
};

class TzvStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TzvStatusBar(QWidget* parent = nullptr);

    /// "250", or "12/250" when records are filtered out; the caption after a blank.
    static QString CountText(int shown, int total, const QString& caption);
    /// "", "1 item selected", "N items selected".
    static QString SelectionText(int count);
    /// Text of panel 6 for a save state, or an empty text for a state that keeps the text.
    static QString SaveStateText(int state);

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    /// Panel 4: visible while position is not 0.
    void SetProgress(int position, int maximum);
    bool ProgressVisible() const;
    /// ZM_SAVESTATE: the light's colour and, where it has one, the text of panel 6.
    void SetSaveState(int state);
    TzvStateLight* StateLight() const { return light_; }

private:
    QLabel* labels_[7] = {};
    TzvElidedLabel* hint_ = nullptr;
    QProgressBar* progress_ = nullptr;
    TzvStateLight* light_ = nullptr;
};
