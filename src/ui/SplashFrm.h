#pragma once
// TzvSplashForm: the start-up picture. Borderless, on top, centred, 375 x 208 pixels. It closes
// itself after 30 seconds at the latest, at the next tick once the main window is shown, and a
// click hides it at once.
//
// Thread: main.

#include <QWidget>

class TzvSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 208;
    static constexpr int kMaxSeconds = 30;

    /// tickMs: length of one tick (one second; shorter in tests).
    explicit TzvSplashForm(QWidget* parent = nullptr, int tickMs = 1000);

    /// Makes the next tick close the splash (the main window is showing).
    void CloseAtNextTick() { count_ = kMaxSeconds - 1; }
    int Count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int count_ = 0;
    int timerId_ = 0;
};
