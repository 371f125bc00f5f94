// The engine end to end through the WAV output, paced like a sound card: messages, the state
// word and what reaches the output for play, pause, stop, seek, mute, speed and reverse; loads
// that overlap, hang or fail; device fallback; settings.

#include "EngineTestSupport.h"

#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/Channels_zv.h"
#include "engine/Engine_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/Track_zv.h"

#include <QFile>
#include <QSettings>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>

namespace {

// Three one-second tones: which of them reaches the output shows where playback went.
const std::vector<ToneSegment> kSteps = {{400, 1.0}, {800, 1.0}, {1600, 1.0}};

// Engine() reaches the singleton, which is created on the first call; after TzvSingletons::FreeAll
// a later call makes a new one, and the settings test uses this to read its stored values back.
class EngineTest : public ::testing::Test, protected EngineFixture {
protected:
    TzvEngine& Engine() { return TzvEngine::Instance(); }

    // The tone file is written once per test folder and reused by later calls.
    QString Steps() {
        const QString path = File(QStringLiteral("steps.wav"));
        if (!QFile::exists(path)) WriteToneWav(path, kSteps);
        return path;
    }

    /// Loads path and waits until it plays.
    void Start(const QString& path) {
        // The record from TrackOf is a temporary that is destroyed at the end of this statement,
        // while the load goes on in the background.
        Engine().LoadTrack(*TrackOf(path));
        // ASSERT_TRUE here returns only from Start; the calling test goes on after a failure.
        ASSERT_TRUE(WaitFor([&] { return Engine().HasState(kReadyPlaying); }, 5000));
    }

    /// Processes events for ms.
    static void Run(int ms) {
        // The predicate is never true, so WaitFor always runs the full time and its result is
        // ignored.
        WaitFor([] { return false; }, ms);
    }

    // Counts only ends recorded since the recorder was made, so the recorder must exist before the
    // channel ends.
    bool WaitForEnd(MessageRecorder& recorder, int ms = 8000) {
        return WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) > 0; }, ms);
    }
};

TEST_F(EngineTest, PlaysAnMp3ToTheEndWithTheMessagesInOrder) {
    const QString mp3 = File(QStringLiteral("tone.mp3"));
    if (!MakeMp3(mp3, 2.2, 440, QStringLiteral("Test Artist"), QStringLiteral("Tone Title")))
        GTEST_SKIP() << "the ffmpeg program is needed to make the MP3";
    // Creating the engine and letting it settle before the recorder exists keeps the engine's
    // start-up messages out of the recorded sequence.
    Engine();
    Run(100);
    MessageRecorder recorder;
    Engine().LoadTrack(*TrackOf(mp3));
    // LoadTrack returns before the channel exists: the loading bit is already set when it comes
    // back.
    EXPECT_TRUE(Engine().HasState(esLoading));
    ASSERT_TRUE(WaitForEnd(recorder));

    // Each search starts at the index of the message that must come before it, so a missing or
    // out-of-order message gives -1 or an index that fails the comparisons below.
    const int created = recorder.IndexOf(ZM_CHANNELCREATED);
    const int started = recorder.IndexOf(ZM_CHANNELSTARTED, created);
    const int changed = recorder.IndexOf(ZM_PLAYINGTRACKCHANGED);
    const int state = recorder.IndexOf(ZM_ENGINESTATECHANGED, changed);
    ASSERT_GE(created, 0);
    EXPECT_GT(started, created);
    EXPECT_GT(changed, started);
    EXPECT_GT(state, changed);
    const auto entries = recorder.Entries();
    // The state message carries the new state bits in wParam.
    EXPECT_TRUE(entries[size_t(state)].wParam & esPlaying);
    // Position ticks between the start and the end, counting up the seconds.
    const int ended = recorder.IndexOf(ZM_CHANNELENDED, state);
    // Only ticks between the playing state and the end are gathered; wParam holds the second
    // reached, so for a 2.2 s track the list must rise and reach at least 1.
    std::vector<WPARAM> ticks;
    for (int i = state; i < ended; ++i)
        if (entries[size_t(i)].msg == ZM_POSITIONTICK) ticks.push_back(entries[size_t(i)].wParam);
    ASSERT_GE(ticks.size(), 1u);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    EXPECT_GE(ticks.back(), 1u);
    // The channel announced is the one that ended.
    EXPECT_EQ(entries[size_t(created)].wParam, entries[size_t(ended)].wParam);
    EXPECT_EQ(TzvPlayingTrack::Instance().FileName(), mp3);
    // The 2.2 s file reports 2 whole seconds.
    EXPECT_EQ(TzvPlayingTrack::Instance().LengthSeconds(), 2);
    EXPECT_EQ(TzvPlayingTrack::Instance().SampleRate(), 44100);
    // The tags were read before the change was announced.
    EXPECT_EQ(TzvPlayingTrack::Instance().Artist(), QStringLiteral("Test Artist"));
    EXPECT_EQ(TzvPlayingTrack::Instance().Title(), QStringLiteral("Tone Title"));
    EXPECT_FALSE(TzvPlayingTrack::Instance().TrackCopy()->State().Contains(tsTagNotRead));

    const WavData out = FinishAndReadOutput();
    // The 0.5 to 1.0 s span lies inside the tone, away from its start.
    EXPECT_NEAR(Frequency(out, 0.5, 1.0), 440, 10);
    EXPECT_GT(out.Seconds(), 2.1);
    EXPECT_LT(out.Seconds(), 3.0); // the track and at most the output's buffer of silence
}

