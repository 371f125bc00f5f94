#include "ui/MainFrm.h"

#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"

#include <QCloseEvent>
#include <QCoreApplication>

TzvMainForm::TzvMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zevo - Enjoy Music!"));
    resize(900, 600);
    Register(this, QStringLiteral("TzvMainForm"));
}

void TzvMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closing_) return;
    closing_ = true;
    hide();
    TzvCore::Instance().Shutdown();
    Unregister(this);
    QCoreApplication::quit();
}

bool TzvMainForm::event(QEvent* event) {
    if (event->type() == TzvMessageEvent::Type()) {
        auto& message = static_cast<TzvMessageEvent*>(event)->Message;
        if (message.Msg == ZM_SHOWMAINWINDOW) show();
        return true;
    }
    return QMainWindow::event(event);
}
