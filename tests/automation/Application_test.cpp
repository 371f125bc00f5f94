// org.zevo.Zevo.Application against the real Zevo, as any client on the session bus drives it.

#include "ZevoSession.h"

#include "core/Util_zv.h"

#include <QDBusConnectionInterface>
#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

namespace {
// These are the EngineState bits the tests below check.
constexpr int kReady = 0x01;
constexpr int kPlaying = 0x20;
constexpr int kPaused = 0x40;

::testing::AssertionResult Ok(const QDBusMessage& reply) {
    // On failure the assertion carries the error name and text, so a failed ASSERT shows why the
    // call was refused.
    if (reply.type() == QDBusMessage::ReplyMessage) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
}

// "method Play", "property Speed s readwrite", "signal EngineStateChanged i", ... of the
// interface in an introspection document.
QSet<QString> Members(const QString& xml) {
    QDomDocument document;
    // A document that does not parse leaves the set empty. The check that FFTData is declared
    // keeps two empty sets from passing as equal.
    document.setContent(xml);
    QSet<QString> members;
    const QDomNodeList interfaces = document.elementsByTagName(QStringLiteral("interface"));
    for (int i = 0; i < interfaces.size(); ++i) {
        const QDomElement interface = interfaces.at(i).toElement();
        if (interface.attribute(QStringLiteral("name")) != QLatin1String("org.zevo.Zevo.Application"))
            continue;
        for (QDomElement e = interface.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // Only the members of the application interface are kept. Properties add type and
            // access, and every arg adds direction:type, so a changed signature gives a different
            // string.
            QString text = e.tagName() + u' ' + e.attribute(QStringLiteral("name"));
            if (e.tagName() == QLatin1String("property"))
                text +=
                    u' ' + e.attribute(QStringLiteral("type")) + u' ' + e.attribute(QStringLiteral("access"));
            for (QDomElement arg = e.firstChildElement(QStringLiteral("arg")); !arg.isNull();
                 arg = arg.nextSiblingElement(QStringLiteral("arg")))
                text += u' ' + arg.attribute(QStringLiteral("direction")) + u':' +
                        arg.attribute(QStringLiteral("type"));
            members.insert(text);
        }
    }
    return members;
}
} // namespace

TEST(AutomationInterface, ServesTheCheckedInInterfaceAndAnswersErrorsWithTheMessage) {
    ZevoSession zevo;
    ASSERT_TRUE(zevo.StartZevo());

    // The interface file from the source tree is the reference that the running program must
    // serve.
    QFile file(QStringLiteral(ZEVO_SOURCE_DIR "/src/automation/org.zevo.Zevo.Application.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QSet<QString> declared = Members(QString::fromUtf8(file.readAll()));
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QStringLiteral("org.zevo.Zevo"), QStringLiteral("/org/zevo/Zevo"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage served = zevo.Bus().call(introspect);
    ASSERT_TRUE(Ok(served));
    // The members are compared as sets, so the order in which the program lists them does not
    // matter.
    EXPECT_EQ(Members(served.arguments().value(0).toString()), declared);
    EXPECT_TRUE(declared.contains(QStringLiteral("method FFTData out:ay")));

    // Nothing plays: empty track, no position, a silent spectrum of exactly 1020 bytes.
    EXPECT_EQ(zevo.Get(QStringLiteral("FileName")).toString(), QString());
    EXPECT_EQ(zevo.Get(QStringLiteral("Duration")).toInt(), 0);
    EXPECT_EQ(zevo.Get(QStringLiteral("Position")).toInt(), 0);
    EXPECT_EQ(zevo.Get(QStringLiteral("Speed")).toInt(), 100);
    // Setting Position is accepted without a track, but the position stays 0.
    EXPECT_TRUE(zevo.Set(QStringLiteral("Position"), 30));
    EXPECT_EQ(zevo.Get(QStringLiteral("Position")).toInt(), 0) << "a seek without a track";
    const QDBusMessage fft = zevo.Call(QStringLiteral("FFTData"));
    ASSERT_TRUE(Ok(fft));
    EXPECT_EQ(fft.arguments().value(0).toByteArray(), QByteArray(1020, '\0'));

    const QDBusMessage refused =
        zevo.Call(QStringLiteral("PlayFile"), {zevo.File(QStringLiteral("notes.xyz"))});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_FALSE(refused.errorMessage().isEmpty());
    // The player must still own its bus name after it answers with an error.
    EXPECT_TRUE(zevo.NameOwned()) << "an error reply must not end the player";
}

TEST(AutomationInterface, PlayFileListPlaysAPaddedPathAndQueuesTheRestOfAList) {
    ZevoSession zevo;
    const QString a = zevo.ToneFile(QStringLiteral("a tone.wav"), 440);
    const QString b = zevo.ToneFile(QStringLiteral("b.wav"), 660);
    const QString c = zevo.ToneFile(QStringLiteral("c.wav"), 880);
    ASSERT_TRUE(zevo.StartZevo());

    // The leading blanks, the tab and the trailing CR LF around the path must be trimmed before
    // the file is played.
    ASSERT_TRUE(Ok(
        zevo.Call(QStringLiteral("PlayFileList"), {QStringLiteral("  \t") + a + QStringLiteral("  \r\n")})));
    ASSERT_TRUE(zevo.WaitForPlaying(a));
    EXPECT_FALSE(zevo.Get(QStringLiteral("Format")).toString().isEmpty());
    EXPECT_GT(zevo.Get(QStringLiteral("Duration")).toInt(), 100);
    const QDBusMessage fft = zevo.Call(QStringLiteral("FFTData"));
    EXPECT_EQ(fft.arguments().value(0).toByteArray().size(), 1020);
    ASSERT_TRUE(zevo.Set(QStringLiteral("Position"), 60));
    EXPECT_TRUE(WaitFor(
        [&] {
            const int position = zevo.Get(QStringLiteral("Position")).toInt();
            // Playback goes on after the seek, so any position from 60 up to 109 counts as the
            // seek having landed.
            return position >= 60 && position < 110;
        },
        20000));
    ASSERT_TRUE(zevo.Set(QStringLiteral("Speed"), 150));
    EXPECT_EQ(zevo.Get(QStringLiteral("Speed")).toInt(), 150);

    // Two lines: the first plays at once, only the second waits in the queue, so Next plays it
    // (and not the first a second time).
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("PlayFileList"), {b + QStringLiteral("\r\n") + c})));
    ASSERT_TRUE(zevo.WaitForPlaying(b));
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Next"))));
    EXPECT_TRUE(zevo.WaitForPlaying(c));

    // Lines broken by LF alone are a list as well.
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("PlayFileList"), {a + QStringLiteral("\n") + b})));
    ASSERT_TRUE(zevo.WaitForPlaying(a));
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Next"))));
    EXPECT_TRUE(zevo.WaitForPlaying(b));
}

