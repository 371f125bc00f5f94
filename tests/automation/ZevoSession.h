#pragma once
// The real Zevo on a session bus of the test's own: a private home, a private dbus-daemon (so
// no other test's player holds org.zevo.Zevo), Zevo playing into the "WAV file output", and the
// calls, properties and signals of org.zevo.Zevo.Application as a client sees them.

#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariant>

/// Records the members of the bus signals connected to it, in order of arrival.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList Members() const { return members_; }
    QList<QDBusMessage> Messages() const { return messages_; }
    int Count(const QString& member) const { return int(members_.count(member)); }
public slots:
    void Record(const QDBusMessage& message);

private:
    QStringList members_;
    QList<QDBusMessage> messages_;
};

class ZevoSession {
public:
    /// Private home and bus; Zevo is not started yet. activatable: the bus starts Zevo on
    /// demand (a D-Bus service file names it, as an installed Zevo has).
    explicit ZevoSession(bool activatable = false);
    /// Ends the player that owns org.zevo.Zevo (however it was started), then the bus.
    ~ZevoSession();

    /// A path in the test's folder.
    QString File(const QString& name) const;
    /// Writes a tone WAV of seconds (long enough to keep playing while a test looks).
    QString ToneFile(const QString& name, double frequency, double seconds = 120) const;
    /// The environment Zevo and every client run with (the private bus, the home, the WAV output).
    QProcessEnvironment Environment() const { return environment_; }

    /// Starts Zevo and waits until it owns org.zevo.Zevo.
    bool StartZevo();
    bool NameOwned();
    /// Waits until org.zevo.Zevo is (or is no longer) owned.
    bool WaitForName(bool owned, int timeoutMs = 60000);
    /// The process id of the name's owner, 0 when none.
    qint64 OwnerPid();
    /// SIGTERM to the owner; true once its name is gone and the process has ended.
    bool StopZevo();

    /// True once the private bus daemon has reported activating org.zevo.Zevo.
    bool Activated();

    QDBusConnection Bus() const { return QDBusConnection(connectionName_); }
    /// Calls a member of org.zevo.Zevo.Application, waiting for the reply.
    QDBusMessage Call(const QString& method, const QVariantList& args = {});
    /// Reads a property (an invalid QVariant on an error).
    QVariant Get(const QString& property);
    /// Writes a property; true on a successful reply.
    bool Set(const QString& property, const QVariant& value);
    /// Connects every signal of the interface to log.
    bool Listen(SignalLog& log);

    /// Waits until Zevo plays path (FileName is path, esPlaying set, esPaused clear).
    bool WaitForPlaying(const QString& path, int timeoutMs = 30000);

private:
    TestHome home_;
    QProcessEnvironment environment_;
    QProcess daemon_;
    QProcess zevo_;
    QString connectionName_;
    QByteArray daemonLog_;
};