TEST_F(EngineTest, PauseHoldsThePositionAndResumeContinues) {
    Start(Steps());
    Run(500);
    Engine().PauseToggle();
    // A paused channel keeps the playing bit: both bits are set together.
    EXPECT_TRUE(Engine().HasState(esPaused | esPlaying));
    const int position = Engine().Position();
    Run(800);
    EXPECT_EQ(Engine().Position(), position);
    MessageRecorder recorder;
    Engine().PauseToggle();
    EXPECT_FALSE(Engine().HasState(esPaused));
    EXPECT_TRUE(Engine().HasState(esPlaying));
    ASSERT_TRUE(WaitForEnd(recorder));

    const WavData out = FinishAndReadOutput();
    // All three tones still come through, in order, after the resume.
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out)), (std::vector<int>{400, 800, 1600}));
    // The pause is a gap of silence in the first tone.
    bool gap = false;
    // The pause starts near 0.5 s and lasts 0.8 s, so some 0.1 s window, stepped every 50 ms
    // across 0.3 to 1.5 s, falls wholly inside it.
    for (double t = 0.3; t < 1.5; t += 0.05)
        gap |= Rms(out, t, 0.1) < 0.005;
    EXPECT_TRUE(gap);
}

TEST_F(EngineTest, StopEndsTheSoundAndKeepsTheChannel) {
    MessageRecorder recorder;
    Start(Steps());
    Run(700);
    Engine().Stop();
    // After Stop the channel stays loaded at position 0, the state that a later Play starts from.
    EXPECT_FALSE(Engine().HasState(esPlaying));
    EXPECT_FALSE(Engine().HasState(esPaused));
    EXPECT_TRUE(Engine().HasState(kReadyWithChannel));
    EXPECT_EQ(Engine().Position(), 0);
    Run(1500);
    EXPECT_EQ(recorder.Count(ZM_CHANNELENDED), 0); // stopped, not ended

    const WavData out = FinishAndReadOutput();
    const auto tones = DistinctTones(ToneSequence(out));
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(tones.front(), 400, 25);
    // Stopped at 0.7 s, playback never reached the third second, so its 1600 Hz tone is absent and
    // the output stays under 2 s.
    EXPECT_FALSE(HasTone(tones, 1600));
    EXPECT_LT(out.Seconds(), 2.0);
}

