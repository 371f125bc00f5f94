/*
 * Checks the core start-up paths: RecordVersion's one-time settings clean-up on an upgrade from a
 * version before 3, the single-instance rule and SIGTERM shutdown of the built Zevo binary, and
 * Run ending when a close request comes while the library load is still pending. Each test runs
 * inside its own TestHome, so its settings and log files start empty. WriteOldSettings seeds an
 * INI file with keys the upgrade is expected to drop, next to keys it must keep.
 */
#include "core/Core_zv.h"
#include "core/Registry_zv.h"
#include "core/Util_zv.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>

namespace {
// MainForm keys the upgrade from before 3.0 must delete. WriteOldSettings writes each one and the
// test checks each is gone, so adding a name here extends both sides.
const QStringList kObsoleteMainFormKeys = {"BarsSaved", "CDTab", "RadioTab", "RemoteTab", "VisualizationTab",
                                           "AdvancedBar/x", "EnhancementBar/x", "FilterBar/x", "MainBar/x",
                                           "PlayerBar/x"};

void WriteOldSettings(const QString& version) {
    QSettings s(SettingsFilePath(), QSettings::IniFormat);
    if (!version.isEmpty()) s.setValue("Version", version);
    s.setValue("Compressor/Gain", 1);
    s.setValue("DataBaseForm_1/Width", 2);
    s.setValue("Application/NativeStyle", "True");
    s.setValue("Application/NonNativeStyle", "False");
    // SkinName sits in the same Application group as the dropped style keys but must survive, so
    // the test can tell removal of single keys from clearing the whole group.
    s.setValue("Application/SkinName", "Blue");
    for (const QString& key : kObsoleteMainFormKeys) s.setValue("MainForm/" + key, 1);
    // Left is a MainForm key outside the obsolete list and must keep its value 10.
    s.setValue("MainForm/Left", 10);
}

// ZEVO_BINARY_DIR comes from the build; the path names the built application that the process test
// starts twice.
QString ZevoBinary() { return QStringLiteral(ZEVO_BINARY_DIR "/src/app/Zevo"); }
} // namespace

TEST(Core, UpgradeFromBefore3RemovesObsoleteSettingsOnce) {
    TestHome home;
    WriteOldSettings(QStringLiteral("2.9.1.0"));
    // An empty update marker in the temp folder; RecordVersion is expected to delete it when it
    // records the new version.
    QFile update(TempFolder() + QLatin1String(TzvCore::kUpdateFileName));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.close();

    EXPECT_EQ(TzvCore::RecordVersion(QStringLiteral("3.0.0.1")), QStringLiteral("2.9.1.0"));
    EXPECT_FALSE(QFile::exists(update.fileName()));
    {
        QSettings s(SettingsFilePath(), QSettings::IniFormat);
        EXPECT_EQ(s.value("Version").toString(), QStringLiteral("3.0.0.1"));
        EXPECT_FALSE(s.contains("Compressor/Gain"));
        EXPECT_FALSE(s.contains("DataBaseForm_1/Width"));
        EXPECT_FALSE(s.contains("Application/NativeStyle"));
        EXPECT_FALSE(s.contains("Application/NonNativeStyle"));
        EXPECT_EQ(s.value("Application/SkinName").toString(), QStringLiteral("Blue"));
        for (const QString& key : kObsoleteMainFormKeys) EXPECT_FALSE(s.contains("MainForm/" + key)) << key.toStdString();
        EXPECT_EQ(s.value("MainForm/Left").toInt(), 10);
        // The upgrade also adds StartupUpdateCheck=True; the loop below checks that it is not
        // added when nothing is upgraded.
        EXPECT_EQ(s.value("MainForm/StartupUpdateCheck").toString(), QStringLiteral("True"));
    }

    // A later start with 3.0.0.0 or newer stored removes nothing.
    for (const QString& stored : {QStringLiteral("3.0.0.0"), QString()}) {
        // A new TestHome on each pass, so the second pass never sees the first one's file.
        TestHome fresh;
        WriteOldSettings(stored);
        // With no stored version the return value is the empty string, not some default version.
        EXPECT_EQ(TzvCore::RecordVersion(QStringLiteral("3.0.0.1")), stored);
        QSettings s(SettingsFilePath(), QSettings::IniFormat);
        EXPECT_TRUE(s.contains("Compressor/Gain")) << stored.toStdString();
        EXPECT_TRUE(s.contains("MainForm/BarsSaved"));
        EXPECT_FALSE(s.contains("MainForm/StartupUpdateCheck"));
    }
}

TEST(Core, SecondCopyExitsAtOnceAndSigtermClosesWithSettingsSaved) {
    TestHome home;
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(ZevoBinary(), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString log = LogFolder() + QStringLiteral("Application.log");
    // Waits up to 20 s until the first instance has written Version, which marks it as started,
    // before the second copy is launched.
    ASSERT_TRUE(WaitFor([&] { return QSettings(SettingsFilePath(), QSettings::IniFormat).contains("Version"); }, 20000));
    EXPECT_TRUE(QFile::exists(log));

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    second.start(ZevoBinary(), {});
    // The second copy must end by itself, with exit code 0, within 3 s and print nothing, so it
    // has to notice the running instance early.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(second.readAll().isEmpty());

    // No Application group yet: the first instance's settings only show up after SIGTERM, as the
    // SkinName check below proves.
    EXPECT_FALSE(QSettings(SettingsFilePath(), QSettings::IniFormat).childGroups().contains("Application"));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    QSettings saved(SettingsFilePath(), QSettings::IniFormat);
    // Black is the default SkinName, so its presence shows the settings were saved on the SIGTERM
    // path.
    EXPECT_EQ(saved.value("Application/SkinName").toString(), QStringLiteral("Black"));
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("Zevo closed"));
}

TEST(Core, CloseRequestWhileTheLibraryLoadsEndsTheProgram) {
    TestHome home;
    bool shown = false;
    bool freed = false;
    TzvCoreHooks hooks;
    // The load never reports done, so Run would wait forever unless the close request ends that
    // wait.
    hooks.LibrariesLoaded = [] { return false; }; // the load never ends here
    // The session ends (or an automation client exits the program) during the wait.
    hooks.CreateMainWindow = [] {
        // Fires 50 ms after the main window is created, during the wait; Shutdown followed by quit
        // is the close request.
        QTimer::singleShot(50, [] {
            TzvCore::Instance().Shutdown();
            QCoreApplication::quit();
        });
    };
    hooks.ShowMainWindow = [&] { shown = true; };
    hooks.FreeMainWindow = [&] { freed = true; };
    // A program that went on running would be stopped here, and the test fail.
    QTimer guard;
    // The guard exits the loop with code 1, so the 0 expected from Run tells a real close from the
    // 30 s timeout.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(TzvCore::Instance().Run(hooks), 0);
    EXPECT_LT(clock.elapsed(), 25000);
    // The window is never shown, yet FreeMainWindow must still run.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(freed);
}
