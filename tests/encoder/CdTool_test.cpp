// ZevoTool cd info and ZevoTool encode from outside, on a disc image made by the test.

#include "../cd/DiscImage.h"
#include "../cd/FakeCddbServer.h"
#include "TestSupport.h"
#include "core/Util_zv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

class CdToolTest : public ::testing::Test {
protected:
    QString File(const QString& name) const { return home_.Path() + u'/' + name; }

    ToolRun Run(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEVO_OUTPUT_DEVICE"), QStringLiteral("Null output"));
        env.insert(QStringLiteral("TMPDIR"), File(QStringLiteral("tmp")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        ToolRun run;
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    /// Makes the standard disc image and rips its track 2 into the folder "ripped".
    ToolRun RipSecondTrack() {
        QDir().mkpath(File(QStringLiteral("tmp")));
        cue_ = MakeDiscImage(home_.Path(), StandardDisc());
        return Run({"encode", cue_, "--track", "2", "--out", File(QStringLiteral("ripped"))});
    }

    TestHome home_;
    QString cue_;
};

TEST_F(CdToolTest, CdInfoListsTracksLengthsAndTheCddbIdentification) {
    const QString cue = MakeDiscImage(home_.Path(), StandardDisc());
    const ToolRun run = Run({"cd", "info", cue});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              (QStringList{"Drive: " + cue + " (Disc image disc.cue)", "CDDB: 0d000603 3 150 300 525 8",
                           "Tracks: 3", "01 0:02 352800 bytes", "02 0:03 529200 bytes", "03 data"}));

    const ToolRun missing = Run({"cd", "info", File(QStringLiteral("none.cue"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.cue"))) << missing.err.toStdString();
}

TEST_F(CdToolTest, EncodeRipsATrackIntoTheOutputFolderWithProgress) {
    const ToolRun run = RipSecondTrack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString& cue = cue_;
    const QString target = File(QStringLiteral("ripped/Unknown Album/02 - Unknown Artist - Track02.mp3"));
    EXPECT_EQ(run.out.first(), "Encoding: " + cue);
    EXPECT_TRUE(run.out.contains(QStringLiteral("100%")));
    EXPECT_EQ(run.out.last(), "Written: " + target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QDir(File(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());

    struct Case {
        QStringList args;
        int exitCode;
        const char* error;
    };
    const Case failures[] = {
        {{"encode", cue}, 1, "needs --track N"},
        {{"encode", cue, "--track", "3"}, 1, "no audio track 3"},
        {{"encode", File(QStringLiteral("missing.mp3"))}, 1, "missing.mp3: "},
        {{"encode", cue, "--track", "x"}, 2, "--track must be"},
    };
    for (const Case& c : failures) {
        const ToolRun failed = Run(c.args);
        EXPECT_EQ(failed.exitCode, c.exitCode) << c.error;
        EXPECT_TRUE(failed.err.contains(QLatin1String(c.error))) << failed.err.toStdString();
    }
}

TEST_F(CdToolTest, EncodeNamesTheTrackFromTheCddbServer) {
    // The tool waits for the lookup, which runs off the main thread, before it names the file.
    FakeCddbServer server;
    server.Answer(QStringLiteral("cddb+query"), "200 rock 0d000603 Band / Album\r\n");
    server.Answer(QStringLiteral("cddb+read"),
                  "210 rock 0d000603\r\nDTITLE=Band / Album\r\nTTITLE0=One\r\nTTITLE1=Two\r\n.\r\n");
    QSettings(SettingsFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("CDDB/ServerURL"), server.BaseUrl());
    const ToolRun run = RipSecondTrack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString target = File(QStringLiteral("ripped/Album/02 - Band - Two.mp3"));
    EXPECT_EQ(run.out.last(), "Written: " + target);
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
