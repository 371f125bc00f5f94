// ZevoTool as a whole, run as users run it: it wires the subsystems as Zevo does (reading the tags
// of an MP3 measures it through the engine's stream engines), help and version go to standard
// output, and every command reports failures in one form with the same exit codes.

#include "EngineTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Result of one run of the tool: its exit code and both output streams decoded as UTF-8.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the built ZevoTool binary from ZEVO_BINARY_DIR directly with these arguments and collects
// everything it wrote once it exits.
ToolRun Tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"), args);
    // Waits at most 30000 ms; a timeout only records a failure, and the function still returns
    // what the process had produced.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(ZevoTool, TagsReadOfAnMp3ReportsDurationAndBitRate) {
    TestHome home;
    const QString mp3 = home.Path() + QStringLiteral("/tone.mp3");
    // MakeMp3 writes a 3 s, 440 Hz tone tagged with this artist and title; when it returns false
    // the test is skipped rather than failed.
    if (!MakeMp3(mp3, 3.0, 440, QStringLiteral("Artist"), QStringLiteral("Title")))
        GTEST_SKIP() << "needs the ffmpeg program";
    const ToolRun run = Tool({QStringLiteral("tags"), QStringLiteral("read"), mp3});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Output that is not JSON yields an empty object, so the field checks below fail instead of
    // crashing.
    const QJsonObject record = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(record["Title"].toString(), QStringLiteral("Title"));
    // Duration is compared as whole seconds, so the 3.0 s tone must report 3.
    EXPECT_EQ(record["Duration"].toInt(), 3);
    // 128 kbit/s as encoded, within what the tag and the rounding of the length add.
    EXPECT_NEAR(record["BitRate"].toString().toInt(), 128, 8) << record["BitRate"].toString().toStdString();
}

TEST(ZevoTool, HelpAndVersionOnStandardOutput) {
    // All three spellings of help must behave alike: exit 0, usage on standard output, nothing on
    // standard error.
    for (const char* help : {"help", "-h", "--help"}) {
        const ToolRun run = Tool({QLatin1String(help)});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_TRUE(run.out.startsWith(QLatin1String("Usage:"))) << help;
        // Every listed command must appear in the usage text, each after the "ZevoTool " prefix.
        for (const char* command : {"devices", "list dump", "play", "render", "tags read", "version"})
            EXPECT_TRUE(run.out.contains(QLatin1String("ZevoTool ") + QLatin1String(command))) << command;
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    for (const char* version : {"version", "--version"}) {
        const ToolRun run = Tool({QLatin1String(version)});
        EXPECT_EQ(run.exitCode, 0);
        // Trimmed, so a trailing newline after the version text does not matter.
        EXPECT_EQ(run.out.trimmed(), QStringLiteral(ZEVO_VERSION_TEXT));
    }
    // With no arguments the usage goes to standard error and the exit code is 2, unlike an
    // explicit help request.
    const ToolRun none = Tool({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.startsWith(QLatin1String("Usage:")));
    const ToolRun unknown = Tool({QStringLiteral("dance")});
    EXPECT_EQ(unknown.exitCode, 2);
    // Only the start is checked, so the tool may print more (such as usage) after the one-line
    // message.
    EXPECT_TRUE(unknown.err.startsWith(QLatin1String("ZevoTool dance: unknown command\n")))
        << unknown.err.toStdString();
}

TEST(ZevoTool, RenderErrorsNameTheFileWithoutErrorNumbers) {
    TestHome home;
    const QString in = home.Path() + QStringLiteral("/in.wav");
    WriteToneWav(in, {{400, 1.0}});
    const QString out = home.Path() + QStringLiteral("/out.wav");
    const ToolRun missing =
        Tool({QStringLiteral("render"), home.Path() + QStringLiteral("/missing.wav"), "-o", out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              QStringLiteral("ZevoTool render: %1/missing.wav: file not found\n").arg(home.Path()));
    // A start position of 5 seconds is refused as an invalid playback position of this input.
    const ToolRun late = Tool({QStringLiteral("render"), in, "-o", out, "--start", "5"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_TRUE(late.err.startsWith(QStringLiteral("ZevoTool render: %1: Invalid playback position").arg(in)))
        << late.err.toStdString();
    // The message must not carry a numeric error code in the "(error" form.
    EXPECT_FALSE(late.err.contains(QLatin1String("(error"))) << late.err.toStdString();
}

} // namespace
