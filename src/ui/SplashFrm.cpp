/*
 * Shows a frameless, always-on-top splash window centred on the primary screen, painted with a
 * gradient, the program name, a slogan and the version. A timer started in the constructor ticks
 * every tickMs. After kMaxSeconds ticks it stops and closes the window, which WA_DeleteOnClose
 * then deletes. A mouse click only hides the window, so the timer keeps counting and still closes
 * it later.
 */
#include "ui/SplashFrm.h"

#include "core/Colors_zv.h"
#include "core/Util_zv.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

TzvSplashForm::TzvSplashForm(QWidget* parent, int tickMs)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    timerId_ = startTimer(tickMs);
}

void TzvSplashForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    GradientFill(painter, rect(), QColor(24, 28, 36), QColor(0, 83, 166), true);
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(36);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Zevo"));
    QFont small = font();
    small.setPointSize(9);
    painter.setFont(small);
    painter.drawText(rect().adjusted(12, 0, -12, -12), Qt::AlignBottom | Qt::AlignLeft,
                     QStringLiteral("Enjoy Music!"));
    painter.drawText(rect().adjusted(12, 0, -12, -12), Qt::AlignBottom | Qt::AlignRight,
                     QStringLiteral("Version %1").arg(ProgramVersion()));
}

void TzvSplashForm::mousePressEvent(QMouseEvent*) {
    hide();
}

void TzvSplashForm::timerEvent(QTimerEvent* event) {
    // Timers this widget did not start here go to the base class unchanged.
    if (event->timerId() != timerId_) return QWidget::timerEvent(event);
    // count_ counts ticks, which match seconds only when tickMs is 1000.
    if (++count_ >= kMaxSeconds) {
        killTimer(timerId_);
        timerId_ = 0;
        close();
    }
}
