// The offline renderer behind "ZevoTool render": pitch and speed through the rate converter,
// reverse playback, start and length, and the tool itself.

#include "AudioTestSupport.h"

#include "engine/audio/AudioError_zv.h"
#include "engine/audio/Render_zv.h"

#include <QDir>
#include <QProcess>
#include <cmath>
#include <numbers>

using namespace zv::audio;
using namespace zvtest;

namespace {

// RenderTest adds nothing to AudioTest; it gives the render tests their own suite name and is the
// base of the parameterised suite below.
class RenderTest : public AudioTest {};

// One row of the rate and speed table: what is asked of the render, and the tone and length that
// the 1 kHz, 2 s test input should come out with.
struct RenderCase {
    const char* name;
    uint32_t rate; // output rate, 0 = the file's
    int speed;
    double frequency; // expected tone
    double seconds;   // expected length
};

// With this overload gtest prints a failing case by its name instead of as raw bytes.
void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderRateTest : public RenderTest, public ::testing::WithParamInterface<RenderCase> {};

// The speed changes tone and length together: "SlowerLower" at 50 percent turns 1000 Hz into 500
// Hz and 2 s into 4 s. A non-zero rate changes only the sample rate, as "To48k" keeps 1000 Hz and
// 2 s.
const RenderCase kRenderCases[] = {
    {"Plain", 0, 100, 1000, 2.0},
    {"FasterHigher", 0, 150, 1500, 2.0 / 1.5},
    {"SlowerLower", 0, 50, 500, 4.0},
    {"To48k", 48000, 100, 1000, 2.0},
    {"To22kFaster", 22050, 150, 1500, 2.0 / 1.5},
};

} // namespace

TEST_P(RenderRateTest, ToneAndLengthFollowRateAndSpeed) {
    const RenderCase& c = GetParam();
    const QString input = Path("sine.wav");
    WriteSine(input, 1000, 2.0, 44100, 2, 0.8);
    RenderOptions options;
    options.input = input;
    options.output = Path("out.wav");
    options.rate = c.rate;
    options.speedPercent = c.speed;
    const RenderResult result = RenderFile(options);
    const Wav wav = ReadWav(options.output);
    // A rate of 0 keeps the input's own 44100.
    EXPECT_EQ(wav.rate, c.rate ? c.rate : 44100u);
    EXPECT_EQ(result.rate, wav.rate);
    EXPECT_EQ(wav.channels, 2);
    // The length is frames divided by rate. For "FasterHigher" that is about 58800 / 44100 = 1.333
    // s, which must fall within 10 ms of 2.0 / 1.5.
    EXPECT_NEAR(double(wav.Frames()) / wav.rate, c.seconds, 0.01);
    const size_t n = wav.Frames();
    // Only the middle 80 percent of frames is measured, leaving out the first and last tenth. The
    // tolerance is 0.2 percent of the expected tone, for example 3 Hz at 1500 Hz.
    EXPECT_NEAR(MeasureFrequency(wav, n / 10, n * 9 / 10), c.frequency, c.frequency * 0.002);
    // The RMS of a sine with peak 0.8 is 0.8 / √2 ≈ 0.566, so no rate or speed may change the
    // level by more than 0.01.
    EXPECT_NEAR(Rms(wav, n / 10, n * 9 / 10), 0.8 / std::sqrt(2.0), 0.01);
}

// The name generator turns each case into the test's suffix, for example
// RenderRateTest.ToneAndLengthFollowRateAndSpeed/To48k.
INSTANTIATE_TEST_SUITE_P(Render, RenderRateTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, ReverseStartAndLength) {
    // 1 kHz for the first second, 2 kHz for the second.
    const QString input = Path("two.wav");
    // The generator gets the frame index and the channel and ignores the channel, so both channels
    // carry the same sample; from frame 44100 on, the tone is 2 kHz.
    WriteWav(input, 44100, 2, 2 * 44100, [](size_t i, int) {
        const double f = i < 44100 ? 1000 : 2000;
        return float(0.5 * std::sin(2 * std::numbers::pi * f * double(i) / 44100));
    });
    RenderOptions options;
    options.input = input;
    options.output = Path("reversed.wav");
    options.reverse = true;
    RenderFile(options);
    Wav wav = ReadWav(options.output);
    ASSERT_EQ(wav.Frames(), size_t(2 * 44100));
    // Reversed, the 2 kHz second comes first. Both measuring windows stay clear of the switch at
    // frame 44100, and each tolerance is 0.2 percent of its tone.
    EXPECT_NEAR(MeasureFrequency(wav, 4410, 40000), 2000, 4);
    EXPECT_NEAR(MeasureFrequency(wav, 48510, 84000), 1000, 2);

    // Reversed from 1.5 s for 1.0 s: half a second of 2 kHz, then half a second of 1 kHz.
    options.startSeconds = 1.5;
    // Reading backwards from 1.5 s for 1.0 s covers input 1.5 → 0.5 s, which gives 44100 frames: 2
    // kHz for input 1.5 → 1.0 s, then 1 kHz.
    options.lengthSeconds = 1.0;
    options.output = Path("part.wav");
    RenderFile(options);
    wav = ReadWav(options.output);
    ASSERT_EQ(wav.Frames(), size_t(44100));
    EXPECT_NEAR(MeasureFrequency(wav, 2000, 20000), 2000, 4);
    EXPECT_NEAR(MeasureFrequency(wav, 24000, 42000), 1000, 2);

    // Forwards from 0.5 s for 1.0 s.
    options.reverse = false;
    // lengthSeconds stays 1.0 from the step before, so this covers input 0.5 → 1.5 s: 1 kHz first,
    // then 2 kHz.
    options.startSeconds = 0.5;
    options.output = Path("forward.wav");
    RenderFile(options);
    wav = ReadWav(options.output);
    ASSERT_EQ(wav.Frames(), size_t(44100));
    EXPECT_NEAR(MeasureFrequency(wav, 2000, 20000), 1000, 2);
    EXPECT_NEAR(MeasureFrequency(wav, 24000, 42000), 2000, 4);
}

