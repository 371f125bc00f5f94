/*
 * Shows a file in the desktop's file manager with an asynchronous ShowItems call on the session
 * bus, and opens the containing folder instead when there is no bus or the call ends in an error.
 * The fallback goes through one opener held in a function-local static, so whatever
 * SetFolderOpener installed is used by every later fallback, including one still waiting for a bus
 * answer.
 */
#include "library/FileManager_zv.h"

#include "core/Log_zv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
// Long enough for a file manager that the bus has to start first.
constexpr int kCallTimeoutMs = 15000;

// Created on first use; while it stays empty, OpenFolder uses QDesktopServices::openUrl.
TzvUrlOpener& FolderOpener() {
    static TzvUrlOpener opener;
    return opener;
}

void OpenFolder(const QString& path) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    const TzvUrlOpener& opener = FolderOpener();
    // An empty std::function tests false, which selects the desktop URL handler.
    const bool opened = opener ? opener(folder) : QDesktopServices::openUrl(folder);
    if (!opened)
        WriteLog(QStringLiteral("Error! Could not open the folder ") + folder.toLocalFile(),
                 QStringLiteral("ShowInFileManager"));
}

} // namespace

TzvUrlOpener SetFolderOpener(TzvUrlOpener opener) {
    // std::exchange stores the new opener and hands back the old one, so a caller can put the
    // previous opener back afterwards.
    return std::exchange(FolderOpener(), std::move(opener));
}

void ShowInFileManager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(path);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; one URI is sent and the startup id is
    // left empty.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent; it is freed by deleteLater in its own finished handler, and using
    // it as the connection context ties the lambda's lifetime to it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<> reply = *w;
                         if (reply.isError()) {
                             WriteLog(QStringLiteral("No file manager answered (") + reply.error().message() +
                                          QStringLiteral("); opening the folder instead"),
                                      QStringLiteral("ShowInFileManager"));
                             OpenFolder(path);
                         }
                         w->deleteLater();
                     });
}
