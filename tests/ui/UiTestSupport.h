#pragma once
// Mouse input for widget tests: events sent straight to a widget at a local point, so tests do
// not depend on a window manager or the cursor.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint local,
                      Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget) {
    const QPoint middle = widget->rect().center();
    SendMouse(widget, QEvent::MouseButtonPress, middle);
    SendMouse(widget, QEvent::MouseButtonRelease, middle);
}
