// Decoding channels: the formats FFmpeg decodes for us, lengths and positions in float bytes,
// exact seeks, the end of a decoding channel, reverse channels, and files that are missing,
// not audio, truncated or hostile.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

using namespace zv::audio;
using namespace zvtest;

namespace {

/// Reads a decoding channel to its end into interleaved floats.
std::vector<float> ReadAll(ChannelHandle channel, size_t limitFrames = 50'000'000) {
    // Reads 4096-frame blocks until a read returns 0 or less or the limit is reached; the result
    // can exceed the limit by up to one block.
    std::vector<float> all;
    std::vector<float> block(4096 * 2);
    while (all.size() / 2 < limitFrames) {
        const int32_t bytes = ChannelGetData(channel, block.data(), uint32_t(block.size() * 4));
        if (bytes <= 0) break;
        // bytes/4 floats of this block are appended, so a short final read adds only what it
        // returned.
        all.insert(all.end(), block.begin(), block.begin() + bytes / 4);
    }
    return all;
}

// Wraps decoded stereo floats so the WAV measurement helpers can be applied to them.
Wav AsWav(const std::vector<float>& stereo, uint32_t rate) {
    Wav wav;
    wav.rate = rate;
    wav.channels = 2;
    wav.samples = stereo;
    return wav;
}

class DecodeTest : public AudioTest {};

// One format to test: its extension, how ffmpeg makes it, the rate it decodes at and how far its
// length may stray from 1 s.
struct FormatCase {
    const char* extension;
    QStringList arguments;  // for ffmpeg, to make the fixture from the sine WAV
    uint32_t rate;          // of the decoded channel
    double lengthTolerance; // seconds the decoded length may differ from 1 s
};

// Makes gtest name a failing case by its extension instead of dumping the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.extension;
}

class FormatTest : public DecodeTest, public ::testing::WithParamInterface<FormatCase> {};

// Every format of the stream-format table that FFmpeg can encode here (so the test can make
// it), plus Opus and WavPack. Decoded lengths differ by the codecs' frame padding.
const FormatCase kFormats[] = {
    {"wav", {}, 44100, 0.001},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100, 0.03},
    {"mp2", {"-c:a", "mp2"}, 44100, 0.05},
    {"ogg", {"-c:a", "libvorbis"}, 44100, 0.03},
    {"flac", {}, 44100, 0.001},
    {"m4a", {"-c:a", "aac"}, 44100, 0.05},
    {"aac", {"-c:a", "aac"}, 44100, 0.05},
    {"aiff", {}, 44100, 0.001},
    {"ac3", {}, 44100, 0.05},
    {"wma", {"-c:a", "wmav2"}, 44100, 0.05},
    {"tta", {}, 44100, 0.001},
    {"spx", {"-c:a", "libspeex", "-ar", "16000"}, 16000, 0.05},
    {"opus", {"-c:a", "libopus"}, 48000, 0.03},
    {"wv", {}, 44100, 0.001},
};

} // namespace

// Each format gets a 1 kHz, 0.5-amplitude stereo sine of 1 s made by ffmpeg (WAV is just copied),
// and the decoded rate, channels, length, frequency and end state are checked.
TEST_P(FormatTest, DecodesOneKilohertzSine) {
    const FormatCase& c = GetParam();
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const QString source = Path("sine.wav");
    WriteSine(source, 1000, 1.0, 44100, 2, 0.5);
    const QString file = Path(QStringLiteral("sine.") + QLatin1String(c.extension));
    if (QLatin1String(c.extension) != QLatin1String("wav"))
        ASSERT_TRUE(Ffmpeg(source, c.arguments, file));
    else
        QFile::copy(source, file);

    const ChannelHandle channel = StreamCreateFile(file, kStreamDecode | kSampleFloat | kUnicode);
    ASSERT_NE(channel, 0u) << ErrorGetCode();
    ChannelInfo info;
    ASSERT_TRUE(ChannelGetInfo(channel, info));
    // Opus decodes at 48000 Hz, and Speex at the 16000 Hz it was encoded at.
    EXPECT_EQ(info.freq, c.rate);
    EXPECT_EQ(info.chans, 2u);
    const std::vector<float> data = ReadAll(channel);
    const Wav wav = AsWav(data, info.freq);
    // For example, mp3's 0.03 s tolerance allows 1323 frames of padding at 44100 Hz.
    EXPECT_NEAR(double(wav.Frames()) / info.freq, 1.0, c.lengthTolerance);
    // Measured over the middle half to avoid padding and edges, on channel 0 and then on channel
    // 1.
    EXPECT_NEAR(MeasureFrequency(wav, wav.Frames() / 4, wav.Frames() * 3 / 4), 1000.0, 5.0);
    EXPECT_NEAR(MeasureFrequency(wav, wav.Frames() / 4, wav.Frames() * 3 / 4, 1), 1000.0, 5.0);
    // The container's length (when it gives one) matches what decodes, within the padding.
    const double seconds = ChannelBytes2Seconds(channel, ChannelGetLength(channel));
    EXPECT_NEAR(seconds, 1.0, 0.1);
    // Reading to the end leaves the decoding channel stopped.
    EXPECT_EQ(ChannelIsActive(channel), kActiveStopped);
    EXPECT_TRUE(ChannelFree(channel));
}

