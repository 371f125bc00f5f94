/*
 * Turns exceptions caught at event-handler edges into visible text. ExceptionDisplayText formats
 * only EZevoError, and ShowException shows that text as an error or logs anything else. RunGuarded
 * and TzvApplication::notify pass the std::exception values they catch to ShowException.
 */
#include "ui/ExceptionDisplay_zv.h"

#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"

#include <QObject>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

QString TypeName(const std::type_info& type) {
    int status = 0;
    // The ABI call allocates the demangled name with malloc, hence free as the deleter; on failure
    // the raw mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

QString ExceptionDisplayText(const QObject* sender, const std::exception& e) {
    const auto* own = dynamic_cast<const EZevoError*>(&e);
    if (!own) return {};
    const QString senderName =
        sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("Zevo");
    return senderName + QStringLiteral(" raised exception: ") + own->Message() + QStringLiteral("\n\r") +
           TypeName(typeid(e));
}

void ShowException(const QObject* sender, const std::exception& e) {
    const QString text = ExceptionDisplayText(sender, e);
    if (text.isEmpty()) {
        // The log may itself be what failed: never let this throw again.
        try {
            WriteLog(QStringLiteral("Error! Unhandled exception: ") + ExceptionText(e),
                     QStringLiteral("MainForm"));
        } catch (...) {
        }
        return;
    }
    ShowError(text);
}

void RunGuarded(const QObject* sender, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ShowException(sender, e);
    }
}

TzvApplication::TzvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TzvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(receiver, e);
    }
    // An event whose handler threw is reported as not handled.
    return false;
}
