// Input from outside that must never hang or stop Zevo, and a program end that never waits:
// paths that are not regular files, very long file lists, SIGTERM without a session bus and a
// settings folder that cannot be written. Each runs the real Zevo.

#include "ZevoSession.h"

#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(AutomationInput, PathsThatAreNotRegularFilesAreRefusedAtOnceAndZevoKeepsAnswering) {
    ZevoSession zevo;
    const QString good = zevo.ToneFile(QStringLiteral("good.wav"), 440);
    const QString fifo = zevo.File(QStringLiteral("x.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = zevo.File(QStringLiteral("folder.mp3"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString loop = zevo.File(QStringLiteral("loop.mp3"));
    ASSERT_TRUE(QFile::link(loop, loop));
    ASSERT_TRUE(zevo.StartZevo());

    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {fifo, "named pipe"},
        {folder, "folder"},
        {QStringLiteral("/dev/zero"), "device"},
        {loop, "symbolic links"},
        {zevo.File(QStringLiteral("gone.mp3")), "file not found"},
    };
    for (const auto& c : cases) {
        for (const char* method : {"PlayFile", "PlayFileList"}) {
            SCOPED_TRACE(c.path.toStdString() + " " + method);
            const QDBusMessage reply = zevo.Call(QLatin1String(method), {c.path});
            EXPECT_EQ(reply.errorName(), kFailed) << reply.errorMessage().toStdString();
            EXPECT_TRUE(reply.errorMessage().contains(c.path)) << reply.errorMessage().toStdString();
            EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(c.reason))) << reply.errorMessage().toStdString();
            EXPECT_EQ(zevo.Get(QStringLiteral("Speed")).toInt(), 100) << "Zevo still answers";
        }
    }

    // A huge argument is refused with a short answer and leaves a short log line.
    const QString huge = QStringLiteral("/") + QString(4 << 20, u'a') + QStringLiteral(".mp3");
    const QDBusMessage refused = zevo.Call(QStringLiteral("PlayFile"), {huge});
    EXPECT_EQ(refused.errorName(), kFailed);
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("File name too long")));
    EXPECT_LT(refused.errorMessage().size(), 10000);
    EXPECT_LT(ReadAll(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zevo/Logs/Application.log")).size(),
              100000);

    // In a list the bad lines are named in the error, and the good one still plays.
    const QDBusMessage list = zevo.Call(QStringLiteral("PlayFileList"), {fifo + u'\n' + good + u'\n' + folder});
    EXPECT_EQ(list.errorName(), kFailed);
    EXPECT_TRUE(list.errorMessage().startsWith(QStringLiteral("2 files were not added:"))) << list.errorMessage().toStdString();
    EXPECT_TRUE(list.errorMessage().contains(fifo + QStringLiteral(": a named pipe")));
    EXPECT_FALSE(list.errorMessage().contains(good));
    EXPECT_TRUE(zevo.WaitForPlaying(good));
    const QDBusMessage added = zevo.Call(QStringLiteral("DatabaseAddFileList"), {good + u'\n' + loop});
    EXPECT_EQ(added.errorName(), kFailed);
    EXPECT_TRUE(added.errorMessage().startsWith(QStringLiteral("1 file was not added:\n") + loop));
}

TEST(AutomationInput, AHundredThousandLinesAreQueuedInStepsWhileZevoKeepsAnswering) {
    ZevoSession zevo;
    const QString good = zevo.ToneFile(QStringLiteral("good.wav"), 440, 5);
    // 100,000 lines naming 1,000 files (links to one tone) a hundred times each.
    QStringList names;
    for (int i = 0; i < 1000; ++i) {
        names << zevo.File(QStringLiteral("link%1.wav").arg(i));
        ASSERT_TRUE(QFile::link(good, names.last()));
    }
    ASSERT_TRUE(zevo.StartZevo());
    QString text;
    for (int i = 0; i < 100000; ++i) text += names[i % 1000] + QStringLiteral("\r\n");

    QDBusMessage enqueue = QDBusMessage::createMethodCall(QStringLiteral("org.zevo.Zevo"), QStringLiteral("/org/zevo/Zevo"),
                                                          QStringLiteral("org.zevo.Zevo.Application"),
                                                          QStringLiteral("EnqueueFileList"));
    enqueue << text;
    QDBusPendingCall pending = zevo.Bus().asyncCall(enqueue, 120000);
    // Asked after the list, answered before the list is in: the window's loop keeps running.
    EXPECT_EQ(zevo.Get(QStringLiteral("Speed")).toInt(), 100);
    EXPECT_FALSE(pending.isFinished());
    ASSERT_TRUE(WaitFor([&] { return pending.isFinished(); }, 120000));
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    ASSERT_EQ(zevo.Call(QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(zevo.WaitForPlaying(names.first()));
}
