#include "LauncherBus_zv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace launcher {
namespace {
const QString kService = QStringLiteral("org.zevo.Zevo");
const QString kPath = QStringLiteral("/org/zevo/Zevo");
const QString kInterface = QStringLiteral("org.zevo.Zevo.Application");
// A player that has just started answers once its start-up has created the engine.
constexpr int kCallTimeoutMs = 30000;

QString ZevoProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Zevo");
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStandardPaths::findExecutable(QStringLiteral("Zevo"));
}

bool StartProgram() {
    const QString program = ZevoProgram();
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    // The player outlives the launcher and writes nothing to the launcher's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}
} // namespace

bool PlayerRunning() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const auto reply = bus->isServiceRegistered(kService);
    return reply.isValid() && reply.value();
}

bool StartPlayer(int timeoutMs) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    // Activation returns once the name is taken; it fails when no service file names Zevo.
    if (bus->startService(kService).isValid() && PlayerRunning()) return true;
    if (!StartProgram()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (PlayerRunning()) return true;
        QThread::msleep(100);
    }
    return PlayerRunning();
}

bool PlayFileList(const QString& fileList) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("PlayFileList"));
    call << fileList;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace launcher