// The extension becomes the test name, such as Formats/FormatTest.DecodesOneKilohertzSine/mp3.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_F(DecodeTest, MonoIsSpreadAndMultichannelIsMixedWithoutClipping) {
    const QString mono = Path("mono.wav");
    // A full-scale mono sine: an RMS of 0.707 on each side shows it is copied to both sides, not
    // halved.
    WriteSine(mono, 1000, 0.5, 44100, 1, 1.0);
    ChannelHandle channel = StreamCreateFile(mono, kStreamDecode);
    ASSERT_NE(channel, 0u);
    ChannelInfo info;
    ChannelGetInfo(channel, info);
    EXPECT_EQ(info.origChans, 1u);
    Wav wav = AsWav(ReadAll(channel), 44100);
    EXPECT_NEAR(Rms(wav, 0, wav.Frames(), 0), 1 / std::sqrt(2.0), 0.01); // full level on both sides
    EXPECT_NEAR(Rms(wav, 0, wav.Frames(), 1), 1 / std::sqrt(2.0), 0.01);
    ChannelFree(channel);

    const QString six = Path("six.wav");
    // Six channels of the same full-scale sine: the mixdown must stay within ±1.0001, yet above
    // 0.3 so it is not silenced.
    WriteWav(six, 44100, 6, 22050,
             [](size_t i, int) { return float(std::sin(2 * std::numbers::pi * 1000 * i / 44100.0)); });
    channel = StreamCreateFile(six, kStreamDecode);
    ASSERT_NE(channel, 0u);
    wav = AsWav(ReadAll(channel), 44100);
    float peak = 0;
    for (float v : wav.samples)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.0001f);
    EXPECT_GT(peak, 0.3f);
    ChannelFree(channel);
}

TEST_F(DecodeTest, LengthPositionAndExactSeek) {
    // Each frame carries its own index, so a read tells exactly where the channel is.
    const QString file = Path("ramp.wav");
    const uint32_t rate = 8000;
    WriteWav(file, rate, 2, 32000,
             [](size_t i, int c) { return c == 0 ? float(i % 32000) / 32768.0f : -0.5f; });
    const QString flac = Path("ramp.flac");
    // The FLAC variant runs only when ffmpeg exists and the conversion succeeds.
    const bool haveFlac = HaveFfmpeg() && Ffmpeg(file, {}, flac);
    for (const QString& path : haveFlac ? QStringList{file, flac} : QStringList{file}) {
        SCOPED_TRACE(path.toStdString());
        const ChannelHandle channel = StreamCreateFile(path, kStreamDecode);
        ASSERT_NE(channel, 0u);
        // 32000 frames × 8 bytes = 256000 bytes, the exact length in float-frame bytes.
        EXPECT_EQ(ChannelGetLength(channel), 32000 * 8);
        EXPECT_DOUBLE_EQ(ChannelBytes2Seconds(channel, ChannelGetLength(channel)), 4.0);
        // 1.5 s × 8000 Hz = 12000 frames = 96000 bytes; negative seconds convert to negative bytes
        // without clamping.
        EXPECT_EQ(ChannelSeconds2Bytes(channel, 1.5), 12000 * 8);
        EXPECT_EQ(ChannelSeconds2Bytes(channel, -1.0), -8000 * 8);
        for (int64_t target : {int64_t(0), int64_t(12345), int64_t(31999), int64_t(777)}) {
            ASSERT_TRUE(ChannelSetPosition(channel, target * 8));
            EXPECT_EQ(ChannelGetPosition(channel), target * 8);
            float frame[2];
            // One frame of 8 bytes: its left value times 32768 gives back the frame index, and the
            // position moves on by one frame.
            ASSERT_EQ(ChannelGetData(channel, frame, 8), 8);
            EXPECT_NEAR(frame[0] * 32768.0f, float(target), 1.0f) << target;
            EXPECT_EQ(ChannelGetPosition(channel), (target + 1) * 8);
        }
        // Frame 32001 lies past the end, and -8 is before the start; both fail with
        // kErrorPosition.
        EXPECT_FALSE(ChannelSetPosition(channel, 32001 * 8));
        EXPECT_EQ(ErrorGetCode(), kErrorPosition);
        EXPECT_FALSE(ChannelSetPosition(channel, -8));
        EXPECT_EQ(ErrorGetCode(), kErrorPosition);
        ChannelFree(channel);
    }
}