TEST_F(EngineTest, StopWhilePausedClearsTheBitsAndLeavesTheChannelPaused) {
    Start(Steps());
    Engine().PauseToggle();
    Engine().Stop();
    // A stop while paused leaves exactly the ready and channel bits, yet the audio layer still
    // reports the channel as paused: the two disagree until Play.
    EXPECT_EQ(Engine().State(), kReadyWithChannel);
    EXPECT_EQ(zv::audio::ChannelIsActive(Engine().Channels().Current()->Channel()), zv::audio::kActivePaused);
    Engine().Play(); // not paused any more as far as the engine knows: starts from the beginning
    EXPECT_TRUE(Engine().HasState(kReadyPlaying));
    EXPECT_LE(Engine().Position(), 1);
}

TEST_F(EngineTest, SeekJumpsToTheSecondGiven) {
    MessageRecorder recorder;
    Start(Steps());
    // Seek takes whole seconds: 2 is the start of the 1600 Hz tone.
    Engine().Seek(2);
    EXPECT_TRUE(WaitFor([&] { return Engine().Position() >= 2; }, 1000));
    ASSERT_TRUE(WaitForEnd(recorder));

    const WavData out = FinishAndReadOutput();
    const auto tones = DistinctTones(ToneSequence(out));
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(tones.back(), 1600, 25);
    // The jump from the first tone straight into the third skips 800 Hz entirely, and only about 1
    // s of sound remains after it.
    EXPECT_FALSE(HasTone(tones, 800));
    EXPECT_LT(out.Seconds(), 2.2);
}

TEST_F(EngineTest, MuteSilencesTheOutputWhileTimeRuns) {
    // Without a playing channel only the bit changes.
    Engine().ToggleMute();
    EXPECT_TRUE(Engine().HasState(esMuted));
    Engine().ToggleMute();
    EXPECT_FALSE(Engine().HasState(esMuted));

    MessageRecorder recorder;
    Start(Steps());
    Run(300);
    Engine().ToggleMute();
    EXPECT_TRUE(Engine().HasState(esMuted | esPlaying));
    Run(1200);
    Engine().ToggleMute();
    EXPECT_FALSE(Engine().HasState(esMuted));
    ASSERT_TRUE(WaitForEnd(recorder));

    const WavData out = FinishAndReadOutput();
    int quiet = 0;
    // About 30 windows of 0.1 s cover the three seconds; the 1.2 s mute fills 12 of them, and
    // requiring 8 leaves room for windows that straddle its edges.
    for (double t = 0; t + 0.1 <= 3.0; t += 0.1)
        quiet += Rms(out, t, 0.1) < 0.005;
    EXPECT_GE(quiet, 8); // about 1.2 s of silence
    EXPECT_NEAR(DistinctTones(ToneSequence(out)).back(), 1600, 25);
    EXPECT_GT(out.Seconds(), 2.9); // the muted part still took its time
}

TEST_F(EngineTest, SpeedChangesRateAndPitch) {
    // Set before Start, so the first tone already plays at double rate.
    Engine().SetSpeed(200);
    MessageRecorder recorder;
    Start(Steps());
    ASSERT_TRUE(WaitForEnd(recorder));
    const WavData out = FinishAndReadOutput();
    // Each tone lasts only 0.5 s at double speed, so the sequence is read in finer 0.05 s windows.
    const auto tones = DistinctTones(ToneSequence(out, 0.05), 60);
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_NEAR(tones[0], 800, 20);
    EXPECT_NEAR(tones[1], 1600, 20);
    EXPECT_NEAR(tones[2], 3200, 30);
    // Three seconds of audio at double speed take about 1.5 s.
    EXPECT_LT(out.Seconds(), 2.2);
}

