// ZevoTool play from outside: the files play one after the other through the engine to the WAV
// output, --events shows the messages in order, the user's settings are read and never written,
// errors end the run with a message, and Ctrl+C ends it at once.

#include "EngineTestSupport.h"

#include "core/Util_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Result of one finished run: exitCode stays -1 unless read from the process, out holds standard
// output split into its non-empty lines, and err keeps standard error whole so a test can match
// how it starts.
struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// The tests run the built ZevoTool as a child process and judge it only by its exit code, its two
// output streams and the files it leaves behind; home_ supplies a folder for each test's input and
// output files.
class PlayCommandTest : public ::testing::Test {
protected:
    // A missing binary fails every test here at once, not later as a process that did not start.
    void SetUp() override { ASSERT_TRUE(QFile::exists(Tool())); }

    // The path is fixed at compile time: the ZEVO_BINARY_DIR string literal is joined with the
    // rest.
    static QString Tool() { return QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"); }
    QString File(const QString& name) const { return home_.Path() + u'/' + name; }

    /// Starts ZevoTool play with args in the test's home (no output device override of its own).
    void Start(QProcess& process, const QStringList& args) {
        // The two variables are removed from the inherited environment so that an output chosen in
        // the shell running the tests cannot change where the sound goes; only the arguments and
        // stored settings decide.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZEVO_OUTPUT_DEVICE"));
        env.remove(QStringLiteral("ZEVO_WAV_OUTPUT"));
        process.setProcessEnvironment(env);
        // "play" is always the first argument, and the test's arguments follow it.
        process.start(Tool(), QStringList{QStringLiteral("play")} + args);
        // A failed ASSERT here returns from Start only, not from the test, so the caller goes on
        // with a process that never started.
        ASSERT_TRUE(process.waitForStarted());
    }

    ToolRun Run(const QStringList& args) {
        QProcess process;
        Start(process, args);
        // The wait is 30 seconds at most; on a timeout the expectation fails but whatever output
        // arrived is still collected.
        EXPECT_TRUE(process.waitForFinished(30000));
        ToolRun run;
        run.exitCode = process.exitCode();
        // SkipEmptyParts drops the empty piece after the final newline, so out.value(0) is the
        // first printed line.
        run.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    /// Switches the cross-fader, smart volume and pre-amp off in the user's settings, so the
    /// files play at their own level from their first sample.
    void WritePlainSound() {
        // QSettings writes these keys to the file when it is destroyed at the end of the function.
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("CrossFader/Active"), QStringLiteral("False"));
        settings.setValue(QStringLiteral("SmartVolume/Active"), QStringLiteral("False"));
        settings.setValue(QStringLiteral("PreAmp/Level"), 0);
    }

    /// Writes settings the user might have: a doubled speed, so reading them shows in the sound,
    /// and no cross-fading, smart volume or pre-amp.
    QByteArray WriteUserSettings() {
        WritePlainSound();
        {
            // The inner scope destroys this QSettings, and so writes its keys, before the file is
            // read back below; without it the returned bytes could lack the Engine and Player
            // keys.
            QSettings settings(SettingsFilePath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Engine/Speed"), 200);
            settings.setValue(QStringLiteral("Engine/OutputDevice"), 0);
            settings.setValue(QStringLiteral("Player/GraphicDisplay"), QStringLiteral("gdVUMeter"));
        }
        QFile file(SettingsFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The returned bytes are the baseline that the file is compared with after a run, showing
        // the tool never rewrote it.
        return file.readAll();
    }

    static QByteArray Read(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a later equality check fails and a
        // contains("Engine") check is false.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// The message numbers of --events lines, in order.
    static std::vector<int> Messages(const QStringList& lines) {
        std::vector<int> numbers;
        for (const QString& line : lines) {
            // The second space-separated word of each line is taken as the message number; a line
            // such as "x 1872 ..." gives 1872, and lines whose second word is missing or not an
            // integer are skipped.
            const QStringList parts = line.split(u' ');
            bool ok = false;
            const int number = parts.value(1).toInt(&ok);
            if (ok) numbers.push_back(number);
        }
        return numbers;
    }

    TestHome home_;
};

TEST_F(PlayCommandTest, PlaysTheFilesInTurnWithTheUsersSettingsAndWritesNothing) {
    const QByteArray before = WriteUserSettings();
    // The modification time is kept too, since a rewrite with the same bytes would pass the
    // content comparison alone.
    const QDateTime modified = QFileInfo(SettingsFilePath()).lastModified();
    // The user's lists: the run neither reads nor writes them.
    const QByteArray library("not a real library, left alone");
    // Zevo's log of its last run: the tool neither rotates nor writes it.
    const QByteArray log("14-12-2026 10:00:00  [Core]              Zevo closed\n");
    {
        // The tool must leave this log byte for byte as written.
        QFile file(LogFolder() + QStringLiteral("Application.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log);
    }
    // Both lists get the same placeholder bytes; afterwards their contents are compared and the
    // folder listing shows that no other .zvd file appeared.
    for (const char* name : {"Default.zvd", "Queue.zvd"}) {
        QFile list(DataFolder() + QLatin1String(name));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(library);
    }
    WriteToneWav(File(QStringLiteral("one.wav")), {{400, 0.8}});
    WriteToneWav(File(QStringLiteral("two.wav")), {{1600, 0.8}});
    const ToolRun run =
        Run({File(QStringLiteral("one.wav")), File(QStringLiteral("two.wav")), QStringLiteral("--wav"),
             File(QStringLiteral("out.wav")), QStringLiteral("--events")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The messages of each track in order; the run ends after the second track's end.
    const std::vector<int> numbers = Messages(run.out);
    // Only these three numbers are kept; the triple seen twice means the same message sequence for
    // each of the two files.
    std::vector<int> track;
    for (int n : numbers)
        if (n == 1872 || n == 1874 || n == 1875) track.push_back(n);
    EXPECT_EQ(track, (std::vector<int>{1872, 1874, 1875, 1872, 1874, 1875}));
    // The searches are chained from the previous hit, so 1537 must come after the first 1874 and
    // 1793 after that 1537.
    const auto first = std::find(numbers.begin(), numbers.end(), 1874);
    ASSERT_NE(first, numbers.end());
    const auto changed = std::find(first, numbers.end(), 1537);
    EXPECT_NE(changed, numbers.end());
    EXPECT_NE(std::find(changed, numbers.end(), 1793), numbers.end());
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [](const QString& line) {
        return line.contains(QLatin1String(" state 0x0029 esReady|esHasChannel|esPlaying"));
    }));
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [](const QString& line) {
        return line.endsWith(QLatin1String(" ZM_CHANNELCREATED 65536"));
    }));

    // The stored speed of 200 % was used; the stored device was overridden by --wav.
    const WavData out = ReadWav(File(QStringLiteral("out.wav")));
    // At the stored speed of 200 % the 400 and 1600 Hz tones come out at 800 and 3200 Hz, which
    // shows the settings were read.
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out, 0.05), 60), (std::vector<int>{800, 3200}));

    EXPECT_EQ(Read(SettingsFilePath()), before);
    EXPECT_EQ(QFileInfo(SettingsFilePath()).lastModified(), modified);
    // The folder still lists exactly the two lists written above.
    EXPECT_EQ(QDir(DataFolder()).entryList({QStringLiteral("*.zvd")}, QDir::Files),
              (QStringList{"Default.zvd", "Queue.zvd"}));
    EXPECT_EQ(Read(DataFolder() + QStringLiteral("Default.zvd")), library);
    EXPECT_EQ(Read(DataFolder() + QStringLiteral("Queue.zvd")), library);
    EXPECT_EQ(Read(LogFolder() + QStringLiteral("Application.log")), log);
    // Standard error of the run is not logged to a file: Errors.log must not appear.
    EXPECT_FALSE(QFile::exists(LogFolder() + QStringLiteral("Errors.log")));
}

TEST_F(PlayCommandTest, OptionsSetSpeedDirectionStartAndVolume) {
    // The options given here set the speed explicitly to 100, so only --reverse, --seek and
    // --volume shape the result.
    WritePlainSound();
    WriteToneWav(File(QStringLiteral("steps.wav")), {{400, 1.0}, {800, 1.0}, {1600, 1.0}});
    const ToolRun run = Run({File(QStringLiteral("steps.wav")), QStringLiteral("--wav"),
                             File(QStringLiteral("out.wav")), QStringLiteral("--reverse"),
                             QStringLiteral("--seek"), QStringLiteral("2"), QStringLiteral("--volume"),
                             QStringLiteral("50"), QStringLiteral("--speed"), QStringLiteral("100")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.value(0).startsWith(QLatin1String("Playing: "))) << run.out.join(u'\n').toStdString();
    const WavData out = ReadWav(File(QStringLiteral("out.wav")));
    // Backwards from second 2: the second tone, then the first; the third never plays.
    const auto tones = DistinctTones(ToneSequence(out));
    ASSERT_FALSE(tones.empty());
    // Backwards from second 2 in a file of three one-second tones, the 800 Hz tone plays and then
    // the 400 Hz one, so 400 is last.
    EXPECT_NEAR(tones.back(), 400, 25);
    EXPECT_FALSE(HasTone(tones, 1600));
    double peak = 0;
    for (float s : out.samples)
        peak = std::max(peak, double(std::abs(s)));
    // The loudest sample must lie within 0.03 of 0.25 at volume 50.
    EXPECT_NEAR(peak, 0.25, 0.03);
    // The options were not stored: WritePlainSound wrote no Engine key, and none appears after the
    // run.
    EXPECT_FALSE(Read(SettingsFilePath()).contains("Engine"));
}

TEST_F(PlayCommandTest, ErrorsNameTheFileAndTheCause) {
    WriteToneWav(File(QStringLiteral("short.wav")), {{400, 1.0}});
    QFile notes(File(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_TRUE(QDir(home_.Path()).mkdir(QStringLiteral("folder.mp3")));
    // A named pipe with a playlist extension, created with owner read and write only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(File(QStringLiteral("pipe.m3u"))).constData(), 0600), 0);
    // QFile::link takes the target first, so link.wav points at gone.wav, which does not exist.
    ASSERT_TRUE(QFile::link(File(QStringLiteral("gone.wav")), File(QStringLiteral("link.wav"))));
    const QString prefix = QStringLiteral("ZevoTool play: ") + home_.Path() + u'/';
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        {{File(QStringLiteral("missing.mp3"))}, 1, prefix + QStringLiteral("missing.mp3: file not found")},
        {{File(QStringLiteral("notes.txt"))},
         1,
         prefix + QStringLiteral("notes.txt: the extension is not supported")},
        {{File(QStringLiteral("folder.mp3"))},
         1,
         prefix + QStringLiteral("folder.mp3: a folder, not a file")},
        // Opening it would wait for a writer forever.
        {{File(QStringLiteral("pipe.m3u"))},
         1,
         prefix + QStringLiteral("pipe.m3u: a named pipe (FIFO), not a file")},
        {{File(QStringLiteral("link.wav"))}, 1, prefix + QStringLiteral("link.wav: a dangling link")},
        {{File(QStringLiteral("short.wav")), QStringLiteral("--seek"), QStringLiteral("5"),
          QStringLiteral("--device"), QStringLiteral("Null output")},
         1,
         prefix + QStringLiteral("short.wav: Invalid playback position")},
        {{}, 2, QStringLiteral("Usage: ZevoTool play")},
        {{File(QStringLiteral("short.wav")), QStringLiteral("--speed"), QStringLiteral("5")},
         2,
         QStringLiteral("ZevoTool play: --speed must be")},
        {{File(QStringLiteral("short.wav")), QStringLiteral("--device"), QStringLiteral("No such device")},
         1,
         QStringLiteral("ZevoTool play: \"No such device\": there is no output device of this name\n"
                        "\"ZevoTool devices\" lists the output devices; choose one with --device NAME or "
                        "ZEVO_OUTPUT_DEVICE.")},
    };
    // Only the start of standard error is matched, so text after the message (the device case
    // prints a second line) does not matter; usage errors expect exit code 2, the others 1.
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_FALSE(Read(SettingsFilePath()).contains("Engine"));
}

// A play list plays its entries (a name that goes up and down again is the same file, so it is
// not taken for another); a missing file, an entry of a format Zevo does not play and a file that
// does not decode are reported, and the files after them still play.
TEST_F(PlayCommandTest, ListsPlayAndFailuresLeaveTheRestPlaying) {
    // No speed is stored in this test, so the tones are expected at their own frequencies of 400
    // and 1600 Hz.
    WriteToneWav(File(QStringLiteral("one.wav")), {{400, 0.5}});
    WriteToneWav(File(QStringLiteral("two.wav")), {{1600, 0.5}});
    QFile garbage(File(QStringLiteral("garbage.mp3")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("no sound here\n").repeated(100));
    garbage.close();
    ASSERT_TRUE(QDir(home_.Path()).mkdir(QStringLiteral("sub")));
    QFile list(File(QStringLiteral("list.m3u")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The entries are relative to the list's folder; sub/../one.wav resolves to one.wav, and
    // notes.txt has an extension the tool rejects.
    list.write("#EXTM3U\nsub/../one.wav\nnotes.txt\n");
    list.close();
    // notes.txt is created after the list but before the run, so it exists and fails only on its
    // extension.
    QFile notes(File(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const ToolRun run =
        Run({File(QStringLiteral("list.m3u")), File(QStringLiteral("missing.mp3")),
             File(QStringLiteral("garbage.mp3")), File(QStringLiteral("two.wav")), QStringLiteral("--wav"),
             File(QStringLiteral("out.wav")), QStringLiteral("--events")});
    // Exit code 1 reports the failures even though one.wav and two.wav played.
    EXPECT_EQ(run.exitCode, 1);
    const QString prefix = QStringLiteral("ZevoTool play: ") + home_.Path() + u'/';
    EXPECT_TRUE(run.err.contains(prefix + QStringLiteral("missing.mp3: file not found")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(prefix + QStringLiteral("garbage.mp3: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(prefix + QStringLiteral("notes.txt: the extension is not supported")))
        << run.err.toStdString();
    // The queue built from the arguments is announced as a changed track list.
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [&](const QString& line) {
        return line.endsWith(QLatin1String(" ZM_TRACKLISTCHANGED Queue"));
    })) << run.out.join(u'\n').toStdString();
    const WavData out = ReadWav(File(QStringLiteral("out.wav")));
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out, 0.05), 60), (std::vector<int>{400, 1600}));
}

// Without --wav, choosing this device by name writes to output.wav in the data folder, and the
// first output line gives that path.
TEST_F(PlayCommandTest, TheWavOutputSaysWhereItWrites) {
    WriteToneWav(File(QStringLiteral("one.wav")), {{400, 0.3}});
    const ToolRun run =
        Run({File(QStringLiteral("one.wav")), QStringLiteral("--device"), QStringLiteral("WAV file output")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString written = DataFolder() + QStringLiteral("output.wav");
    EXPECT_EQ(run.out.value(0), QStringLiteral("Writing the sound to ") + written);
    // More than 0.2 seconds of the 0.3-second tone must have been written.
    EXPECT_GT(ReadWav(written).Seconds(), 0.2);
}

TEST_F(PlayCommandTest, CtrlCEndsPlaybackAtOnce) {
    const QByteArray before = WriteUserSettings();
    WriteToneWav(File(QStringLiteral("long.wav")), {{400, 20.0}});
    QProcess process;
    Start(process, {File(QStringLiteral("long.wav")), QStringLiteral("--wav"),
                    File(QStringLiteral("out.wav")), QStringLiteral("--events")});
    QByteArray out;
    // readAllStandardOutput consumes what it returns, so the bytes are gathered in out and
    // searched as a whole on each poll, for up to 10 seconds.
    ASSERT_TRUE(WaitFor(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains("ZM_CHANNELSTARTED");
        },
        10000));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(5000));
    // 130 is 128 plus SIGINT's number 2, the usual exit code after Ctrl+C.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(Read(SettingsFilePath()), before);
    // Less than 10 seconds of the 20-second tone shows the run stopped early rather than playing
    // to the end.
    EXPECT_LT(ReadWav(File(QStringLiteral("out.wav"))).Seconds(), 10.0);
}

/// The file names of the "Playing:" lines, in order.
QStringList Played(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("Playing: "))) names << QFileInfo(line.mid(9)).fileName();
    return names;
}

TEST_F(PlayCommandTest, RandomPlaysEachFileOnceAndRepeatAllGoesOnUntilCtrlC) {
    QStringList files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        WriteToneWav(File(QString::fromLatin1(name)), {{400, 0.8}});
        files << File(QString::fromLatin1(name));
    }
    const ToolRun run = Run(files + QStringList{QStringLiteral("--random"), QStringLiteral("--wav"),
                                                File(QStringLiteral("out.wav"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Sorting makes the check independent of the random order: each file must appear exactly once.
    QStringList played = Played(run.out);
    played.sort();
    EXPECT_EQ(played, (QStringList{"a.wav", "b.wav", "c.wav"}));

    QProcess process;
    Start(process, QStringList{files[0], files[1], QStringLiteral("--random"), QStringLiteral("--repeat-all"),
                               QStringLiteral("--wav"), File(QStringLiteral("loop.wav"))});
    QByteArray out;
    ASSERT_TRUE(WaitFor(
        [&] {
            out += process.readAllStandardOutput();
            // With two files, four "Playing:" lines mean the run went past the end and started
            // again; it has to be stopped with SIGINT.
            return out.count("Playing: ") >= 4;
        },
        20000));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 130);
}

TEST_F(PlayCommandTest, IntroPlaysOnlyTheExcerptOfEachFile) {
    {
        // The stored intro is one second long and starts at second 1; the inner scope writes the
        // keys before the run.
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("IntroScan/StartPos"), 1);
        settings.setValue(QStringLiteral("IntroScan/Duration"), 1);
    }
    // Each file has tones at seconds 0 to 1, 1 to 2 and 2 to 3.5, so the excerpt holds only the
    // second tone, 600 Hz or 1800 Hz.
    WriteToneWav(File(QStringLiteral("a.wav")), {{400, 1}, {600, 1}, {1000, 1.5}});
    WriteToneWav(File(QStringLiteral("b.wav")), {{1400, 1}, {1800, 1}, {2400, 1.5}});
    const ToolRun run =
        Run({File(QStringLiteral("a.wav")), File(QStringLiteral("b.wav")), QStringLiteral("--intro"),
             QStringLiteral("--wav"), File(QStringLiteral("out.wav"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Played(run.out), (QStringList{"a.wav", "b.wav"}));
    // Each file from its second 1 to its second 2, with the 150 ms fade-out (and the time the
    // next load takes) into what follows. The output may have taken up to half a second of the
    // first file's start before the seek reached it.
    const WavData out = ReadWav(File(QStringLiteral("out.wav")));
    const std::vector<int> tones = ToneSequence(out, 0.1);
    // Counts the 0.1-second windows whose tone lies within 25 Hz of frequency.
    auto windows = [&](int frequency) {
        return std::count_if(tones.begin(), tones.end(),
                             [&](int f) { return std::abs(f - frequency) <= 25; });
    };
    // At least 8 of the 10 windows of each one-second excerpt must carry its tone.
    EXPECT_GE(windows(600), 8);
    EXPECT_GE(windows(1800), 8);
    // Up to 5 windows of 400 Hz allow for the half second of the first file's start heard before
    // the seek.
    EXPECT_LE(windows(400), 5);
    EXPECT_LE(windows(1400), 1);
    // Up to 4 windows of the third tone allow for the fade-out and the next load running into it.
    EXPECT_LE(windows(1000), 4);
    EXPECT_LE(windows(2400), 4);
    // Two one-second excerpts plus fades and the early start must come to less than 4 seconds.
    EXPECT_LT(out.Seconds(), 4.0);
}

} // namespace