// A file of the list that does not decode is skipped (the log names it) and the one after it
// plays.
TEST(AutomationInterface, PlayFileListGoesOnPastAFileThatCannotBePlayed) {
    ZevoSession zevo;
    const QString first = zevo.ToneFile(QStringLiteral("first.wav"), 440, 1.5);
    const QString third = zevo.ToneFile(QStringLiteral("third.wav"), 880);
    const QString corrupt = zevo.File(QStringLiteral("corrupt.mp3"));
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds 1400 bytes of text with an mp3 extension, so it is accepted as a name but
    // cannot be decoded.
    file.write(QByteArray("no sound here\n").repeated(100));
    file.close();
    ASSERT_TRUE(zevo.StartZevo());

    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("PlayFileList"),
                             {first + QStringLiteral("\r\n") + corrupt + QStringLiteral("\r\n") + third})));
    // The third file playing shows that the list went on past the broken one.
    EXPECT_TRUE(zevo.WaitForPlaying(third));
    QFile log(LogFolder() + QStringLiteral("Application.log"));
    EXPECT_TRUE(WaitFor(
        [&] {
            // The log is closed and reopened on each poll so that every read starts from the
            // beginning of the current file.
            log.close();
            return log.open(QIODevice::ReadOnly) &&
                   log.readAll().contains(QStringLiteral("Warning! Skipped %1: ").arg(corrupt).toUtf8());
        },
        10000));
}