TEST_F(EngineTest, ReversePlaysTheFileBackwards) {
    // Set before the load, so playback begins at the end of the file.
    Engine().SetBackWards(true);
    MessageRecorder recorder;
    Start(Steps());
    ASSERT_TRUE(WaitForEnd(recorder));
    const WavData out = FinishAndReadOutput();
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out)), (std::vector<int>{1600, 800, 400}));
}

TEST_F(EngineTest, SwitchingReverseWhilePlayingTurnsAtTheSameSecond) {
    MessageRecorder recorder;
    Start(Steps());
    // Position 2 (rounded) is reached in the second tone.
    ASSERT_TRUE(WaitFor([&] { return Engine().Position() >= 2; }, 3000));
    Engine().SetBackWards(true);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELCREATED) == 1; }, 3000));
    ASSERT_TRUE(WaitForEnd(recorder));
    // The forward and backward runs of 800 Hz touch and merge into one distinct tone, so the turn
    // shows as 400, 800, 400.
    const WavData out = FinishAndReadOutput();
    // Forwards into the second tone, then back from second 2 through both tones to the start.
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out)), (std::vector<int>{400, 800, 400}));
}

TEST_F(EngineTest, OfTwoQuickLoadsOnlyTheSecondPlays) {
    const QString first = File(QStringLiteral("first.wav"));
    const QString second = File(QStringLiteral("second.wav"));
    WriteToneWav(first, {{400, 1.0}});
    WriteToneWav(second, {{1600, 1.0}});
    MessageRecorder recorder;
    Engine().LoadTrack(*TrackOf(first));
    // The second load is issued before the first finishes, while esLoading is still set.
    Engine().LoadTrack(*TrackOf(second));
    EXPECT_TRUE(Engine().HasState(esLoading));
    // Both background loads have finished here; the first one's result was dropped, since only one
    // channel is announced below.
    ASSERT_TRUE(WaitFor([&] { return Engine().RunningLoads() == 0; }, 5000));
    EXPECT_FALSE(Engine().HasState(esLoading));
    ASSERT_TRUE(WaitForEnd(recorder));
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 1);
    EXPECT_EQ(TzvPlayingTrack::Instance().FileName(), second);
    const WavData out = FinishAndReadOutput();
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out)), (std::vector<int>{1600}));
}

// A stream engine whose opening blocks until the test lets it go, as a file on a dead network
// share would.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Set only by the test, under the mutex, to release the waiting CreateChannel.
    bool open = false;
    // Set by CreateChannel once it is waiting at the gate.
    bool entered = false;
};
// CreateChannel reaches the gate through this pointer because the factory lambdas registered below
// capture nothing; each test points it at its local Gate and clears it at the end.
Gate* gGate = nullptr;

class TzvBlockingEngine : public TzvStreamEngine {
public:
    using TzvStreamEngine::TzvStreamEngine;

protected:
    // Runs on the load's thread, not the test's thread, which keeps processing events while this
    // waits.
    void CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) override {
        {
            std::unique_lock lock(gGate->mutex);
            gGate->entered = true;
            // The predicate sends spurious wake-ups back to waiting; only setting open to true
            // releases it.
            gGate->cv.wait(lock, [] { return gGate->open; });
        }
        // The lock is released first, so the test can take the mutex while the real channel is
        // created.
        TzvStreamEngine::CreateChannel(track, purpose, reverse);
    }
};

