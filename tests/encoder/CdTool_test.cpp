// ZevoTool cd info and ZevoTool encode from outside, on a disc image made by the test.

#include "../cd/DiscImage.h"
#include "../cd/FakeCddbServer.h"
#include "TestSupport.h"
#include "core/Util_zv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ZEVO_BINARY_DIR is given at build time and points at the built tool.
const QString kTool = QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool");

/// The encoder program started by process parent; 0 when there is none.
pid_t EncoderChildOf(qint64 parent) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Entries whose names are not numbers give 0 from toInt and are skipped.
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ..."
        const QByteArray line = stat.readAll();
        // The program name is read between the first '(' and the last ')', so a name that contains
        // a parenthesis or a space still parses.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        // The fields after ") " start with the state, so fields[1] is the parent's pid.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // Only a process named "lame" whose parent is the given pid counts.
        if (line.mid(open + 1, close - open - 1) == "lame" && fields.value(1).toLongLong() == parent)
            return pid_t(entry.toInt());
    }
    return 0;
}

struct ToolRun {
    // Stays -1 until the process has finished and been read.
    int exitCode = -1;
    QStringList out;
    QString err;
};

class CdToolTest : public ::testing::Test {
protected:
    QString File(const QString& name) const { return home_.Path() + u'/' + name; }

    /// The tool's environment: the Null output and the temporary folder "tmp"; adjust changes it.
    QProcessEnvironment Environment(const std::function<void(QProcessEnvironment&)>& adjust = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEVO_OUTPUT_DEVICE"), QStringLiteral("Null output"));
        // Temporary files go to the test's "tmp" folder, where TempFiles can list them; the folder
        // has to exist before the tool runs.
        env.insert(QStringLiteral("TMPDIR"), File(QStringLiteral("tmp")));
        if (adjust) adjust(env);
        return env;
    }

