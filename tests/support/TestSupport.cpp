/*
 * Test fixtures that set process-wide state for an object's life and restore it afterwards.
 * TestHome points HOME and three XDG variables at subfolders of a temporary directory.
 * CapturedBoxes swaps in a message sink that collects texts. RadioServer runs a Python script and
 * reads its port. WaitFor polls a condition while pumping the event loop.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <mutex>

namespace {
const char* const kVariables[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
}

TestHome::TestHome() {
    const QString base = dir_.path();
    for (int i = 0; i < 4; ++i) {
        saved_[i] = qgetenv(kVariables[i]);
        const QString path = base + u'/' + QLatin1String(kVariables[i]);
        QDir().mkpath(path);
        // Each folder is made readable, writable and enterable by its owner only.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(kVariables[i], path.toLocal8Bit());
    }
}

TestHome::~TestHome() {
    for (int i = 0; i < 4; ++i)
        qputenv(kVariables[i], saved_[i]);
}

struct CapturedBoxes::Shared {
    std::mutex mutex;
    QStringList texts;
};

CapturedBoxes::CapturedBoxes() : shared_(std::make_shared<Shared>()) {
    // The sink holds its own copy of shared_, so the texts stay valid if the sink is called after
    // this object is gone.
    previous_ = SetMessageSink([shared = shared_](TzvBoxKind, const QString& text) {
        std::lock_guard lock(shared->mutex);
        shared->texts << text;
        return false;
    });
}

CapturedBoxes::~CapturedBoxes() {
    SetMessageSink(previous_);
}

QStringList CapturedBoxes::Texts() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->texts;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // The condition is checked before the deadline, so a condition already true returns true
        // even with a zero timeout.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

RadioServer::RadioServer(const QString& folder) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) return;
    process_.start(python, {QStringLiteral(ZEVO_TEST_DATA "/radio_server.py"), folder});
    if (!process_.waitForStarted(10000)) return;
    // Reads lines until one parses as a nonzero number. The loop ends when no output comes for 10
    // seconds, which leaves port_ at 0.
    while (port_ == 0 && process_.waitForReadyRead(10000))
        port_ = process_.readLine().trimmed().toInt();
}

RadioServer::~RadioServer() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString RadioServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QString RadioServer::Query(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toPercentEncoding());
}
