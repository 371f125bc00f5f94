// The cross-fader heard in the output: two tone tracks (A at 400 Hz, B at 1000 Hz) play from
// the queue through the WAV output, paced like a sound card, and the envelope of each tone is
// read back. Also how soon a pause and a volume change are heard.

#include "EngineTestSupport.h"
#include "Wav.h"

#include "core/Registry_zv.h"
#include "engine/CrossFader_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/Engine_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/Player_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

namespace audio = zv::audio;

constexpr double kWindow = 0.02;
constexpr double kFull = 0.5; // the fixtures' amplitude

class CrossFaderTest : public ::testing::Test, protected EngineFixture {
protected:
    CrossFaderTest() {
        SetSettingsSaving(false);
        audio::SetConfig(audio::kConfigGVolStream, 100); // the layer keeps it for the process
    }
    ~CrossFaderTest() override {
        SetSettingsSaving(true);
        audio::SetConfig(audio::kConfigGVolStream, 100);
    }

    TzvCrossFader& Fader() { return TzvCrossFader::Instance(); }

    /// Queues A (400 Hz) and B (1000 Hz) tracks made of the segments, plays until B has played
    /// for tail seconds after it started, and returns the output.
    WavData PlayPair(const std::vector<ToneSegment>& a, const std::vector<ToneSegment>& b, double tail,
                     const std::function<void()>& during = {}) {
        const QString pathA = File(QStringLiteral("A.wav")), pathB = File(QStringLiteral("B.wav"));
        WriteToneWav(pathA, a);
        WriteToneWav(pathB, b);
        return PlayFiles(pathA, pathB, tail, during);
    }

    /// Queues the two files, plays until the second has played for tail seconds after it
    /// started, and returns the output.
    WavData PlayFiles(const QString& pathA, const QString& pathB, double tail,
                      const std::function<void()>& during = {}) {
        TzvTrackList& queue = LoadedList(QStringLiteral("Queue"));
        // The library saves the Queue soon after it changes: what an earlier run of this
        // fixture left there comes back with the stored lists.
        queue.Clear();
        queue.AddNew()->SetFileName(pathA);
        queue.AddNew()->SetFileName(pathB);
        MessageRecorder recorder;
        TzvPlayer::Instance().Play();
        EXPECT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELSTARTED) >= 1; }, 5000));
        if (during) during();
        EXPECT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELSTARTED) >= 2; }, 60000));
        WaitFor([] { return false; }, int(tail * 1000));
        return FinishAndReadOutput();
    }

    /// The first window start from which the tone's amplitude is above (or, falling, below)
    /// share of full; -1 when never.
    static double FirstTime(const WavData& wav, double frequency, double share, bool rising,
                            double from = 0) {
        for (double t = from; t + kWindow < wav.Seconds(); t += kWindow / 2) {
            const double level = ToneAmplitude(wav, t, kWindow, frequency) / kFull;
            if (rising ? level > share : level < share) return t;
        }
        return -1;
    }
};

TEST_F(CrossFaderTest, FixedModeFadesOutFiveSecondsBeforeTheEndAndStartsTheNextTwoBefore) {
    Fader().SetSmartMode(false);
    const WavData out = PlayPair({{400, 12}}, {{1000, 12}}, 5.5);
    const double startA = FirstTime(out, 400, 0.005, true);
    ASSERT_GE(startA, 0);
    // A fades in over 5 s, holds, and starts falling at L - 5 = 7 s: below 90 % half a second on.
    EXPECT_NEAR(FirstTime(out, 400, 0.9, true, startA) - startA, 4.5, 0.4);
    EXPECT_NEAR(FirstTime(out, 400, 0.9, false, startA + 6) - startA, 7.5, 0.4);
    // B starts at L - 2 = 10 s and reaches full level 5 s later.
    const double startB = FirstTime(out, 1000, 0.01, true);
    EXPECT_NEAR(startB - startA, 10.0, 0.4);
    EXPECT_NEAR(FirstTime(out, 1000, 0.95, true, startB) - startB, 4.75, 0.4);
    // While B comes in, A is still audible: the tracks overlap.
    EXPECT_GT(ToneAmplitude(out, startA + 10.5, 0.2, 400), 0.05);
}

