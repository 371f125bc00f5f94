// The end of the program as a service manager or a remote shell brings it: SIGTERM, with no
// session bus, saves and ends with code 0, and a settings folder that cannot be written is said
// once and never holds the end.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mounting needs a private mount namespace, which a locked-down machine may refuse.
bool CanMountPrivately() {
    return QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) == 0;
}
} // namespace

TEST(ProgramEnd, SigtermWithoutASessionBusSavesAndEndsEvenWhenSettingsCannotBeWritten) {
    const struct {
        const char* name;
        bool readOnlySettings;
    } cases[] = {{"writable settings", false}, {"read-only settings folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnlySettings && !CanMountPrivately()) {
            GTEST_SKIP() << "no private mount namespace here";
        }
        TestHome home;
        const QString configFolder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Zevo");
        const QString settingsFile = configFolder + QStringLiteral("/Zevo.conf");
        ASSERT_TRUE(QDir().mkpath(configFolder));
        // An older version is recorded, so the start itself tries to write the settings.
        const QByteArray stored = "[General]\nVersion=3.0.0.0\n\n[Application]\nSkinName=Blue\n";
        {
            QFile file(settingsFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZEVO_OUTPUT_DEVICE"), QStringLiteral("Null output"));
        QProcess zevo;
        zevo.setProcessEnvironment(environment);
        zevo.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = QStringLiteral(ZEVO_BINARY_DIR "/src/app/Zevo");
        if (c.readOnlySettings)
            zevo.start(QStringLiteral("unshare"),
                       {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$1\""), configFolder, program});
        else
            zevo.start(program, {});
        ASSERT_TRUE(zevo.waitForStarted(10000));

        // The log's first line comes once the signal handling is in place.
        const QString log = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zevo/Logs/Application.log");
        ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains("starting"); }, 60000));
        ::kill(pid_t(zevo.processId()), SIGTERM);
        ASSERT_TRUE(zevo.waitForFinished(60000)) << "Zevo did not end after SIGTERM";
        EXPECT_EQ(zevo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zevo.exitCode(), 0);

        const QByteArray text = ReadAll(log);
        EXPECT_TRUE(text.contains("Zevo closed")) << text.constData();
        EXPECT_FALSE(text.contains("Cannot read the settings file")) << "the file reads fine";
        EXPECT_FALSE(text.contains("HKEY"));
        const QByteArray saved = ReadAll(settingsFile);
        if (c.readOnlySettings) {
            EXPECT_EQ(saved, stored);
            EXPECT_EQ(text.count("Settings cannot be saved to " + settingsFile.toUtf8() + ": "), 1) << text.constData();
            EXPECT_TRUE(text.contains("Read-only file system"));
        } else {
            EXPECT_TRUE(saved.contains("SkinName=Blue")) << saved.constData();
            EXPECT_TRUE(saved.contains("[Player]")) << "every object saved its settings at the end";
            EXPECT_FALSE(text.contains("cannot be saved"));
        }
    }
}
