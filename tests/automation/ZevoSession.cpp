/*
 * Runs each test against a private dbus-daemon started in the constructor and opens a uniquely
 * named connection to it. The daemon's printed address goes into the environment handed to Zevo,
 * the launcher and playerctl. Zevo runs offscreen and plays into a WAV file in the test home; when
 * activatable is set, a service file lets the daemon start Zevo itself. The helpers query Zevo's
 * org.zevo.Zevo name and properties over the bus. The destructor stops Zevo with SIGTERM, kills
 * its own child if that child still runs, and then ends the connection and the daemon.
 */
#include "ZevoSession.h"

#include "Tones.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {
const QString kService = QStringLiteral("org.zevo.Zevo");
const QString kPath = QStringLiteral("/org/zevo/Zevo");
const QString kInterface = QStringLiteral("org.zevo.Zevo.Application");
// Bits of the EngineState word that WaitForPlaying tests: playing must be set and paused must be
// clear.
constexpr int kPlaying = 0x20;
constexpr int kPaused = 0x40;

} // namespace

void SignalLog::Record(const QDBusMessage& message) {
    members_ << message.member();
    messages_ << message;
}

// The environment and the service file are prepared before dbus-daemon starts, because the daemon
// is started with this environment and the file must already exist when the daemon looks for
// activatable services.
ZevoSession::ZevoSession(bool activatable) {
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment_.insert(QStringLiteral("ZEVO_OUTPUT_DEVICE"), QStringLiteral("WAV file output"));
    environment_.insert(QStringLiteral("ZEVO_WAV_OUTPUT"), File(QStringLiteral("out.wav")));

    if (activatable) {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/dbus-1/services");
        QDir().mkpath(folder);
        QFile service(folder + QStringLiteral("/org.zevo.Zevo.service"));
        EXPECT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.zevo.Zevo\nExec=" ZEVO_BINARY_DIR "/src/app/Zevo\n");
    }
    daemon_.setProcessEnvironment(environment_);
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    // --print-address=1 writes the bus address to standard output, where it is read as the first
    // line. --nofork keeps the daemon as this QProcess child, so terminate and kill reach it.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    QString address;
    if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000))
        address = QString::fromUtf8(daemon_.readLine()).trimmed();
    EXPECT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // The object's address makes the connection name distinct for each live session.
    connectionName_ = QStringLiteral("zevo-test-%1").arg(quintptr(this));
    EXPECT_TRUE(QDBusConnection::connectToBus(address, connectionName_).isConnected());
}

// Zevo is asked to end while the bus is still up, and a child that is still running is then
// killed. Only after that are the connection dropped and the daemon stopped, killing the daemon if
// it has not ended within 10 s.
ZevoSession::~ZevoSession() {
    if (NameOwned()) {
        EXPECT_TRUE(StopZevo());
    }
    if (zevo_.state() != QProcess::NotRunning) {
        zevo_.kill();
        zevo_.waitForFinished(10000);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) daemon_.kill();
}

QString ZevoSession::File(const QString& name) const {
    return home_.Path() + u'/' + name;
}

QString ZevoSession::ToneFile(const QString& name, double frequency, double seconds) const {
    const QString path = File(name);
    // The tone is written as a single segment of the given frequency and length, at 11025 samples
    // per second.
    WriteToneWav(path, {{frequency, seconds}}, 11025);
    return path;
}

bool ZevoSession::StartZevo() {
    zevo_.setProcessEnvironment(environment_);
    zevo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zevo_.start(QStringLiteral(ZEVO_BINARY_DIR "/src/app/Zevo"), {});
    // Counts as started only once the process runs and Zevo owns its bus name, so callers can use
    // the bus right away.
    return zevo_.waitForStarted(10000) && WaitForName(true);
}

// Drains the daemon's standard error in 500 ms waits until it is quiet, keeping the text in
// daemonLog_ so repeated calls still see earlier lines. The activation line is present only when
// the daemon itself started Zevo.
bool ZevoSession::Activated() {
    // The daemon reports on its standard error, which QProcess reads only when asked.
    daemon_.setReadChannel(QProcess::StandardError);
    while (daemon_.waitForReadyRead(500))
        daemonLog_ += daemon_.readAllStandardError();
    daemonLog_ += daemon_.readAllStandardError();
    return daemonLog_.contains("Successfully activated service 'org.zevo.Zevo'");
}

bool ZevoSession::NameOwned() {
    const QDBusReply<bool> reply = Bus().interface()->isServiceRegistered(kService);
    return reply.isValid() && reply.value();
}

bool ZevoSession::WaitForName(bool owned, int timeoutMs) {
    return WaitFor([&] { return NameOwned() == owned; }, timeoutMs);
}

// 0 means no owner or a failed query; StopZevo treats it as nothing to stop.
qint64 ZevoSession::OwnerPid() {
    const QDBusReply<uint> reply = Bus().interface()->servicePid(kService);
    return reply.isValid() ? qint64(reply.value()) : 0;
}

// SIGTERM goes to whichever process owns the name, which may be one the launcher started. Success
// needs the name released and the process gone: a child of this session is reaped by
// waitForFinished, and any other process is polled with signal 0 until kill fails.
bool ZevoSession::StopZevo() {
    const qint64 pid = OwnerPid();
    if (pid <= 0) return false;
    ::kill(pid_t(pid), SIGTERM);
    if (!WaitForName(false, 60000)) return false;
    // Our own child is reaped by QProcess; a player the launcher started is not our child.
    if (zevo_.processId() == pid) return zevo_.waitForFinished(60000);
    return WaitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 60000);
}

QDBusMessage ZevoSession::Call(const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    return Bus().call(call, QDBus::Block, 60000);
}

// Unwraps the QDBusVariant from the reply. An error reply or a missing argument gives an invalid
// QVariant, so callers using toInt or toString see 0 or an empty string.
QVariant ZevoSession::Get(const QString& property) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << property;
    const QDBusMessage reply = Bus().call(call, QDBus::Block, 60000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

bool ZevoSession::Set(const QString& property, const QVariant& value) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << kInterface << property << QVariant::fromValue(QDBusVariant(value));
    return Bus().call(call, QDBus::Block, 60000).type() == QDBusMessage::ReplyMessage;
}

// Subscribes the log to five of Zevo's signals from any sender on Zevo's path. Every connect is
// attempted even after one fails, because the call sits on the left of the && and is always
// evaluated.
bool ZevoSession::Listen(SignalLog& log) {
    bool all = true;
    for (const char* member : {"PlayingTrackChanged", "BeforeShutdown", "EngineStateChanged",
                               "WindowStateChanged", "SettingsChanged"})
        all = Bus().connect(QString(), kPath, kInterface, QLatin1String(member), &log,
                            SLOT(Record(QDBusMessage))) &&
              all;
    return all;
}

// Both properties are read anew on each poll. Success needs the file name to match exactly and the
// state to be playing but not paused.
bool ZevoSession::WaitForPlaying(const QString& path, int timeoutMs) {
    return WaitFor(
        [&] {
            const int state = Get(QStringLiteral("EngineState")).toInt();
            return Get(QStringLiteral("FileName")).toString() == path && (state & kPlaying) &&
                   !(state & kPaused);
        },
        timeoutMs);
}