TEST_F(DecodeTest, SeekInLossyFormatsLandsAtTheTarget) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    // A tone that changes from 500 Hz to 1500 Hz at 2.0 s: after a seek to 1.9 s the change
    // must come 0.1 s later.
    const QString source = Path("step.wav");
    // The tone is 500 Hz for the first 2 s and 1500 Hz for the rest, at 0.5 amplitude.
    WriteWav(source, 44100, 2, 4 * 44100, [](size_t i, int) {
        const double f = i < 2 * 44100 ? 500 : 1500;
        return float(0.5 * std::sin(2 * std::numbers::pi * f * double(i) / 44100));
    });
    for (const char* extension : {"mp3", "ogg", "m4a", "opus"}) {
        SCOPED_TRACE(extension);
        const QString file = Path(QStringLiteral("step.") + QLatin1String(extension));
        ASSERT_TRUE(Ffmpeg(source, {}, file));
        const ChannelHandle channel = StreamCreateFile(file, kStreamDecode);
        ASSERT_NE(channel, 0u);
        ChannelInfo info;
        ChannelGetInfo(channel, info);
        ASSERT_TRUE(ChannelSetPosition(channel, ChannelSeconds2Bytes(channel, 1.9)));
        // 0.2 s of stereo floats, and the read must fill it completely.
        std::vector<float> data(size_t(0.2 * info.freq) * 2);
        ASSERT_EQ(ChannelGetData(channel, data.data(), uint32_t(data.size() * 4)), int32_t(data.size() * 4));
        const Wav wav = AsWav(data, info.freq);
        // A tenth of a second in frames: at 44100 Hz the windows are 0 to 3528 and 5292 to 8820,
        // keeping 20% margins around the expected switch at 4410.
        const size_t tenth = info.freq / 10;
        EXPECT_NEAR(MeasureFrequency(wav, 0, tenth - tenth / 5), 500, 15);
        EXPECT_NEAR(MeasureFrequency(wav, tenth + tenth / 5, 2 * tenth), 1500, 30);
        ChannelFree(channel);
    }
}

TEST_F(DecodeTest, DecodingChannelEndsWithItsLastData) {
    const QString file = Path("short.wav");
    // 0.25 s at 8000 Hz gives 2000 frames.
    WriteSine(file, 440, 0.25, 8000);
    const ChannelHandle channel = StreamCreateFile(file, kStreamDecode);
    ASSERT_NE(channel, 0u);
    // Static because the callback is a captureless lambda turned into a function pointer and
    // cannot capture a local.
    static std::atomic<int> ends;
    ends = 0;
    ASSERT_NE(ChannelSetSync(
                  channel, kSyncEnd, 0, [](SyncHandle, ChannelHandle, uintptr_t, uintptr_t) { ++ends; }, 0),
              0u);
    // Before its end, a decoding channel reports itself as playing.
    EXPECT_EQ(ChannelIsActive(channel), kActivePlaying);
    std::vector<float> buffer(2000 * 2);
    // 2000 frames exactly: the channel knows it is done with this read.
    EXPECT_EQ(ChannelGetData(channel, buffer.data(), 2000 * 8), 2000 * 8);
    EXPECT_EQ(ChannelIsActive(channel), kActiveStopped);
    EXPECT_EQ(ends.load(), 1);
    // A read after the end returns -1 with kErrorNotAvailable and does not fire the end sync
    // again.
    EXPECT_EQ(ChannelGetData(channel, buffer.data(), 8), -1);
    EXPECT_EQ(ErrorGetCode(), kErrorNotAvailable);
    EXPECT_EQ(ends.load(), 1);
    // A decoding channel cannot be played; this fails with kErrorDecode.
    EXPECT_FALSE(ChannelPlay(channel, true));
    EXPECT_EQ(ErrorGetCode(), kErrorDecode);
    ChannelFree(channel);
}

