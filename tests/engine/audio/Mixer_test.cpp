// The mixer with the WAV file output (unpaced unless a test needs real time) and the null
// output: frequency, volume slides, pan, global volume, two channels, syncs, seeking and pausing.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

using namespace zv::audio;
using namespace zvtest;

namespace {

// Fixture for tests that render a file through the mixer and inspect the WAV it wrote.
class MixerTest : public AudioTest {
protected:
    /// Plays file on the unpaced WAV output after prepare(channel), waits for its end, frees
    /// the output and returns what it wrote.
    Wav PlayToWav(const QString& file, const std::function<void(ChannelHandle)>& prepare = {}) {
        const QString out = Path("mix.wav");
        InitWav(out);
        const ChannelHandle channel = StreamCreateFile(file, kSampleFloat);
        EXPECT_NE(channel, 0u);
        // prepare runs before ChannelPlay, so attributes and slides set there apply from the first
        // mixed block.
        if (prepare) prepare(channel);
        EXPECT_TRUE(ChannelPlay(channel, true));
        EXPECT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }));
        // Free closes the output before the file is read back.
        EXPECT_TRUE(Free());
        return ReadWav(out);
    }
};

} // namespace

TEST_F(MixerTest, PlaysASineAtItsFrequencyAndAtOneAndAHalf) {
    const QString file = Path("sine.wav");
    WriteSine(file, 1000, 1.0, 44100, 2, 0.5);
    Wav wav = PlayToWav(file);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_NEAR(double(wav.Frames()) / 44100, 1.0, 0.011); // up to one block of silence at the end
    EXPECT_NEAR(MeasureFrequency(wav, 4410, 40000), 1000, 1);
    // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354; frames 4410 to 40000 skip the
    // start and end of the 44100-frame tone.
    EXPECT_NEAR(Rms(wav, 4410, 40000), 0.5 / std::sqrt(2.0), 0.005);

    // 66150 is 1.5 × 44100, so the same samples play in 1/1.5 of the time, about 29400 frames, at
    // 1500 Hz; the measured range below ends at 26000 to stay inside them.
    wav = PlayToWav(file, [](ChannelHandle c) { ASSERT_TRUE(ChannelSetAttributes(c, 66150, -1, -101)); });
    EXPECT_NEAR(double(wav.Frames()) / 44100, 1.0 / 1.5, 0.015);
    EXPECT_NEAR(MeasureFrequency(wav, 4410, 26000), 1500, 2);
}

TEST_F(MixerTest, StreamAtAnotherRateIsConvertedToTheOutputRate) {
    const QString file = Path("sine48.wav");
    // The 48000 Hz file must come out at the output's 44100 Hz, with its length, pitch and level
    // kept.
    WriteSine(file, 1000, 1.0, 48000, 2, 0.5);
    const Wav wav = PlayToWav(file);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_NEAR(double(wav.Frames()) / 44100, 1.0, 0.015);
    EXPECT_NEAR(MeasureFrequency(wav, 4410, 40000), 1000, 1);
    EXPECT_NEAR(Rms(wav, 4410, 40000), 0.5 / std::sqrt(2.0), 0.005);
}

TEST_F(MixerTest, VolumeSlideHasTheExpectedEnvelope) {
    const QString file = Path("sine.wav");
    const double amplitude = 0.8;
    WriteSine(file, 1000, 2.0, 44100, 2, amplitude);
    const Wav wav = PlayToWav(file, [](ChannelHandle c) {
        // Volume starts at 0 and slides to 100 over 1000 ms, with frequency and pan left as they
        // are.
        ASSERT_TRUE(ChannelSetAttributes(c, -1, 0, -101));
        ASSERT_TRUE(ChannelSlideAttributes(c, -1, 100, -101, 1000));
    });
    const double full = amplitude / std::sqrt(2.0);
    // Linear in amplitude over the first second, then full.
    for (int window = 0; window < 38; ++window) {
        // 38 windows of 2205 frames cover 0 to 1.9 s. The expected RMS is the full RMS times the
        // window's middle time, capped at 1 s. Window 9 runs from frame 19845 to 22050, its middle
        // is 0.475 s, and the expected value is 0.566 × 0.475, about 0.269.
        const size_t from = size_t(window) * 2205, to = from + 2205; // 50 ms windows
        const double middle = (double(from + to) / 2) / 44100;
        const double expected = full * std::min(middle, 1.0);
        EXPECT_NEAR(Rms(wav, from, to), expected, 0.02) << "window " << window;
    }
}