TEST_F(EngineTest, AHangingLoadIsGivenUpAfterLoadTimeOut) {
    Gate gate;
    gGate = &gate;
    Engine();
    // Replaces the class used for file tracks; RegisterStreamEngines at the end puts the normal
    // classes back before the local gate goes out of scope.
    RegisterStreamEngineClass(TzvEngineKind::File, [](bool registered) -> TzvCustomStreamEngine* {
        return ZevoCreate<TzvBlockingEngine>(registered);
    });
    // One second: the check below expects at least 1000 ms to pass before the time-out status
    // appears.
    Engine().SetLoadTimeOut(1);
    MessageRecorder recorder;
    QElapsedTimer clock;
    clock.start();
    Engine().LoadTrack(*TrackOf(Steps()));
    ASSERT_TRUE(WaitFor(
        [&] { return TzvPlayingTrack::Instance().StatusText() == QLatin1String("Timeout while loading"); },
        4000));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_FALSE(Engine().HasState(esLoading));
    EXPECT_FALSE(Engine().HasState(esHasChannel));
    // The abandoned load is still counted, since its thread is still blocked at the gate.
    EXPECT_EQ(Engine().RunningLoads(), 1);
    // The late result is freed without being played.
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.cv.notify_all();
    // Once released, the load finishes, but its channel is neither announced nor made current.
    ASSERT_TRUE(WaitFor([&] { return Engine().RunningLoads() == 0; }, 3000));
    Run(200);
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 0);
    EXPECT_EQ(Engine().Channels().Current(), nullptr);
    RegisterStreamEngines();
    gGate = nullptr;
}

TEST_F(EngineTest, AChannelThatEndsWhileTheNextLoadsFreesBothChannels) {
    Gate gate;
    gGate = &gate;
    const QString shortTone = File(QStringLiteral("short.wav"));
    WriteToneWav(shortTone, {{400, 1.2}});
    MessageRecorder recorder;
    Start(shortTone);
    // Registered after the short tone is already playing, so only the second load blocks.
    RegisterStreamEngineClass(TzvEngineKind::File, [](bool registered) -> TzvCustomStreamEngine* {
        return ZevoCreate<TzvBlockingEngine>(registered);
    });
    Engine().LoadTrack(*TrackOf(Steps()));
    // The 1.2 s tone ends while the second load is blocked; 3 s is enough for it to end.
    ASSERT_TRUE(WaitForEnd(recorder, 3000));
    Run(50);
    // With the ended channel freed and nothing loaded yet, neither slot holds a channel while
    // loading is still under way.
    EXPECT_EQ(Engine().Channels().Current(), nullptr);
    EXPECT_EQ(Engine().Channels().Other(), nullptr);
    EXPECT_FALSE(Engine().HasState(esHasChannel));
    EXPECT_TRUE(Engine().HasState(esLoading));
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.cv.notify_all();
    // The new track starts from silence.
    ASSERT_TRUE(WaitFor(
        [&] { return Engine().HasState(kReadyPlaying) && recorder.Count(ZM_CHANNELCREATED) == 2; }, 3000));
    // The count of two includes the short tone's channel; no other channel is left to fade with,
    // since the new track starts after silence.
    EXPECT_EQ(Engine().Channels().Other(), nullptr);
    RegisterStreamEngines();
    gGate = nullptr;
}

TEST_F(EngineTest, AMissingFileLeavesTheEngineStoppedWithTheLibraryError) {
    MessageRecorder recorder;
    const QString missing = File(QStringLiteral("missing.mp3"));
    Engine().LoadTrack(*TrackOf(missing));
    ASSERT_TRUE(WaitFor([&] { return Engine().RunningLoads() == 0; }, 5000));
    Run(100);
    // A failed load ends in the plain ready state, with no channel bits.
    EXPECT_EQ(Engine().State(), esReady);
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 0);
    EXPECT_EQ(TzvPlayingTrack::Instance().StatusText(), QStringLiteral("Library error: Can't open the file"));
    const QStringList log = LogLines();
    // Log lines are matched by their ending, so whatever the log puts before the text does not
    // matter.
    auto has = [&](const QString& text) {
        return std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.endsWith(text); });
    };
    EXPECT_TRUE(has(QStringLiteral("Error! Loading stream failed for file: ") + missing));
    EXPECT_TRUE(has(QStringLiteral("       Reported error: Library error: Can't open the file")));
    // The failure is logged and shown in the status text, but opens no message box.
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // The first failure since the device was opened tried the plug-ins (there are none) and
    // retried once; a second failure does not try again.
    auto count = [&](const QString& text) {
        // Rereads the log on each call, so it sees lines written by loads made after the lambda
        // was defined.
        const QStringList lines = LogLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.endsWith(text); });
    };
    EXPECT_EQ(count(QStringLiteral("Debug: JIT-load plugins")), 1);
    Engine().LoadTrack(*TrackOf(missing));
    ASSERT_TRUE(WaitFor([&] { return Engine().RunningLoads() == 0; }, 5000));
    // The second failure adds its error line but no new plug-in attempt.
    EXPECT_EQ(count(QStringLiteral("Debug: JIT-load plugins")), 1);
    EXPECT_EQ(count(QStringLiteral("       Reported error: Library error: Can't open the file")), 2);
}