TEST_F(DecodeTest, ReverseChannelPlaysBackwardsAndFreesItsSource) {
    const QString file = Path("ramp.wav");
    const uint32_t rate = 8000;
    // 40123 frames: with 2 s blocks of 16000 frames that is two full blocks and 8123 frames left
    // over.
    const size_t frames = 5 * rate + 123; // several 2 s blocks and a partial one
    WriteWav(file, rate, 2, frames, [](size_t i, int) { return float(i % 30000) / 32768.0f; });
    const ChannelHandle source = StreamCreateFile(file, kStreamDecode | kStreamPrescan);
    ASSERT_NE(source, 0u);
    // Creating the reverse channel takes over the source: it is stopped, and its own handle no
    // longer frees.
    const ChannelHandle reverse = FxReverseCreate(source, 2.0f, kStreamDecode);
    ASSERT_NE(reverse, 0u) << ErrorGetCode();
    EXPECT_EQ(ChannelIsActive(source), kActiveStopped);
    EXPECT_FALSE(ChannelFree(source)); // taken over
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    EXPECT_EQ(ChannelGetLength(reverse), int64_t(frames) * 8);
    // A reverse channel starts at the end of the material, so its position equals its length.
    EXPECT_EQ(ChannelGetPosition(reverse), int64_t(frames) * 8);

    const std::vector<float> data = ReadAll(reverse);
    ASSERT_EQ(data.size() / 2, frames);
    for (size_t i = 0; i < frames; i += 997)
        ASSERT_NEAR(data[2 * i] * 32768.0f, float((frames - 1 - i) % 30000), 1.0f) << i;
    EXPECT_EQ(ChannelGetPosition(reverse), 0);

    // A seek on a reverse channel names the position in the material; playing goes down from it.
    ASSERT_TRUE(ChannelSetPosition(reverse, 1000 * 8));
    float frame[2];
    ASSERT_EQ(ChannelGetData(reverse, frame, 8), 8);
    EXPECT_NEAR(frame[0] * 32768.0f, 999.0f, 1.0f);
    EXPECT_EQ(ChannelGetPosition(reverse), 999 * 8);
    ChannelFree(reverse);

    // A non-decoding stream cannot be reversed; this fails with kErrorNotDecode.
    const ChannelHandle playing = StreamCreateFile(file, 0);
    EXPECT_EQ(FxReverseCreate(playing, 2.0f, 0), 0u);
    EXPECT_EQ(ErrorGetCode(), kErrorNotDecode);
    ChannelFree(playing);
}

TEST_F(DecodeTest, MissingAndNonAudioFilesGiveTheirErrors) {
    struct Case {
        const char* name;
        QByteArray content; // empty name part = do not create
        int error;
    };
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Each file name is paired with its content and the error expected when opening it.
    const Case cases[] = {
        {"missing.mp3", QByteArray(), kErrorFileOpen},
        {"text.mp3", QByteArray("This is a text file, not music.\n").repeated(20), kErrorFileFormat},
        {"empty.wav", QByteArray(""), kErrorFileFormat},
        {"picture.flac", png + QByteArray(200, '\0'), kErrorFileFormat},
        {"playlist.m3u8", QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/passwd\n"),
         kErrorFileFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QLatin1String(c.name));
        // Every case except the one expecting an open error is written to disk, the empty WAV as a
        // zero-byte file.
        if (c.error != kErrorFileOpen) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // Decoding and playing streams must refuse a file with the same error.
        for (uint32_t flags : {uint32_t(kStreamDecode), uint32_t(0)}) {
            EXPECT_EQ(StreamCreateFile(path, flags), 0u);
            EXPECT_EQ(ErrorGetCode(), c.error);
        }
    }
    // A folder path fails as an open error, not a format error.
    EXPECT_EQ(StreamCreateFile(home_.Path(), kStreamDecode), 0u); // a folder
    EXPECT_EQ(ErrorGetCode(), kErrorFileOpen);
}