// RenderFile reports failures by throwing EAudioError. A missing input and an output that cannot
// be created must carry different codes.
TEST_F(RenderTest, ErrorsCarryTheLayerCodes) {
    RenderOptions options;
    options.input = Path("missing.mp3");
    options.output = Path("out.wav");
    try {
        RenderFile(options);
        FAIL() << "no error";
    } catch (const EAudioError& e) {
        EXPECT_EQ(e.Code(), kErrorFileOpen);
    }
    // A valid input is written so that this render can fail only at the output, whose folder does
    // not exist.
    WriteSine(Path("sine.wav"), 1000, 0.1);
    options.input = Path("sine.wav");
    options.output = Path("no/such/folder/out.wav");
    try {
        RenderFile(options);
        FAIL() << "no error";
    } catch (const EAudioError& e) {
        EXPECT_EQ(e.Code(), kErrorCreate);
    }
}

// The output never opens over the input (by its own name or through a link), and a render
// killed midway leaves an existing output whole with nothing beside it.
TEST_F(RenderTest, OutputNeverHarmsTheInputOrAnOldFile) {
    const QString tool = QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool");
    const QString folder = Path("render");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString input = folder + "/sine.wav";
    WriteSine(input, 1000, 2.0);
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray original = bytes(input);
    ASSERT_TRUE(QFile::link(input, folder + "/link.wav"));
    // Each output, the input's own path and a symbolic link to it, must be refused twice: by the
    // tool with exit code 2 and a message, and by RenderFile with a throw. After each try the
    // input's bytes must be unchanged.
    for (const QString& output : {input, folder + "/link.wav"}) {
        QProcess process;
        process.start(tool, {"render", input, "-o", output});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardError().contains("is the input file"));
        RenderOptions options;
        options.input = input;
        options.output = output;
        EXPECT_THROW(RenderFile(options), EAudioError);
        EXPECT_EQ(bytes(input), original);
    }

    const QString old = folder + "/old.wav";
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old render");
    }
    QProcess process;
    // The file-size limit's signal ends the render once its output passes ~50 KB.
    process.start("/bin/sh", {"-c", "ulimit -c 0; ulimit -f 100 && exec \"$0\" render \"$1\" -o \"$2\"", tool,
                              input, old});
    // The words after the script text become $0, $1 and $2, so the tool's path and file names
    // reach the script unquoted by Qt. The exec makes the tool take over the shell's process, so
    // the limit's signal ends the tool itself.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(bytes(old), QByteArray("old render"));
    // Hidden and system entries are listed too, so a temporary file left beside the output would
    // show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"link.wav", "old.wav", "sine.wav"}));
}

TEST_F(RenderTest, ZevoToolRendersAndListsDevices) {
    const QString tool = QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool");
    WriteSine(Path("sine.wav"), 1000, 1.0);
    QProcess process;
    process.start(tool,
                  {"render", Path("sine.wav"), "-o", Path("tool.wav"), "--speed", "150", "--rate", "48000"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const Wav wav = ReadWav(Path("tool.wav"));
    EXPECT_EQ(wav.rate, 48000u);
    // 1 kHz at 150 percent gives 1500 Hz. The 1 s input becomes about 0.667 s, or 32000 frames at
    // 48 kHz, so the window 4800..28000 lies inside it.
    EXPECT_NEAR(MeasureFrequency(wav, 4800, 28000), 1500, 3);

    process.start(tool, {"render", Path("missing.ogg"), "-o", Path("x.wav")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // A missing input exits with 1, unlike the 2 given when the output is the input.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("missing.ogg: file not found"));

    process.start(tool, {"devices"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The device list has at least three lines: "Default device" first, "WAV file output" last,
    // and "Null output" anywhere.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QStringLiteral("Default device"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Null output")));
    EXPECT_EQ(lines.last(), QStringLiteral("WAV file output"));
}