TEST_F(CrossFaderTest, SmartModeHandsOverAfterPeriodOfQuietInTheLastThirtySecondsOnly) {
    Fader().SetSmartMode(true); // Period 6: 300 ms of quiet
    Fader().SetFadeInTime(0);
    // Early silence at 2-4 s; the last 20 s of A are silence.
    const std::vector<ToneSegment> a = {{400, 2}, {0, 2}, {400, 16}, {0, 20}};
    const WavData out = PlayPair(a, {{1000, 3}}, 1.0, [] {
        WaitFor([] { return false; }, 5000); // through the early silence
        TzvPlayer::Instance().SetPosition(18);
    });
    const double startB = FirstTime(out, 1000, 0.1, true);
    ASSERT_GT(startB, 0);
    // The early silence never started B: A's tone came back after it.
    const double quietEnd = FirstTime(out, 400, 0.5, true, 3.0);
    EXPECT_LT(quietEnd, startB);
    // The last tone of A ends 2 s after the seek to 18 s; B follows 300 ms of quiet later.
    double silence = startB;
    while (silence > quietEnd && ToneAmplitude(out, silence - kWindow, kWindow, 400) < 0.5 * kFull)
        silence -= kWindow / 2;
    EXPECT_GT(startB - silence, 0.25);
    EXPECT_LT(startB - silence, 1.3);
}

// With the settings as they come (smart mode), a quiet track is not a quiet end: it plays to
// its end minus the overlap, even when it lies below the threshold all along.
TEST_F(CrossFaderTest, SmartModePlaysAQuietTrackToItsEndMinusTheOverlap) {
    struct Case {
        double dbfs;
        double seconds;
    };
    for (const Case& c : {Case{-18, 20}, Case{-30, 12}}) {
        SCOPED_TRACE(c.dbfs);
        const int overlap = Fader().OverlapTime(); // the settings as they come
        const QString quiet = File(QStringLiteral("quiet.wav")), loud = File(QStringLiteral("loud.wav"));
        zvtest::WriteSine(quiet, 400, c.seconds, 44100, 2, std::pow(10.0, c.dbfs / 20));
        WriteToneWav(loud, {{1000, 3}});
        const WavData out = PlayFiles(quiet, loud, 0.5);
        const double startA = FirstTime(out, 400, 0.001, true);
        const double startB = FirstTime(out, 1000, 0.02, true);
        ASSERT_GE(startA, 0);
        EXPECT_NEAR(startB - startA, c.seconds - overlap, 0.4);
    }
}

TEST_F(CrossFaderTest, OffTracksFollowEachOtherAndEveryStartFadesInOver150Ms) {
    Fader().SetActive(false);
    const WavData out = PlayPair({{400, 2}}, {{1000, 2}}, 2.3);
    struct Track {
        const char* name;
        double frequency;
    };
    for (const Track& track : {Track{"A", 400}, Track{"B", 1000}}) {
        SCOPED_TRACE(track.name);
        const double start = FirstTime(out, track.frequency, 0.01, true);
        ASSERT_GE(start, 0);
        const double full = FirstTime(out, track.frequency, 0.95, true, start) - start;
        EXPECT_GT(full, 0.08);
        EXPECT_LT(full, 0.2);
    }
    // Never both at once.
    for (double t = 0; t + kWindow < out.Seconds(); t += kWindow)
        ASSERT_FALSE(ToneAmplitude(out, t, kWindow, 400) > 0.01 &&
                     ToneAmplitude(out, t, kWindow, 1000) > 0.01)
            << "at " << t;
}

/// How soon a pause and a volume change are heard: the output is compared with the moment of
/// the call (the WAV output keeps real time from the track's start).
TEST_F(CrossFaderTest, PauseAndVolumeAreHeardWithinATenthOfASecond) {
    const QString path = File(QStringLiteral("A.wav"));
    WriteToneWav(path, {{400, 6}});
    TzvEngine& engine = TzvEngine::Instance();
    MessageRecorder recorder;
    QElapsedTimer clock;
    clock.start();
    TzvPlayer::Instance().PlayFile(path);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELSTARTED) >= 1; }, 5000));
    const qint64 started = clock.elapsed();
    WaitFor([] { return false; }, 1500);
    const double volumeAt = (clock.elapsed() - started) / 1000.0;
    engine.SetVolume(25);
    WaitFor([] { return false; }, 1000);
    const double pauseAt = (clock.elapsed() - started) / 1000.0;
    TzvPlayer::Instance().Pause();
    WaitFor([] { return false; }, 500);
    const WavData out = FinishAndReadOutput();

    const double start = FirstTime(out, 400, 0.5, true);
    ASSERT_GE(start, 0);
    const double quieter = FirstTime(out, 400, 0.8, false, start + 0.5) - start;
    EXPECT_GT(quieter, volumeAt - 0.1);
    EXPECT_LT(quieter, volumeAt + 0.2);
    const double paused = FirstTime(out, 400, 0.2, false, start + volumeAt + 0.5) - start;
    EXPECT_GT(paused, pauseAt - 0.1);
    EXPECT_LT(paused, pauseAt + 0.2); // the pause's own 150 ms fade is part of this
}

} // namespace