// A worker whose owner cancels it gives up opening at once (interrupted I/O) and its thread can
// be joined; outside the cancel scope the same file opens.
TEST_F(DecodeTest, ACancelledWorkerGivesUpOpening) {
    const QString file = Path("tone.wav");
    WriteSine(file, 440, 2);
    std::atomic<bool> cancelled{true};
    std::thread worker([&] {
        // The flag is already true when the scope is entered, so the open is interrupted and
        // reported as kErrorFileFormat.
        const CancelScope scope(cancelled);
        EXPECT_EQ(StreamCreateFile(file, kStreamDecode | kStreamPrescan), 0u);
        EXPECT_EQ(ErrorGetCode(), kErrorFileFormat);
    });
    worker.join();
    // The scope belonged to the worker thread only; this thread has none, and the same file opens
    // here.
    EXPECT_EQ(CancelScope::Current(), nullptr);
    const ChannelHandle channel = StreamCreateFile(file, kStreamDecode | kStreamPrescan);
    EXPECT_NE(channel, 0u);
    StreamFree(channel);
}

TEST_F(DecodeTest, HostileTruncatedAndGarbageFilesNeverCrashOrHang) {
    QStringList files;
    // Every file under the test data's tags folder, searched recursively, joins the corpus.
    QDirIterator it(QStringLiteral(ZEVO_TEST_DATA "/tags"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Truncated copies of real files, and random bytes behind real headers.
    const QString source = Path("sine.wav");
    WriteSine(source, 1000, 1.0);
    QStringList made{source};
    if (HaveFfmpeg()) {
        for (const char* extension : {"mp3", "ogg", "flac", "m4a", "opus", "wv"}) {
            const QString file = Path(QStringLiteral("full.") + QLatin1String(extension));
            if (Ffmpeg(source, {}, file)) made << file;
        }
    }
    // A fixed seed of 1234 makes the garbage files the same on every run.
    QRandomGenerator random(1234);
    for (const QString& file : made) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QString extension = QFileInfo(file).suffix();
        // Keeps 2%, 30% and 77% of each file, named for example cut30.full.mp3.
        for (double keep : {0.02, 0.3, 0.77}) {
            const QString cut = Path(QStringLiteral("cut%1.").arg(int(keep * 100)) +
                                     QFileInfo(file).completeBaseName() + u'.' + extension);
            QFile out(cut);
            out.open(QIODevice::WriteOnly);
            out.write(bytes.left(int(bytes.size() * keep)));
            files << cut;
        }
        // Up to the first 64 bytes of a real file, followed by 20000 random bytes.
        QByteArray garbage = bytes.left(std::min<qsizetype>(bytes.size(), 64));
        for (int i = 0; i < 20000; ++i)
            garbage.append(char(random.bounded(256)));
        const QString noisy =
            Path(QStringLiteral("garbage.") + QFileInfo(file).completeBaseName() + u'.' + extension);
        QFile out(noisy);
        out.open(QIODevice::WriteOnly);
        out.write(garbage);
        files << noisy;
    }
    // More than 50 files are required, so a missing data folder cannot pass unnoticed.
    ASSERT_GT(files.size(), 50);

    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto start = std::chrono::steady_clock::now();
        const ChannelHandle channel = StreamCreateFile(file, kStreamDecode | kStreamPrescan);
        if (channel == 0) {
            // A refusal is acceptable only as a format or open error.
            EXPECT_TRUE(ErrorGetCode() == kErrorFileFormat || ErrorGetCode() == kErrorFileOpen)
                << ErrorGetCode();
            continue;
        }
        const std::vector<float> data = ReadAll(channel, 30'000'000);
        for (float v : data)
            ASSERT_TRUE(std::isfinite(v));
        // Seeks into damaged files fail cleanly or land somewhere.
        const int64_t length = ChannelGetLength(channel);
        // Seeks to the middle rounded down to a whole frame, for example a length of 80004 gives
        // 40000; either result of the seek is accepted.
        if (length > 16) ChannelSetPosition(channel, length / 2 / 8 * 8);
        ReadAll(channel, 1'000'000);
        ChannelFree(channel);
        // Opening, reading and seeking each file must finish within 20 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}