TEST_F(MixerTest, PanAndGlobalVolume) {
    const QString file = Path("sine.wav");
    WriteSine(file, 1000, 0.5, 44100, 2, 0.8);
    // The global stream volume is set before PlayToWav opens the output, and it must apply to the
    // channel mixed there.
    ASSERT_TRUE(SetConfig(kConfigGVolStream, 50));
    EXPECT_EQ(GetConfig(kConfigGVolStream), 50u);
    const Wav wav =
        PlayToWav(file, [](ChannelHandle c) { ASSERT_TRUE(ChannelSetAttributes(c, -1, 100, -100)); });
    EXPECT_NEAR(Rms(wav, 2000, 20000, 0), 0.5 * 0.8 / std::sqrt(2.0), 0.005);
    EXPECT_LT(Rms(wav, 2000, 20000, 1), 0.001);
    // 101 is out of range for the global volume and is refused.
    EXPECT_FALSE(SetConfig(kConfigGVolStream, 101));
    EXPECT_EQ(ErrorGetCode(), kErrorIllegalParam);
}

TEST_F(MixerTest, TwoChannelsMix) {
    WriteSine(Path("a.wav"), 1000, 1.0, 44100, 2, 0.3);
    WriteSine(Path("b.wav"), 3000, 1.0, 44100, 2, 0.3);
    // Paced like a sound card, so both channels start within one block of each other (an
    // unpaced mixer could run through the first file before the second starts).
    InitWav(Path("mix.wav"), /*paced=*/true);
    const ChannelHandle a = StreamCreateFile(Path("a.wav"), 0);
    const ChannelHandle b = StreamCreateFile(Path("b.wav"), 0);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(ChannelPreBuf(a, 500));
    ASSERT_TRUE(ChannelPreBuf(b, 500));
    ASSERT_TRUE(ChannelPlay(a, true));
    ASSERT_TRUE(ChannelPlay(b, true));
    ASSERT_TRUE(
        Wait([&] { return ChannelIsActive(a) == kActiveStopped && ChannelIsActive(b) == kActiveStopped; }));
    ASSERT_TRUE(Free());
    const Wav wav = ReadWav(Path("mix.wav"));
    // A 16000-frame window in the middle of the output, where both tones overlap; each keeps its
    // 0.3 amplitude, so the mix is a plain sum without scaling.
    const size_t from = wav.Frames() / 2 - 8000, to = wav.Frames() / 2 + 8000;
    EXPECT_NEAR(ToneAmplitude(wav, 1000, from, to), 0.3, 0.02);
    EXPECT_NEAR(ToneAmplitude(wav, 3000, from, to), 0.3, 0.02);
}

namespace {
// Sync callbacks can run on the mixer thread, so the record is guarded by a mutex. It is global
// because the callback is a plain function, and each test that uses it clears it first.
struct SyncRecord {
    std::mutex mutex;
    std::vector<std::pair<uintptr_t, int64_t>> fired; // user value, channel position at firing
};
SyncRecord gSyncs;

// Stores the user value together with the channel position read at the moment the callback runs.
void RecordSync(SyncHandle, ChannelHandle channel, uintptr_t, uintptr_t user) {
    const int64_t position = ChannelGetPosition(channel);
    std::lock_guard lock(gSyncs.mutex);
    gSyncs.fired.emplace_back(user, position);
}
} // namespace