TEST_F(EngineTest, AnUnsupportedExtensionIsRefusedAtOnce) {
    // LoadTrack itself throws the refusal, before any background load starts.
    EXPECT_THROW(Engine().LoadTrack(*TrackOf(File(QStringLiteral("notes.txt")))), EInvalidStreamEngine);
    EXPECT_FALSE(Engine().HasState(esLoading));
}

TEST_F(EngineTest, ADeviceThatCannotOpenFallsBackToTheDefault) {
    EXPECT_EQ(Engine().DeviceList().value(0), QStringLiteral("Default device"));
    EXPECT_TRUE(Engine().DeviceList().contains(QStringLiteral("WAV file output")));
    // The entries after the first are the real devices, so listed + 5 is an index past all of
    // them.
    const int listed = int(Engine().DeviceList().size()) - 1;
    Engine().SetOutputDevice(listed + 5);
    // The impossible index falls back to -1, the default device, with no message box and with the
    // engine still ready.
    EXPECT_EQ(Engine().OutputDevice(), -1);
    EXPECT_EQ(Engine().State(), esReady);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // Output still works after the change.
    MessageRecorder recorder;
    Start(Steps());
    Engine().Seek(2);
    EXPECT_TRUE(WaitForEnd(recorder));
}

TEST_F(EngineTest, WithoutAnyWorkingDeviceTheEngineIsNotReadyAndSaysWhy) {
    // Overrides the fixture's device before the first Engine() call, so the engine starts without
    // any working output.
    qputenv("ZEVO_OUTPUT_DEVICE", "No such device");
    // State 0: not even the ready bit is set.
    EXPECT_EQ(Engine().State(), 0);
    Engine().LoadTrack(*TrackOf(Steps())); // nothing happens without output
    // The load is ignored rather than queued.
    EXPECT_EQ(Engine().RunningLoads(), 0);
    ASSERT_TRUE(WaitFor([&] { return !boxes.Texts().isEmpty(); }, 1000));
    // Exactly one message box reports the failure.
    EXPECT_EQ(boxes.Texts(),
              QStringList{"Unable to initialize Bass library, reason: Library error: Illegal device number"});
    // An engine that never became ready does not save its settings.
    TzvSingletons::FreeAll();
    EXPECT_FALSE(OpenSettings()->childGroups().contains(QStringLiteral("Engine")));
}

TEST_F(EngineTest, VolumeGoesToTheOutputAndIsAnnounced) {
    MessageRecorder recorder;
    Engine().SetVolume(40);
    EXPECT_EQ(Engine().Volume(), 40);
    // The volume message arrives after SetVolume returns, so the test has to wait for it; its
    // wParam carries the new volume.
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_VOLUMECHANGED) == 1; }, 1000));
    EXPECT_EQ(recorder.Entries()[size_t(recorder.IndexOf(ZM_VOLUMECHANGED))].wParam, 40u);
    Start(Steps());
    // Seeking to the last tone shortens the wait for the end.
    Engine().Seek(2);
    ASSERT_TRUE(WaitForEnd(recorder));
    const WavData out = FinishAndReadOutput();
    double peak = 0;
    for (float s : out.samples)
        peak = std::max(peak, double(std::abs(s)));
    // The tones are written at amplitude 0.5, so 40 % volume gives a peak near 0.2.
    EXPECT_NEAR(peak, 0.5 * 0.4, 0.03);
}

