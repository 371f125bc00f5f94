// Zevo as users drive it from outside: the real program on a private session bus, controlled by
// the real playerctl, playing through the WAV file output.

#include "Ffmpeg.h"
#include "ZevoSession.h"
#include "core/Util_zv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QUrl>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// The MPRIS name Zevo takes when nothing else holds it; when another owner has it, Zevo takes the
// instance-suffixed name checked in the last test.
const QString kMprisName = QStringLiteral("org.mpris.MediaPlayer2.zevo");

/// Records the player's PropertiesChanged signals and Seeked positions.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Holds one changed-properties map per PropertiesChanged signal from the Player interface, in
    // arrival order. Tests compare counts taken before and after a command.
    QList<QVariantMap> changes;
    // Seeked positions in microseconds, in arrival order; 25 seconds arrives as about 25e6.
    QList<qlonglong> seeks;

    /// The number of PropertiesChanged signals that named property.
    int Count(const QString& property) const {
        // Counts signals, not values: a signal that carries several properties counts once for
        // each of them. This is how a test proves that a repeated command sent no further signal.
        return int(std::count_if(changes.begin(), changes.end(),
                                 [&](const QVariantMap& map) { return map.contains(property); }));
    }

public Q_SLOTS:
    // PropertiesChanged arrives on the generic Properties interface for every interface of the
    // object, so the interface argument keeps only the Player ones. The invalidated names are
    // ignored.
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player")) changes << changed;
    }
    void OnSeeked(qlonglong position) { seeks << position; }
};

class ZevoOverMpris : public ::testing::Test {
protected:
    // Asks the bus daemon whether the MPRIS name has an owner; an invalid reply counts as not
    // registered.
    bool MprisRegistered() {
        const QDBusReply<bool> reply = session_.Bus().interface()->isServiceRegistered(kMprisName);
        return reply.isValid() && reply.value();
    }