TEST(AutomationInterface, EnqueueSkipsUnknownExtensionsAndDeferredCommandsRunInOrder) {
    ZevoSession zevo;
    const QString a = zevo.ToneFile(QStringLiteral("a.wav"), 440);
    const QString b = zevo.ToneFile(QStringLiteral("b.wav"), 660);
    QFile notes(zevo.File(QStringLiteral("notes.xyz")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not music");
    notes.close();
    ASSERT_TRUE(zevo.StartZevo());

    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("EnqueueFileList"),
                             {a + QStringLiteral("\r\n") + notes.fileName() + QStringLiteral("\r\n") + b})));
    // Enqueueing only fills the queue, so no file name is set yet.
    EXPECT_EQ(zevo.Get(QStringLiteral("FileName")).toString(), QString()) << "enqueueing plays nothing";
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Play"))));
    ASSERT_TRUE(zevo.WaitForPlaying(a));
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Next"))));
    // Next going straight from a to b shows that the file with the unknown extension never entered
    // the queue.
    ASSERT_TRUE(zevo.WaitForPlaying(b)) << "the unknown file was queued between a and b";

    // Two commands sent back to back both run, in the order they were sent.
    struct Case {
        const char* first;
        const char* second;
        bool pausedAfter;
    };
    // The expectations show that a second Pause leaves the track unpaused, and that PlayPause
    // after Play pauses it.
    const Case cases[] = {
        {"Pause", "Play", false},
        {"Play", "Pause", true},
        {"Pause", "Pause", false},
        {"Play", "PlayPause", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second);
        // Start from a playing, unpaused track.
        ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Play"))));
        // Each case starts from b playing unpaused, whatever the case before it left behind.
        ASSERT_TRUE(zevo.WaitForPlaying(b));
        ASSERT_TRUE(Ok(zevo.Call(QLatin1String(c.first))));
        ASSERT_TRUE(Ok(zevo.Call(QLatin1String(c.second))));
        // Only the playing and paused bits are compared, so other bits of the state word do not
        // matter.
        const int wanted = c.pausedAfter ? (kPlaying | kPaused) : kPlaying;
        EXPECT_TRUE(WaitFor(
            [&] {
                return (zevo.Get(QStringLiteral("EngineState")).toInt() & (kPlaying | kPaused)) == wanted;
            },
            30000));
    }

    // Stop keeps the track loaded, Play restarts it, Reset releases it and clears the track.
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Stop"))));
    EXPECT_TRUE(
        WaitFor([&] { return (zevo.Get(QStringLiteral("EngineState")).toInt() & kPlaying) == 0; }, 30000));
    // After Stop the track stays loaded, so its name is still reported.
    EXPECT_EQ(zevo.Get(QStringLiteral("FileName")).toString(), b);
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Play"))));
    EXPECT_TRUE(zevo.WaitForPlaying(b));
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("Reset"))));
    EXPECT_TRUE(WaitFor([&] { return zevo.Get(QStringLiteral("FileName")).toString().isEmpty(); }, 30000));
    EXPECT_EQ(zevo.Get(QStringLiteral("EngineState")).toInt() & (kPlaying | kPaused), 0);
}

TEST(AutomationInterface, SignalsReachEveryListenerAfterAnotherDisappearsAndShutdownComesFirst) {
    ZevoSession zevo;
    const QString a = zevo.ToneFile(QStringLiteral("a.wav"), 440);
    ASSERT_TRUE(zevo.StartZevo());

    // A second client follows the signals and then dies without a word.
    QProcess monitor;
    monitor.setProcessEnvironment(zevo.Environment());
    // gdbus monitor is a second client that subscribes to the player's messages.
    monitor.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                            QStringLiteral("--dest"), QStringLiteral("org.zevo.Zevo")});
    ASSERT_TRUE(monitor.waitForStarted(10000));
    // The first output shows the monitor has connected. It is then killed with SIGKILL, so it
    // leaves the bus without closing its connection.
    ASSERT_TRUE(
        WaitFor([&] { return monitor.bytesAvailable() > 0 || monitor.waitForReadyRead(100); }, 20000));
    ::kill(pid_t(monitor.processId()), SIGKILL);
    monitor.waitForFinished(10000);

    SignalLog log;
    // The test's own listener must still receive the signals after the other client has vanished.
    ASSERT_TRUE(zevo.Listen(log));
    ASSERT_TRUE(Ok(zevo.Call(QStringLiteral("PlayFile"), {a})));
    ASSERT_TRUE(zevo.WaitForPlaying(a));
    EXPECT_TRUE(WaitFor([&] { return log.Count(QStringLiteral("PlayingTrackChanged")) > 0; }, 20000));
    ASSERT_TRUE(WaitFor([&] { return log.Count(QStringLiteral("EngineStateChanged")) > 0; }, 20000));
    for (const QDBusMessage& message : log.Messages())
        if (message.member() == QLatin1String("EngineStateChanged")) {
            // Every EngineStateChanged that reached the listener must carry the ready bit.
            EXPECT_TRUE(message.arguments().value(0).toInt() & kReady)
                << "raised while the engine was not ready";
        }

    // At shutdown BeforeShutdown goes out before the name is released.
    ASSERT_TRUE(zevo.Bus().connect(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
        QStringList{QStringLiteral("org.zevo.Zevo")}, QString(), &log, SLOT(Record(QDBusMessage))));
    ::kill(pid_t(zevo.OwnerPid()), SIGTERM);
    // The name change marks the end of shutdown, so the log is complete after it.
    ASSERT_TRUE(WaitFor([&] { return log.Count(QStringLiteral("NameOwnerChanged")) > 0; }, 60000));
    const QStringList members = log.Members();
    // BeforeShutdown must come exactly once. The count also guards the indexOf comparison, which
    // would return -1 if the signal were missing.
    EXPECT_EQ(members.count(QStringLiteral("BeforeShutdown")), 1);
    EXPECT_LT(members.indexOf(QStringLiteral("BeforeShutdown")),
              members.indexOf(QStringLiteral("NameOwnerChanged")))
        << members.join(u' ').toStdString();
}
