/*
 * Gives every panel and dialog its lifetime and messaging: the constructor queues dispatcher
 * registration under the most-derived class name, the destructor unregisters, and event() routes
 * each TzvMessageEvent into WndProc. Embed places the form in a host, showEvent posts ZM_FORMSHOWN
 * so AfterShow runs on a later turn, and drop acceptance combines the form's own wish with the
 * ShellDragDrop setting.
 */
#include "ui/BaseForm_zv.h"

#include "core/AppSettings_zv.h"
#include "core/Dispatcher_zv.h"

#include <QCloseEvent>
#include <QLayout>
#include <QVBoxLayout>

TzvBaseForm::TzvBaseForm(QWidget* parent) : QWidget(parent) {
    // Closing therefore deletes the form, which runs the destructor and its Unregister.
    setAttribute(Qt::WA_DeleteOnClose);
    // The dispatcher knows the receiver by the most-derived class name, which is only known
    // once construction is over: register from the first event loop turn.
    QMetaObject::invokeMethod(
        this, [this] { Register(this, QString::fromLatin1(metaObject()->className())); },
        Qt::QueuedConnection);
}

TzvBaseForm::~TzvBaseForm() {
    Unregister(this);
}

void TzvBaseForm::Embed(QWidget* host) {
    setParent(host, Qt::Widget);
    // An existing host layout is reused, so the form joins whatever that layout already holds.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    host->layout()->addWidget(this);
    show();
}

void TzvBaseForm::SetAcceptsDroppedFiles(bool accepts) {
    acceptsDroppedFiles_ = accepts;
    UpdateDropAcceptance();
}

void TzvBaseForm::UpdateDropAcceptance() {
    // Both must hold: a form that wants files gets none while ShellDragDrop is off.
    setAcceptDrops(acceptsDroppedFiles_ && TzvAppSettings::Instance().ShellDragDrop);
}

void TzvBaseForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_APPSETTINGSCHANGED:
        UpdateDropAcceptance();
        break;
    case ZM_FORMSHOWN:
        AfterShow();
        break;
    default:
        break;
    }
}

bool TzvBaseForm::event(QEvent* event) {
    if (event->type() == TzvMessageEvent::Type()) {
        WndProc(static_cast<TzvMessageEvent*>(event)->Message);
        // Message events stop here; QWidget::event never sees them.
        return true;
    }
    return QWidget::event(event);
}

void TzvBaseForm::closeEvent(QCloseEvent* event) {
    if (creating_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TzvBaseForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PostTo(this, ZM_FORMSHOWN);
}