    // StartZevo waits only for Zevo's own name, so the MPRIS name is awaited separately before the
    // signals are subscribed. Both connects name the sender, so signals from other names are not
    // recorded. An ASSERT here returns from this helper only, so the calling test keeps running
    // after a failure.
    void StartZevoWithMpris() {
        ASSERT_TRUE(session_.StartZevo());
        ASSERT_TRUE(WaitFor([&] { return MprisRegistered(); }, 60000)) << "no MPRIS player on the bus";
        const char* path = "/org/mpris/MediaPlayer2";
        QDBusConnection bus = session_.Bus();
        ASSERT_TRUE(bus.connect(kMprisName, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                &signals_, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(bus.connect(kMprisName, path, "org.mpris.MediaPlayer2.Player", "Seeked", &signals_,
                                SLOT(OnSeeked(qlonglong))));
    }

    /// Runs "playerctl -p zevo ARGS"; its trimmed standard output, or "error: ..." on failure.
    QString Playerctl(const QStringList& arguments) {
        // Runs playerctl with the session's environment, so it talks to the private daemon. The 30
        // s limit turns a hang into an error string instead of a blocked test. A command that
        // succeeds silently returns an empty string, which is why tests compare against QString().
        QProcess process;
        process.setProcessEnvironment(session_.Environment());
        process.start(QStringLiteral("playerctl"), QStringList{"-p", "zevo"} + arguments);
        if (!process.waitForFinished(30000)) return QStringLiteral("error: playerctl hangs");
        if (process.exitCode() != 0)
            return QStringLiteral("error: ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    /// Waits (processing the bus) until playerctl ARGS prints expected.
    bool WaitForOutput(const QStringList& arguments, const QString& expected, int timeoutMs = 30000) {
        // Each poll starts a fresh playerctl process and compares its whole trimmed output.
        return WaitFor([&] { return Playerctl(arguments) == expected; }, timeoutMs);
    }

    double PositionSeconds() { return Playerctl({"position"}).toDouble(); }

    // Writes a 440 Hz MP3 of the given length and tags into the session's home. EXPECT rather than
    // ASSERT lets the helper still return the path.
    QString Song(const QString& name, double seconds, const QString& artist, const QString& title) {
        const QString path = session_.File(name);
        EXPECT_TRUE(zvtest::MakeMp3(path, seconds, 440, artist, title));
        return path;
    }

    ZevoSession session_;
    SignalRecorder signals_;
};

// Drives one song through open, seek, pause, play and next, then checks that OpenUri refuses an
// unplayable file. The red 40 by 30 folder.jpg beside the song must come back as an art URL inside
// Zevo's temporary folder, with the same size.
TEST_F(ZevoOverMpris, PlayerctlPlaysSeeksPausesAndMovesOn) {
    const QString song = Song(QStringLiteral("first song.mp3"), 40, QStringLiteral("Ann Artist"),
                              QStringLiteral("Opening Theme"));
    // The cover beside the file becomes the art, written into Zevo's temporary folder.
    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(cover.save(session_.File(QStringLiteral("folder.jpg"))));
    StartZevoWithMpris();
    EXPECT_EQ(Playerctl({"status"}), QStringLiteral("Stopped"));

    const QString url = QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded);
    // open takes the fully encoded file URL, the same form later compared with xesam:url.
    ASSERT_EQ(Playerctl({"open", url}), QString());
    ASSERT_TRUE(WaitForOutput({"status"}, QStringLiteral("Playing"))) << Playerctl({"status"}).toStdString();
    EXPECT_EQ(Playerctl({"metadata", "title"}), QStringLiteral("Opening Theme"));
    EXPECT_EQ(Playerctl({"metadata", "artist"}), QStringLiteral("Ann Artist"));
    EXPECT_EQ(Playerctl({"metadata", "xesam:url"}), url);
    const qint64 length = Playerctl({"metadata", "mpris:length"}).toLongLong();
    // 40 seconds is 40e6 microseconds; the 1.5 s tolerance allows the length read from the MP3 to
    // differ slightly.
    EXPECT_NEAR(double(length), 40e6, 1.5e6);
    const QUrl art(Playerctl({"metadata", "mpris:artUrl"}));
    EXPECT_TRUE(art.toLocalFile().startsWith(TempFolder())) << art.toString().toStdString();
    EXPECT_EQ(QImage(art.toLocalFile()).size(), cover.size());
    // Waits until playback has advanced at least one second, so the seeks below act on a running
    // song.
    ASSERT_TRUE(WaitFor([&] { return PositionSeconds() >= 1; }, 20000));

    // Absolute and relative seeks move the position and announce it with Seeked.
    ASSERT_EQ(Playerctl({"position", "25"}), QString());
    ASSERT_TRUE(WaitFor([&] { return !signals_.seeks.isEmpty(); }, 20000));
    EXPECT_NEAR(double(signals_.seeks.last()), 25e6, 1.5e6);
    EXPECT_GE(PositionSeconds(), 24);
    ASSERT_EQ(Playerctl({"position", "10-"}), QString());
    ASSERT_TRUE(WaitFor([&] { return signals_.seeks.size() >= 2; }, 20000));
    EXPECT_NEAR(double(signals_.seeks.last()), 15e6, 2.5e6);
    // A seek made elsewhere in Zevo (here through its own interface) is announced too.
    ASSERT_TRUE(session_.Set(QStringLiteral("Position"), 32));
    ASSERT_TRUE(WaitFor([&] { return signals_.seeks.size() >= 3; }, 20000));
    EXPECT_NEAR(double(signals_.seeks.last()), 32e6, 2.5e6);

    ASSERT_EQ(Playerctl({"pause"}), QString());
    ASSERT_TRUE(WaitForOutput({"status"}, QStringLiteral("Paused")));
    // Pause only pauses (the player's own Pause toggles).
    ASSERT_EQ(Playerctl({"pause"}), QString());
    ASSERT_EQ(Playerctl({"play"}), QString());
    ASSERT_TRUE(WaitForOutput({"status"}, QStringLiteral("Playing")));

    // Nothing is queued and the library is empty: next has nothing to play and stops.
    ASSERT_EQ(Playerctl({"next"}), QString());
    ASSERT_TRUE(WaitForOutput({"status"}, QStringLiteral("Stopped")));

    // An address Zevo cannot play is refused with the reason, and nothing starts.
    const QString notes = session_.File(QStringLiteral("notes.txt"));
    // An empty file whose .txt extension alone makes it unplayable.
    QFile(notes).open(QIODevice::WriteOnly);
    // OpenUri is called directly rather than through playerctl, so the D-Bus error reply and its
    // message can be checked.
    QDBusMessage open = QDBusMessage::createMethodCall(kMprisName, "/org/mpris/MediaPlayer2",
                                                       "org.mpris.MediaPlayer2.Player", "OpenUri");
    open << QUrl::fromLocalFile(notes).toString();
    const QDBusMessage reply = session_.Bus().call(open, QDBus::Block, 30000);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(reply.errorMessage().contains(notes)) << reply.errorMessage().toStdString();
    // A plain one-second wait, since the predicate never holds; it gives any wrongly started
    // playback time to show before the status is read.
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(Playerctl({"status"}), QStringLiteral("Stopped"));
}

// Each command must be announced exactly once. The signal count must rise after the first send and
// stay at before + 1 after the same command is repeated and 1.5 s have passed. The steps run in
// order, each starting from the previous state, so shuffle Off comes first to make On a real
// change.
TEST_F(ZevoOverMpris, LoopShuffleVolumeAndRateAnnounceEachRealChangeOnce) {
    StartZevoWithMpris();
    const struct {
        QStringList command;
        QString property;
        QStringList read;
        QString expected;
    } steps[] = {
        {{"loop", "Track"}, "LoopStatus", {"loop"}, "Track"},
        {{"loop", "Playlist"}, "LoopStatus", {"loop"}, "Playlist"},
        {{"loop", "None"}, "LoopStatus", {"loop"}, "None"},
        {{"shuffle", "Off"}, "Shuffle", {"shuffle"}, "Off"}, // random play is on by default
        {{"shuffle", "On"}, "Shuffle", {"shuffle"}, "On"},
        {{"volume", "0.25"}, "Volume", {"volume"}, "0.250000"},
    };
    for (const auto& step : steps) {
        const std::string name = step.command.join(' ').toStdString();
        const int before = signals_.Count(step.property);
        ASSERT_EQ(Playerctl(step.command), QString()) << name;
        EXPECT_EQ(Playerctl(step.read), step.expected) << name;
        ASSERT_TRUE(WaitFor([&] { return signals_.Count(step.property) > before; }, 20000)) << name;
        // The same value again is no change: no further signal, even after position ticks.
        ASSERT_EQ(Playerctl(step.command), QString()) << name;
        WaitFor([] { return false; }, 1500);
        EXPECT_EQ(signals_.Count(step.property), before + 1) << name;
    }
    // The volume step ran last, so the newest recorded change is expected to carry Volume 0.25.
    const QVariantMap last = signals_.changes.last();
    EXPECT_DOUBLE_EQ(last.value("Volume").toDouble(), 0.25);

    // Rate is the speed, kept within 50 % to 300 %.
    const auto setRate = [&](double rate) {
        // Sets Rate through the standard Properties interface, wrapping the double in a
        // QDBusVariant; success is a plain method reply.
        QDBusMessage set = QDBusMessage::createMethodCall(kMprisName, "/org/mpris/MediaPlayer2",
                                                          "org.freedesktop.DBus.Properties", "Set");
        set << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Rate")
            << QVariant::fromValue(QDBusVariant(rate));
        return session_.Bus().call(set, QDBus::Block, 30000).type() == QDBusMessage::ReplyMessage;
    };
    // 7.0 is above the range, so the announced rate is 3.0 and Zevo's speed is 300. The following
    // setRate(3.0) is then no change and sends no signal, so after 1.25 the Rate count is exactly
    // 2 and the speed is 125.
    ASSERT_TRUE(setRate(7.0));
    ASSERT_TRUE(WaitFor([&] { return signals_.Count("Rate") == 1; }, 20000));
    EXPECT_DOUBLE_EQ(signals_.changes.last().value("Rate").toDouble(), 3.0);
    EXPECT_EQ(session_.Get(QStringLiteral("Speed")).toInt(), 300);
    ASSERT_TRUE(setRate(3.0));
    ASSERT_TRUE(setRate(1.25));
    ASSERT_TRUE(WaitFor([&] { return signals_.Count("Rate") == 2; }, 20000));
    EXPECT_EQ(session_.Get(QStringLiteral("Speed")).toInt(), 125);

    // The repeat modes are Zevo's settings: the stored ones follow.
    ASSERT_TRUE(session_.StopZevo());
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("NewFileProvider/RandomPlay").toString().toLower(), QStringLiteral("true"));
    EXPECT_EQ(settings.value("NewFileProvider/RepeatSong").toString().toLower(), QStringLiteral("false"));
}

// With the keyboard hook turned off before start, Zevo must still write the activation service
// file, whose Exec names the built binary, and the desktop file. It must also keep its own name
// while no MPRIS name appears.
TEST_F(ZevoOverMpris, StartWritesTheDesktopFilesAndKeyboardHookOffKeepsMprisOff) {
    {
        // The inner scope destroys the QSettings, writing the value to disk before Zevo starts and
        // reads it.
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue("Application/KeyboardHook", "False");
    }
    ASSERT_TRUE(session_.StartZevo());
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + u'/';
    const QString service = data + "dbus-1/services/org.zevo.Zevo.service";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(service); }, 90000)) << "no activation file written";
    QFile file(service);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=" ZEVO_BINARY_DIR "/src/app/Zevo\n"));
    EXPECT_TRUE(QFile::exists(data + "applications/zevo.desktop"));

    // Media keys are switched off: no MPRIS player appears.
    EXPECT_FALSE(WaitFor([&] { return MprisRegistered(); }, 3000));
    // Zevo's own name is still owned, so the missing MPRIS name is not because the program has
    // gone.
    EXPECT_TRUE(session_.NameOwned());
}

TEST_F(ZevoOverMpris, AnotherOwnerOfTheNameLeavesZevoAnInstanceName) {
    // Another Zevo on the same bus (another login's copy) holds the plain name.
    ASSERT_TRUE(session_.Bus().registerService(kMprisName));
    ASSERT_TRUE(session_.StartZevo());
    // For a process id of 4321 the awaited name is org.mpris.MediaPlayer2.zevo.instance4321, and
    // playerctl is given zevo.instance4321.
    const QString instance = kMprisName + QStringLiteral(".instance%1").arg(session_.OwnerPid());
    ASSERT_TRUE(WaitFor(
        [&] {
            const QDBusReply<bool> reply = session_.Bus().interface()->isServiceRegistered(instance);
            return reply.isValid() && reply.value();
        },
        60000))
        << instance.toStdString();
    QProcess playerctl;
    playerctl.setProcessEnvironment(session_.Environment());
    playerctl.start(QStringLiteral("playerctl"),
                    {"-p", instance.mid(QStringLiteral("org.mpris.MediaPlayer2.").size()), "status"});
    ASSERT_TRUE(playerctl.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(playerctl.readAllStandardOutput()).trimmed(), QStringLiteral("Stopped"));
}

} // namespace

#include "Mpris_test.moc"
