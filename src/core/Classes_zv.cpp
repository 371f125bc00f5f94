/*
 * Implements the TZevoObject life cycle: registration with the dispatcher, loading settings at the
 * end of construction, saving them once at shutdown, and turning posted TzvMessageEvents into
 * WndProc calls. The BeginUpdate/EndUpdate counter and the constructing flag together gate every
 * ZM_OBJECTCHANGED that Change() posts.
 */
#include "core/Classes_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Registry_zv.h"

#include <QCoreApplication>

TZevoObject::TZevoObject(bool noRegistration, QObject* parent)
    : QObject(parent), noRegistration_(noRegistration) {
    // Inside the base constructor metaObject() still yields TZevoObject, so the first registration
    // uses that name; AfterConstruction replaces it with the most-derived name.
    if (!noRegistration_) Register(this, QString::fromLatin1(metaObject()->className()));
}

TZevoObject::~TZevoObject() {
    if (!noRegistration_) Unregister(this);
}

void TZevoObject::AfterConstruction() {
    const QString className = QString::fromLatin1(metaObject()->className());
    // Without an explicit section, the class name minus its first letter is used; for example,
    // "TZevoObject" gives "ZevoObject".
    if (section_.isEmpty()) section_ = className.mid(1);
    // The dispatcher knows the object under its most-derived class name.
    if (!noRegistration_) {
        Unregister(this);
        Register(this, className);
    }
    // The settings are loaded before constructing_ is cleared, so Change() calls made while
    // loading post nothing; the Change() below then posts the first ZM_OBJECTCHANGED.
    if (storesSettings_) LoadSettings();
    constructing_ = false;
    Change();
}

void TZevoObject::BeforeDestruction() {
    // The shutDown_ flag keeps the settings from being saved twice when ZM_SHUTDOWN arrived before
    // ZevoFree.
    if (shutDown_) return;
    try {
        Shutdown();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

void TZevoObject::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    SaveSettings();
}

bool TZevoObject::LoadSettings() { return LoadObjectSettings(this, section_); }

void TZevoObject::SaveSettings() {
    if (!storesSettings_) return;
    if (SaveObjectSettings(this, section_)) PostToAll(ZM_SETTINGSSAVED);
}

void TZevoObject::BeginUpdate() { ++updateCount_; }

void TZevoObject::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    Change();
}

void TZevoObject::Change() {
    if (!constructing_ && updateCount_ == 0) PostTo(this, ZM_OBJECTCHANGED);
}

void TZevoObject::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case WM_QUERYENDSESSION: msg.Result = 1; break;
    case ZM_OBJECTCHANGED: Changed(); break;
    case ZM_SHUTDOWN:
        if (!shutDown_) Shutdown();
        break;
    case ZM_APPSETTINGSCHANGED: SaveSettings(); break;
    default: break;
    }
}

bool TZevoObject::event(QEvent* event) {
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    auto& message = static_cast<TzvMessageEvent*>(event)->Message;
    try {
        WndProc(message);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
    return true;
}