TEST_F(MixerTest, PositionSyncsFireWithinOneBlockAndEndSyncOnce) {
    {
        std::lock_guard lock(gSyncs.mutex);
        gSyncs.fired.clear();
    }
    const QString file = Path("sine.wav");
    WriteSine(file, 1000, 1.0, 44100, 2, 0.5);
    InitWav(Path("mix.wav"));
    const ChannelHandle channel = StreamCreateFile(file, 0);
    ASSERT_NE(channel, 0u);
    const int64_t at = ChannelSeconds2Bytes(channel, 0.5);
    const int64_t block = 441 * 8; // 10 ms at the output rate
    // Sync 1 fires at mix time, 2 is the same position without kSyncMixTime, 3 fires at the end,
    // and 4 is removed before play, so only three may ever fire.
    ASSERT_NE(ChannelSetSync(channel, kSyncPos | kSyncMixTime, at, &RecordSync, 1), 0u);
    ASSERT_NE(ChannelSetSync(channel, kSyncPos, at, &RecordSync, 2), 0u);
    ASSERT_NE(ChannelSetSync(channel, kSyncEnd, 0, &RecordSync, 3), 0u);
    const SyncHandle removed = ChannelSetSync(channel, kSyncPos, at, &RecordSync, 4);
    ASSERT_TRUE(ChannelRemoveSync(channel, removed));
    // A removed sync's handle is no longer valid, so a second removal fails.
    EXPECT_FALSE(ChannelRemoveSync(channel, removed));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    EXPECT_EQ(ChannelSetSync(channel, 3, 0, &RecordSync, 5), 0u);
    EXPECT_EQ(ErrorGetCode(), kErrorIllegalType);

    ASSERT_TRUE(ChannelPlay(channel, true));
    ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }));
    ASSERT_TRUE(Wait([&] {
        std::lock_guard lock(gSyncs.mutex);
        return gSyncs.fired.size() >= 3;
    }));
    // Extra time after three firings, so that a repeated end sync or the removed sync would show
    // up in the count below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(gSyncs.mutex);
    ASSERT_EQ(gSyncs.fired.size(), 3u);
    int ends = 0;
    for (const auto& [user, position] : gSyncs.fired) {
        if (user == 1) { // on the mixer thread: the position at the moment of mixing
            EXPECT_GE(position, at);
            EXPECT_LE(position, at + block);
        }
        if (user == 2) {
            // Without kSyncMixTime the position is read later than the mixing, so only a lower
            // bound holds.
            EXPECT_GE(position, at);
        }
        if (user == 3) ++ends;
        EXPECT_NE(user, 4u);
    }
    EXPECT_EQ(ends, 1);
}

TEST_F(MixerTest, SyncAtAPositionAlreadyPassedFiresWithTheNextBlock) {
    {
        std::lock_guard lock(gSyncs.mutex);
        gSyncs.fired.clear();
    }
    WriteSine(Path("sine.wav"), 1000, 3.0);
    InitNull();
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
    ASSERT_TRUE(ChannelPlay(channel, true));
    // Seeking to 1.0 s while playing leaves both syncs set below already behind the position.
    ASSERT_TRUE(ChannelSetPosition(channel, ChannelSeconds2Bytes(channel, 1.0)));
    // Before the start (as a fade point of a very short track would be) and behind the position.
    ASSERT_NE(ChannelSetSync(channel, kSyncPos, ChannelSeconds2Bytes(channel, -2.0), &RecordSync, 7), 0u);
    ASSERT_NE(ChannelSetSync(channel, kSyncPos, ChannelSeconds2Bytes(channel, 0.5), &RecordSync, 8), 0u);
    // Both syncs are expected with the next mixed block; the position check after it shows they
    // did not wait for some later point.
    ASSERT_TRUE(Wait(
        [&] {
            std::lock_guard lock(gSyncs.mutex);
            return gSyncs.fired.size() >= 2;
        },
        2000));
    const int64_t afterFiring = ChannelGetPosition(channel);
    EXPECT_LT(afterFiring, ChannelSeconds2Bytes(channel, 1.8)); // not at some later point

    // A seek back re-arms the sync at 0.5 s; it fires again when mixing passes it.
    ASSERT_TRUE(ChannelSetPosition(channel, ChannelSeconds2Bytes(channel, 0.3)));
    ASSERT_TRUE(Wait(
        [&] {
            std::lock_guard lock(gSyncs.mutex);
            return gSyncs.fired.size() >= 3;
        },
        3000));
    std::lock_guard lock(gSyncs.mutex);
    // The last firing is sync 8, at or past 0.5 s, after the seek back to 0.3 s.
    EXPECT_EQ(gSyncs.fired.back().first, 8u);
    EXPECT_GE(gSyncs.fired.back().second, ChannelSeconds2Bytes(channel, 0.5));
}

