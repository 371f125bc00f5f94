// ZevoLauncher as the shell runs it: silent, exit code 0, the running player plays the file,
// and a player that is not running is started first.

#include "ZevoSession.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {
struct LauncherRun {
    int exitCode = -1;
    QByteArray output;
};

LauncherRun RunLauncher(const ZevoSession& zevo, const QStringList& args, const QString& folder = {}) {
    QProcess launcher;
    launcher.setProcessEnvironment(zevo.Environment());
    launcher.setWorkingDirectory(folder);
    launcher.start(QStringLiteral(ZEVO_BINARY_DIR "/src/app/ZevoLauncher"), args);
    LauncherRun run;
    if (!launcher.waitForFinished(90000)) return run;
    run.output = launcher.readAllStandardOutput() + launcher.readAllStandardError();
    run.exitCode = launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
    return run;
}

} // namespace

TEST(Launcher, WithoutVerbAndFileEndsAtOnceAndStartsNothing) {
    ZevoSession zevo;
    const QString a = zevo.ToneFile(QStringLiteral("a.wav"), 440, 5);
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("/Play")}, QStringList{a}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const LauncherRun run = RunLauncher(zevo, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    }
    // A player started by mistake would own its name within a few seconds.
    EXPECT_FALSE(zevo.WaitForName(true, 5000));
}

TEST(Launcher, HandsTheFileToTheRunningPlayer) {
    ZevoSession zevo;
    const QString a = zevo.ToneFile(QStringLiteral("a tone.wav"), 440);
    const QString b = zevo.ToneFile(QStringLiteral("b.wav"), 660);
    ASSERT_TRUE(zevo.StartZevo());
    const qint64 player = zevo.OwnerPid();

    LauncherRun run = RunLauncher(zevo, {QStringLiteral("/Play"), a});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(zevo.WaitForPlaying(a));

    // A name relative to the caller's folder; the verb anywhere in the first argument.
    run = RunLauncher(zevo, {QStringLiteral("--OpenPlayNow"), QStringLiteral("b.wav")}, zevo.File(QString()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(zevo.WaitForPlaying(b));

    // The verb in lower case does not qualify.
    run = RunLauncher(zevo, {QStringLiteral("/play"), a});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(zevo.Get(QStringLiteral("FileName")).toString(), b);
    EXPECT_EQ(zevo.OwnerPid(), player) << "no second player";
}

TEST(Launcher, StartsThePlayerWhenItIsNotRunning) {
    // Through D-Bus activation when a service file names Zevo, else by starting the program.
    for (const bool activatable : {true, false}) {
        SCOPED_TRACE(activatable ? "activation" : "started directly");
        ZevoSession zevo(activatable);
        const QString a = zevo.ToneFile(QStringLiteral("a tone.wav"), 440);
        const LauncherRun run = RunLauncher(zevo, {QStringLiteral("/Play"), a});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        ASSERT_TRUE(zevo.NameOwned()) << "the launcher returns once the player is on the bus";
        EXPECT_EQ(zevo.Activated(), activatable);
        EXPECT_TRUE(zevo.WaitForPlaying(a));
    }
}