TEST_F(EngineTest, TheProxyPasswordNeverReachesTheSettingsFile) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no Secret Service in this test
    {
        // The values are written straight to the settings file before the engine exists, so the
        // engine reads them when it is created.
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("Engine/ProxyPassword"), QStringLiteral("s3cret"));
        settings->setValue(QStringLiteral("Engine/ProxyUser"), QStringLiteral("joe"));
        settings->setValue(QStringLiteral("Engine/ProxyServer"), QStringLiteral("proxy.example"));
        settings->setValue(QStringLiteral("Engine/ProxyPort"), QStringLiteral("3128"));
        settings->setValue(QStringLiteral("Engine/UseProxy"), QStringLiteral("True"));
    }
    // A plain value left by an older version is still used...
    EXPECT_EQ(Engine().ProxyPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(Engine().ProxyText(), QStringLiteral("joe:s3cret@proxy.example:3128"));
    // ...and gone from the file after the next save; the user is told once that it is kept
    // for this session only.
    Engine().SaveSettings();
    // Saving twice still shows only one notice.
    Engine().SaveSettings();
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_TRUE(text.contains("ProxyUser=joe"));
    EXPECT_EQ(boxes.Texts().size(), 1);
    // The value stays available in memory for the session after it leaves the file.
    EXPECT_EQ(Engine().ProxyPassword(), QStringLiteral("s3cret"));
    Engine().SetProxyPassword(QStringLiteral("changed"));
    Engine().SaveSettings();
    EXPECT_EQ(boxes.Texts().size(), 1);
    file.seek(0);
    // Rereading the same open file from its start shows that the changed value was not written
    // either.
    EXPECT_FALSE(file.readAll().contains("changed"));
}

TEST_F(EngineTest, SettingsAreStoredInTheEngineSection) {
    Engine().SetLoadTimeOut(12);
    Engine().SetSpeed(90);
    Engine().SetBufferLength(300);
    // Freeing the singletons saves the engine's settings; Engine() below then creates a new engine
    // that reads them back.
    TzvSingletons::FreeAll();
    auto settings = OpenSettings();
    EXPECT_EQ(settings->value(QStringLiteral("Engine/LoadTimeOut")).toString(), QStringLiteral("12"));
    EXPECT_EQ(settings->value(QStringLiteral("Engine/Speed")).toString(), QStringLiteral("90"));
    EXPECT_EQ(settings->value(QStringLiteral("Engine/BufferLength")).toString(), QStringLiteral("300"));
    // The default device is stored as -1, and the device list is never stored.
    EXPECT_EQ(settings->value(QStringLiteral("Engine/OutputDevice")).toString(), QStringLiteral("-1"));
    EXPECT_FALSE(settings->contains(QStringLiteral("Engine/DeviceList")));
    EXPECT_EQ(Engine().LoadTimeOut(), 12u);
    EXPECT_EQ(Engine().Speed(), 90);
}

TEST_F(EngineTest, ACDTrackWithoutADriveGivesNoChannel) {
    auto track = TrackOf(QStringLiteral("/cd/Track01.cda"));
    track->SetTrackNo(QStringLiteral("1"));
    // A track number without a drive gives drive -1.
    ASSERT_EQ(track->CDDrive(), -1);
    MessageRecorder recorder;
    Engine().LoadTrack(*track);
    // The load still runs and finishes, but it creates no channel and leaves the engine ready.
    ASSERT_TRUE(WaitFor([&] { return Engine().RunningLoads() == 0; }, 3000));
    Run(100);
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 0);
    EXPECT_EQ(Engine().State(), esReady);
    const QStringList log = LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
        return line.contains(
            QLatin1String("Error! LoadTrack returned an error (Library error: Illegal device number)"));
    }));
}

} // namespace