TEST_F(MixerTest, PauseResumeStopAndSeekWhilePlaying) {
    WriteSine(Path("sine.wav"), 1000, 4.0);
    InitNull();
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(ChannelIsActive(channel), kActiveStopped);
    // Pausing a stopped channel fails with kErrorNotPlaying; pausing one already paused fails with
    // kErrorAlready.
    EXPECT_FALSE(ChannelPause(channel));
    EXPECT_EQ(ErrorGetCode(), kErrorNotPlaying);
    ASSERT_TRUE(ChannelPlay(channel, true));
    EXPECT_EQ(ChannelIsActive(channel), kActivePlaying);
    ASSERT_TRUE(Wait([&] { return ChannelGetPosition(channel) > 0; }));
    ASSERT_TRUE(ChannelPause(channel));
    EXPECT_EQ(ChannelIsActive(channel), kActivePaused);
    EXPECT_FALSE(ChannelPause(channel));
    EXPECT_EQ(ErrorGetCode(), kErrorAlready);
    // The first sleep lets a block in progress settle; after it the position must stay fixed for
    // 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int64_t paused = ChannelGetPosition(channel);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ChannelGetPosition(channel), paused);
    // false resumes from the paused position instead of restarting.
    ASSERT_TRUE(ChannelPlay(channel, false));
    ASSERT_TRUE(Wait([&] { return ChannelGetPosition(channel) > paused; }));

    const int64_t target = ChannelSeconds2Bytes(channel, 3.5);
    // Seeking to 3.5 s of the 4 s file leaves 0.5 s to play; at the end the position equals the
    // length.
    ASSERT_TRUE(ChannelSetPosition(channel, target));
    EXPECT_GE(ChannelGetPosition(channel), target);
    EXPECT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }, 3000)); // 0.5 s left
    EXPECT_EQ(ChannelGetPosition(channel), ChannelGetLength(channel));

    ASSERT_TRUE(ChannelPlay(channel, true));
    ASSERT_TRUE(ChannelStop(channel));
    EXPECT_EQ(ChannelIsActive(channel), kActiveStopped);
    // After ChannelFree the handle is unknown: ChannelIsActive still answers stopped, but sets
    // kErrorHandle.
    EXPECT_TRUE(ChannelFree(channel));
    EXPECT_EQ(ChannelIsActive(channel), kActiveStopped);
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
}

TEST_F(MixerTest, AttributesAreCheckedReadBackAndSlide) {
    WriteSine(Path("sine.wav"), 1000, 4.0);
    InitNull();
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
    struct Bad {
        int freq, volume, pan;
    };
    // Rejected sets: frequency 50 and 1000001, volume 101 and -2, pan 101; the -1 and -101 in the
    // other places leave those attributes untouched.
    for (const Bad& bad : {Bad{50, -1, -101}, Bad{-1, 101, -101}, Bad{-1, -2, -101}, Bad{-1, -1, 101},
                           Bad{1000001, -1, -101}}) {
        EXPECT_FALSE(ChannelSetAttributes(channel, bad.freq, bad.volume, bad.pan));
        EXPECT_EQ(ErrorGetCode(), kErrorIllegalParam);
    }
    ASSERT_TRUE(ChannelSetAttributes(channel, 22050, 40, -30));
    uint32_t freq = 0, volume = 0;
    int pan = 0;
    ASSERT_TRUE(ChannelGetAttributes(channel, &freq, &volume, &pan));
    EXPECT_EQ(freq, 22050u);
    EXPECT_EQ(volume, 40u);
    EXPECT_EQ(pan, -30);
    ASSERT_TRUE(ChannelSetAttributes(channel, 0, -1, -101)); // back to the stream's own rate
    // nullptr skips the attributes that are not wanted.
    ASSERT_TRUE(ChannelGetAttributes(channel, &freq, nullptr, nullptr));
    EXPECT_EQ(freq, 44100u);

    ASSERT_TRUE(ChannelPlay(channel, true));
    // The mixer runs a playback buffer ahead of the clock, so a slide is seen a little early.
    ASSERT_TRUE(ChannelSlideAttributes(channel, -1, 100, 0, 1500));
    EXPECT_TRUE(Wait([&] { return ChannelIsSliding(channel); }, 1000));
    ASSERT_TRUE(ChannelGetAttributes(channel, nullptr, &volume, nullptr));
    EXPECT_GE(volume, 40u);
    EXPECT_LT(volume, 100u);
    EXPECT_TRUE(Wait([&] { return !ChannelIsSliding(channel); }, 3000));
    ASSERT_TRUE(ChannelGetAttributes(channel, nullptr, &volume, &pan));
    // At the end the slide reaches its targets exactly.
    EXPECT_EQ(volume, 100u);
    EXPECT_EQ(pan, 0);
}