    ToolRun Run(const QStringList& args, const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcess process;
        process.setProcessEnvironment(Environment(adjust));
        process.start(kTool, args);
        // A run that takes longer than 60 s fails the test, but its exit code and output are still
        // collected.
        EXPECT_TRUE(process.waitForFinished(60000));
        ToolRun run;
        run.exitCode = process.exitCode();
        // Empty lines, such as the one after the final newline, are dropped, so out holds only
        // lines with text.
        run.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    /// Makes the standard disc image and rips its track 2 into the folder "ripped".
    ToolRun RipSecondTrack(const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QDir().mkpath(File(QStringLiteral("tmp")));
        cue_ = MakeDiscImage(home_.Path(), StandardDisc());
        return Run({"encode", cue_, "--track", "2", "--out", File(QStringLiteral("ripped"))}, adjust);
    }

    QStringList TempFiles() const {
        // Hidden files are listed too, so no leftover file can escape the check.
        return QDir(File(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TestHome home_;
    QString cue_;
};

TEST_F(CdToolTest, CdInfoListsTracksLengthsAndTheCddbIdentification) {
    const QString cue = MakeDiscImage(home_.Path(), StandardDisc());
    const ToolRun run = Run({"cd", "info", cue});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The CDDB line gives the disc id, the track count, each track's start in frames and the
    // length in seconds: 150 is the two-second lead-in, 150 frames of track 1 (0:02) bring track 2
    // to 300, and 225 frames (0:03) bring track 3 to 525. Two seconds of CD audio are 2 × 176400 =
    // 352800 bytes.
    EXPECT_EQ(run.out,
              (QStringList{"Drive: " + cue + " (Disc image disc.cue)", "CDDB: 0d000603 3 150 300 525 8",
                           "Tracks: 3", "01 0:02 352800 bytes", "02 0:03 529200 bytes", "03 data"}));

    const ToolRun missing = Run({"cd", "info", File(QStringLiteral("none.cue"))});
    // A missing image exits with 1 and an error that names the file.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.cue"))) << missing.err.toStdString();
}

TEST_F(CdToolTest, EncodeRipsATrackIntoTheOutputFolderWithProgress) {
    const ToolRun run = RipSecondTrack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString& cue = cue_;
    // With no CDDB answer the album, artist and title fall back to "Unknown Album", "Unknown
    // Artist" and "Track02".
    const QString target = File(QStringLiteral("ripped/Unknown Album/02 - Unknown Artist - Track02.mp3"));
    EXPECT_EQ(run.out.first(), "Encoding: " + cue);
    EXPECT_TRUE(run.out.contains(QStringLiteral("100%")));
    EXPECT_EQ(run.out.last(), "Written: " + target);
    EXPECT_TRUE(QFile::exists(target));
    // After a successful run the temporary folder is empty again.
    EXPECT_TRUE(QDir(File(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());

    struct Case {
        QStringList args;
        int exitCode;
        const char* error;
    };
    // Exit code 1 is for a job that cannot be done (track 3 is the data track), 2 for an argument
    // that does not parse.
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

TEST_F(CdToolTest, EncodeNeedsNoWorkingOutputDevice) {
    struct Case {
        const char* name;
        std::function<void(QProcessEnvironment&)> adjust;
    };
    // Neither case leaves a usable output device: one names none and points the sound server at a
    // socket that does not exist, the other names an unknown card.
    const Case cases[] = {
        {"no device named, no sound server",
         [](QProcessEnvironment& env) {
             env.remove(QStringLiteral("ZEVO_OUTPUT_DEVICE"));
             env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/native"));
         }},
        {"a device that does not exist",
         [](QProcessEnvironment& env) {
             env.insert(QStringLiteral("ZEVO_OUTPUT_DEVICE"), QStringLiteral("No such sound card"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RipSecondTrack(c.adjust);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(
            QFile::exists(File(QStringLiteral("ripped/Unknown Album/02 - Unknown Artist - Track02.mp3"))));
        // Removing the file keeps the next case from passing on the file the previous case wrote.
        QFile::remove(File(QStringLiteral("ripped/Unknown Album/02 - Unknown Artist - Track02.mp3")));
    }
}

TEST_F(CdToolTest, AKilledEncodeTakesItsEncoderAlongAndTheNextEncodeRemovesItsFile) {
    QDir().mkpath(File(QStringLiteral("tmp")));
    // A long first track, so the encoder is still at work when the tool is killed.
    const QString cue = MakeDiscImage(home_.Path(), {{440, 75 * 180}, {1000, 75}});
    // Orphans of the tool come to this process, which can then see how they ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start(kTool, {"encode", cue, "--track", "1", "--out", File(QStringLiteral("ripped"))});
    ASSERT_TRUE(tool.waitForStarted());
    const qint64 toolPid = tool.processId();
    pid_t lame = 0;
    // Polls for up to 30 s for a "lame" process whose parent is the tool.
    const bool started = WaitFor([&] { return (lame = EncoderChildOf(toolPid)) != 0; }, 30000);
    // SIGKILL leaves the tool no chance to run any code, so the checks below show whether the
    // encoder still ends with it.
    kill(pid_t(toolPid), SIGKILL);
    int status = 0;
    // Because this process is the subreaper, the orphaned encoder becomes its child and can be
    // waited for here; WNOHANG keeps each poll from blocking.
    const bool ended = started && WaitFor([&] { return waitpid(lame, &status, WNOHANG) == lame; });
    // The subreaper flag is cleared before the assertions, which can leave the test early.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    tool.waitForFinished();
    ASSERT_TRUE(started) << "the encoder program was not seen";
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the encoder went on after the tool was killed";
    const QStringList left = TempFiles();
    // The killed run leaves exactly one temporary file behind, named with the tool's pid after
    // "zv".
    ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("zv%1-").arg(toolPid))) << left[0].toStdString();

    // Beside it, files the next encode keeps or removes.
    struct Planted {
        QString name;
        int ageDays;
        bool kept;
    };
    const Planted planted[] = {
        {QStringLiteral("zv%1-Run123.tmp").arg(getpid()), 0, true}, // its process runs
        {QStringLiteral("zv%1-Locked.tmp").arg(toolPid), 0, true},  // held open and locked
        {QStringLiteral("zvRecent.tmp"), 0, true},                  // the earlier form, recent
        {QStringLiteral("zvOld123.tmp"), 2, false},                 // the earlier form, old
        {QStringLiteral("zvOther.tmp"), 2, true},                   // not a name of ours
    };
    QStringList kept;
    QFile locked;
    for (const Planted& p : planted) {
        QFile file(File(QStringLiteral("tmp/") + p.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Backdates the file by ageDays, so the "old" files are two days old.
        file.setFileTime(QDateTime::currentDateTime().addDays(-p.ageDays), QFileDevice::FileModificationTime);
        if (p.kept) kept << p.name;
    }
    // The same file is opened a second time and locked exclusively; its pid belongs to the killed
    // tool, so only the lock keeps it.
    locked.setFileName(File(QStringLiteral("tmp/zv%1-Locked.tmp").arg(toolPid)));
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(locked.handle(), LOCK_EX | LOCK_NB), 0);

    // The killed run's file is not in kept, so this run must remove it and leave the planted files
    // as the table says.
    const ToolRun next = Run({"encode", cue, "--track", "2", "--out", File(QStringLiteral("ripped"))});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    // TempFiles lists by name, so kept is sorted to match.
    kept.sort();
    EXPECT_EQ(TempFiles(), kept);
}

TEST_F(CdToolTest, EncodeNamesTheTrackFromTheCddbServer) {
    // The tool waits for the lookup, which runs off the main thread, before it names the file.
    FakeCddbServer server;
    // The fake server answers each request whose command matches; the query gives category and
    // disc id, the read gives "Band / Album" as artist and album, and TTITLE1 is the second track
    // because titles count from 0.
    server.Answer(QStringLiteral("cddb+query"), "200 rock 0d000603 Band / Album\r\n");
    server.Answer(QStringLiteral("cddb+read"),
                  "210 rock 0d000603\r\nDTITLE=Band / Album\r\nTTITLE0=One\r\nTTITLE1=Two\r\n.\r\n");
    // The settings file lives in the test home, where the tool reads the server address.
    QSettings(SettingsFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("CDDB/ServerURL"), server.BaseUrl());
    const ToolRun run = RipSecondTrack();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The album from DTITLE names the folder, and track 2 takes the title "Two".
    const QString target = File(QStringLiteral("ripped/Album/02 - Band - Two.mp3"));
    EXPECT_EQ(run.out.last(), "Written: " + target);
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
