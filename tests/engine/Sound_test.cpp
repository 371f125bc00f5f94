// The sound of the DSP chain and the effects, measured: tone files play through the engine into
// the WAV output (unpaced, so a run takes a moment), and the levels of the output are compared
// with a run through a neutral chain. Also the settings texts of the equalizer and the level
// meter's stored loudness.

#include "EngineTestSupport.h"

#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/Engine_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/Player_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace audio = zv::audio;

namespace {

// Turns an amplitude ratio into decibels: 0.5 gives about -6.02 dB and 2 gives +6.02 dB; a ratio
// of 0 gives minus infinity, so a silent segment shows up as an extreme difference.
double Db(double ratio) {
    return 20 * std::log10(ratio);
}

// One tone after the other, each kSegment seconds; measured in the middle of each.
constexpr double kSegment = 0.4;
// The position in this list is the segment's position in time. Every equalizer band centre, and
// the frequency two octaves from it, must appear here by exact value, since ProbeIndex looks them
// up this way.
const std::vector<double> kProbe = {80, 100, 125, 250, 320, 400, 500, 1000, 2000, 4000, 8000, 16000};

class SoundTest : public ::testing::Test, protected EngineFixture {
protected:
    // Unpaced WAV output and unsaved settings hold for the fixture's whole life; the destructor
    // puts both back.
    SoundTest() {
        audio::SetConfig(audio::kConfigWavPaced, 0);
        SetSettingsSaving(false); // every run starts from the defaults
    }
    ~SoundTest() override {
        // The layer keeps its options for the whole process: leave them as they were.
        audio::SetConfig(audio::kConfigGVolStream, 100);
        audio::SetConfig(audio::kConfigWavPaced, 1);
        SetSettingsSaving(true);
    }

    static TzvSmartVolume& Smart() { return *TzvDSPItems::Instance().FindProcessor<TzvSmartVolume>(); }
    static TzvPreAmp& PreAmp() { return *TzvDSPItems::Instance().FindProcessor<TzvPreAmp>(); }
    static TzvEqualizer& Equalizer() { return *TzvFXItems::Instance().FindEffect<TzvEqualizer>(); }
    static TzvCompressor& Compressor() { return *TzvFXItems::Instance().FindEffect<TzvCompressor>(); }

    /// Plays path (a record with the stored figure vrms) through a neutral chain changed by
    /// setup, at a global volume of 20 so that boosts do not clip, and returns the output.
    WavData Render(const QString& path, const std::function<void()>& setup, double vrms = 0) {
        // Every item is set to neutral before setup runs, so a case inherits nothing from the
        // previous run and setup only has to state what differs.
        Smart().SetActive(false);
        PreAmp().SetLevel(0);
        Equalizer().SetActive(false);
        Equalizer().SetGains(QStringLiteral("0;0;0;0;0;0;0;0;0;0"));
        Compressor().SetActive(false);
        setup();
        TzvEngine& engine = TzvEngine::Instance();
        engine.SetVolume(20);
        // The recorder is made before PlayTrack so that this play's ZM_CHANNELENDED is counted;
        // the wait is an EXPECT, so a timed-out run still returns whatever output there is.
        MessageRecorder recorder;
        auto track = TrackOf(path);
        track->SetVRMS(vrms);
        TzvPlayer::Instance().PlayTrack(*track);
        EXPECT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) > 0; }, 20000));
        return FinishAndReadOutput();
    }

    /// The level in dB of probe segment index.
    static double SegmentDb(const WavData& wav, size_t index) {
        // Segment index starts at index × 0.4 s; the window begins 0.15 s into it and lasts 0.2 s,
        // avoiding the tone edges. Index 7 (1000 Hz) is read from 2.95 s to 3.15 s.
        return Db(ToneAmplitude(wav, index * kSegment + 0.15, 0.2, kProbe[index]));
    }

    // Writes the twelve probe tones one after the other, 0.4 s each, about 4.8 s in all.
    QString ProbeFile() {
        const QString path = File(QStringLiteral("probe.wav"));
        std::vector<ToneSegment> segments;
        for (double frequency : kProbe)
            segments.push_back({frequency, kSegment});
        WriteToneWav(path, segments);
        return path;
    }

    static size_t ProbeIndex(double frequency) {
        return size_t(std::find(kProbe.begin(), kProbe.end(), frequency) - kProbe.begin());
    }
};

TEST_F(SoundTest, EqualizerBandsBoostTheirCentreAndLeaveTwoOctavesAwayAlone) {
    const QString probe = ProbeFile();
    // The reference has the equalizer on at zero gains, so any effect of the filters themselves
    // cancels out of the differences below.
    const WavData flat = Render(probe, [] { Equalizer().SetActive(true); });
    // Twelve segments of 0.4 s need at least 4.7 s of output, or the last segments would be read
    // past the end.
    ASSERT_GT(flat.Seconds(), kProbe.size() * kSegment - 0.1);
    for (int band = 0; band < TzvEqualizer::kBandCount; ++band) {
        SCOPED_TRACE(band);
        const WavData boosted = Render(probe, [&] {
            Equalizer().SetActive(true);
            Equalizer().SetBandGain(band, 12);
        });
        const double centre = TzvEqualizer::kCentres[size_t(band)];
        // Two octaves up unless that reaches 20 kHz, otherwise two octaves down: a centre of 1000
        // is checked at 4000, 8000 at 2000, and 16000 at 4000.
        const double away = centre * 4 < 20000 ? centre * 4 : centre / 4;
        const size_t at = ProbeIndex(centre), far = ProbeIndex(away);
        EXPECT_NEAR(SegmentDb(boosted, at) - SegmentDb(flat, at), 12.0, 1.0);
        EXPECT_LT(std::abs(SegmentDb(boosted, far) - SegmentDb(flat, far)), 3.0);
    }
}

TEST_F(SoundTest, PresetCurvesMatchTheirTable) {
    const QString probe = ProbeFile();
    const WavData flat = Render(probe, [] {});
    for (int index : {0, 3, 4, 7}) { // the default and the steepest low ends
        const TzvEQPreset& row = *TzvEqualizer::FindPreset(index);
        SCOPED_TRACE(row.Name);
        // The fixture starts each run at preset 0, so apply another preset first.
        const WavData shaped = Render(probe, [&] {
            Equalizer().ApplyPreset(TzvEqualizer::kReset);
            Equalizer().ApplyPreset(index);
        });
        for (int band = 0; band < TzvEqualizer::kBandCount; ++band) {
            const size_t at = ProbeIndex(TzvEqualizer::kCentres[size_t(band)]);
            // A preset also sets the pre-amp, so each band is expected to move by its table gain
            // plus the row's PreAmp.
            EXPECT_NEAR(SegmentDb(shaped, at) - SegmentDb(flat, at), row.Gains[size_t(band)] + row.PreAmp,
                        1.5)
                << "band " << band;
        }
    }
}

TEST_F(SoundTest, CompressorTakesTheRatioOffWhatIsAboveTheThreshold) {
    const QString tone = File(QStringLiteral("tone.wav"));
    WriteToneWav(tone, {{1000, 1.0}}); // amplitude 0.5: peaks at -6 dBFS
    const WavData plain = Render(tone, [] {});
    struct Case {
        double threshold, ratio, gain;
    };
    // First case: over = -6.02 + 26 = 19.98 dB, and 19.98 × (1 - 1/4) = 14.985, so with +2 dB of
    // gain the change is about -13 dB. Second case: 9.98 × 0.9 gives about -8.98 dB.
    for (const Case& c : {Case{-26, 4, 2}, Case{-16, 10, 0}}) {
        SCOPED_TRACE(c.ratio);
        const WavData squeezed = Render(tone, [&] {
            Compressor().SetThreshold(c.threshold);
            Compressor().SetRatio(c.ratio);
            Compressor().SetGain(c.gain);
            Compressor().SetActive(true);
        });
        const double over = -6.02 - c.threshold;
        // The window from 0.3 s to 0.8 s lets the attack settle before the ratio is measured.
        const double change =
            Db(ToneAmplitude(squeezed, 0.3, 0.5, 1000) / ToneAmplitude(plain, 0.3, 0.5, 1000));
        EXPECT_NEAR(change, -over * (1 - 1 / c.ratio) + c.gain, 1.0);
    }
}

TEST_F(SoundTest, SmartVolumeScalesByTheStoredFigureCappedAt12Db) {
    const QString tone = File(QStringLiteral("tone.wav"));
    WriteToneWav(tone, {{1000, 1.0}});
    const WavData plain = Render(tone, [] {});
    const double reference = ToneAmplitude(plain, 0.3, 0.5, 1000);
    struct Case {
        const char* name;
        double vrms;
        bool active;
        int smartPreAmp; // the smart volume's own PreAmpLevel (0: PreAmp off)
        int preAmpLevel; // the pre-amp processor's Level
        double factor;
    };
    // Case one: -14 to a target of -17 is -3 dB, plus the smart pre-amp's 2 dB, giving -1 dB. Case
    // two: -40 would need +23 dB but is held at +12 dB. Case three: with smart volume off, its own
    // pre-amp of 2 has no effect and only the processor's 3 dB is heard.
    const Case cases[] = {
        {"stored figure -14 dB to -17 dB", -14, true, 2, 0, std::pow(10, -3 / 20.0) * std::pow(10, 2 / 20.0)},
        {"quiet track capped at +12 dB", -40, true, 0, 0, std::pow(10, 12 / 20.0)},
        {"off: only the pre-amp", -14, false, 2, 3, std::pow(10, 3 / 20.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavData out = Render(
            tone,
            [&] {
                Smart().SetTargetLevel(-17);
                Smart().SetPreAmp(c.smartPreAmp != 0);
                Smart().SetPreAmpLevel(c.smartPreAmp);
                Smart().SetActive(c.active);
                PreAmp().SetLevel(c.preAmpLevel);
            },
            c.vrms);
        // From the first buffer on, and all along.
        EXPECT_NEAR(Db(ToneAmplitude(out, 0.0, 0.05, 1000) / reference), Db(c.factor), 0.5);
        // Once steady the tolerance tightens from 0.5 dB to 0.3 dB.
        EXPECT_NEAR(Db(ToneAmplitude(out, 0.3, 0.5, 1000) / reference), Db(c.factor), 0.3);
    }
}

TEST_F(SoundTest, SmartVolumeWithoutAFigureStartsAt04AndFollowsTheMeasurement) {
    const QString tone = File(QStringLiteral("tone.wav"));
    WriteToneWav(tone, {{1000, 6.0}}); // loudness -9 dB; target -14 dB: gain 0.565
    const WavData plain = Render(tone, [] {});
    const WavData out = Render(tone, [] {
        Smart().SetPreAmp(false);
        Smart().SetTargetLevel(-14);
        Smart().SetActive(true);
    });
    const double reference = ToneAmplitude(plain, 0.3, 0.5, 1000);
    // Unmeasured: 0.4 at once (down from 0.5); then it rises in steps to the measured target.
    EXPECT_NEAR(ToneAmplitude(out, 0.2, 0.2, 1000) / reference, 0.4, 0.02);
    // At 2 s the gain must have left 0.4 but not yet reached the 0.565 of the measured target.
    const double middle = ToneAmplitude(out, 2.0, 0.2, 1000) / reference;
    EXPECT_GT(middle, 0.42);
    EXPECT_LT(middle, 0.56);
    // At the end the gain is the target minus the measured loudness: -14 - (-9.03) = -4.97 dB, a
    // factor of about 0.565.
    EXPECT_NEAR(Db(ToneAmplitude(out, 5.2, 0.5, 1000) / reference), -14 + 9.03, 0.5);
}

// Each settings test runs in a fresh home without saving, and frees all singletons at the end so
// later tests construct their items again.
TEST(EqualizerSettings, GainsTextReadsBackAndBadValuesBecomeZero) {
    TestHome home;
    SetSettingsSaving(false);
    struct Case {
        const char* text;
        const char* readBack;
    };
    // The expected texts: a non-number becomes 0, 7.6 rounds to 8, ±12 is kept, fewer than ten
    // values are padded with zeros, and eleven values make the tenth band read back 0.
    const Case cases[] = {
        {"1;2;3;4;5;6;7;8;9;10", "1;2;3;4;5;6;7;8;9;10"},
        {"1;x;3;4;5;6;7;8;9;10", "1;0;3;4;5;6;7;8;9;10"},
        {"-12;12;3;4;5;6;7;8;9;7.6", "-12;12;3;4;5;6;7;8;9;8"},
        {"1;2;3", "1;2;3;0;0;0;0;0;0;0"},
        {"1;2;3;4;5;6;7;8;9;10;11", "1;2;3;4;5;6;7;8;9;0"},
    };
    for (const Case& c : cases) {
        TzvEqualizer& eq = *TzvFXItems::Instance().FindEffect<TzvEqualizer>();
        eq.SetGains(QString::fromLatin1(c.text));
        EXPECT_EQ(eq.Gains(), QString::fromLatin1(c.readBack)) << c.text;
    }
    TzvSingletons::FreeAll();
    SetSettingsSaving(true);
}

TEST(EqualizerSettings, PresetsApplyInOneUpdateAndBandChangesTurnCustom) {
    TestHome home;
    SetSettingsSaving(false);
    TzvDSPItems::Instance();
    TzvEqualizer& eq = *TzvFXItems::Instance().FindEffect<TzvEqualizer>();
    WaitFor([] { return false; }, 50); // the construction's own Changed
    MessageRecorder recorder;
    ASSERT_TRUE(eq.ApplyPreset(5)); // Jazz
    // After the first notice, a further 50 ms gives any second notice time to arrive, so a count
    // of exactly one shows that gains and pre-amp changed in a single update.
    WaitFor([&] { return recorder.Count(ZM_EQUALIZERCHANGED) > 0; }, 2000);
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(recorder.Count(ZM_EQUALIZERCHANGED), 1);
    EXPECT_TRUE(eq.Active());
    EXPECT_EQ(eq.Gains(), QStringLiteral("0;0;0;3;3;3;0;2;4;4"));
    EXPECT_EQ(TzvDSPItems::Instance().FindProcessor<TzvPreAmp>()->Level(), 4);
    EXPECT_EQ(TzvEqualizer::Caption(eq.Preset()), QStringLiteral("Equalizer - Jazz"));

    recorder.Clear();
    EXPECT_TRUE(eq.ApplyPreset(5)); // the current preset again: nothing at all
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(recorder.Count(ZM_EQUALIZERCHANGED), 0);

    // Changing one band keeps the other preset gains but makes the preset custom, which also
    // changes the caption.
    eq.ChangeBand(0, 5);
    EXPECT_EQ(eq.Preset(), TzvEqualizer::kCustom);
    EXPECT_EQ(eq.Gains(), QStringLiteral("5;0;0;3;3;3;0;2;4;4"));
    EXPECT_EQ(TzvEqualizer::Caption(eq.Preset()), QStringLiteral("Equalizer - Custom"));

    // Turned off first so that the check below shows a reset turning the equalizer back on and
    // setting the pre-amp level back to 0.
    eq.SetActive(false);
    ASSERT_TRUE(eq.ApplyPreset(TzvEqualizer::kReset));
    EXPECT_EQ(eq.Gains(), QStringLiteral("0;0;0;0;0;0;0;0;0;0"));
    EXPECT_EQ(TzvDSPItems::Instance().FindProcessor<TzvPreAmp>()->Level(), 0);
    EXPECT_TRUE(eq.Active());
    EXPECT_EQ(TzvEqualizer::Caption(eq.Preset()), QStringLiteral("Equalizer"));
    TzvSingletons::FreeAll();
    SetSettingsSaving(true);
}

TEST(CompressorSettings, ParametersGoInOrderAndARefusedSetIsShownAsAWarning) {
    TestHome home;
    CapturedBoxes boxes;
    SetSettingsSaving(false);
    TzvCompressor& compressor = *TzvFXItems::Instance().FindEffect<TzvCompressor>();
    // The expected defaults are listed in field order: gain, attack, release, threshold, ratio,
    // predelay.
    const audio::FxCompressor p = compressor.Parameters(); // the defaults
    EXPECT_EQ((std::vector<float>{p.gain, p.attack, p.release, p.threshold, p.ratio, p.predelay}),
              (std::vector<float>{2.0f, 0.01f, 50.0f, -10.0f, 10.0f, 0.0f}));

    const QString tone = home.Path() + QStringLiteral("/tone.wav");
    WriteToneWav(tone, {{1000, 0.5}});
    // A decode-only stream lets the effects attach to a real channel without any output; slot 0
    // must have a handle once the compressor is active.
    const audio::ChannelHandle channel = audio::StreamCreateFile(tone, audio::kStreamDecode);
    ASSERT_NE(channel, 0u);
    TzvFXItems::Instance().AttachChannel(0, channel);
    compressor.SetActive(true);
    ASSERT_NE(compressor.Handle(0), 0u);
    compressor.SetRatio(500); // beyond what the library takes
    // The refusal is reported as a message box, which CapturedBoxes collects.
    EXPECT_TRUE(WaitFor([&] { return !boxes.Texts().isEmpty(); }, 2000));
    EXPECT_TRUE(
        boxes.Texts().value(0).contains(QLatin1String("Library error: An illegal parameter was specified")))
        << boxes.Texts().join(u'|').toStdString();
    // The effect slot is freed before the channel it is attached to.
    TzvFXItems::Instance().FreeChannel(0);
    audio::ChannelFree(channel);
    TzvSingletons::FreeAll();
    SetSettingsSaving(true);
}

class LevelMeterTest : public ::testing::Test, protected EngineFixture {};

TEST_F(LevelMeterTest, StoresTheLoudnessAfter90PercentOfAPlayOnly) {
    SetSettingsSaving(false);
    const QString tone = File(QStringLiteral("tone.wav"));
    // Mean power of a sine of amplitude 0.5 is 0.5²/2 = 0.125, and 10 × log10(0.125) is about
    // -9.03 dB.
    WriteToneWav(tone, {{1000, 4.0}}); // a sine of amplitude 0.5: mean power -9.03 dB
    TzvDSPItems::Instance();
    // The tone is added to the Database list, because the stored figure is read back from that
    // list's record for the file.
    TzvTrackList& library = LoadedList(QStringLiteral("Database"));
    library.AddNew()->SetFileName(tone);
    TzvPlayer& player = TzvPlayer::Instance();
    MessageRecorder recorder;

    player.PlayFile(tone);
    ASSERT_TRUE(WaitFor([&] { return TzvEngine::Instance().HasState(kReadyPlaying); }, 5000));
    WaitFor([] { return false; }, 3000); // 75 % of the track
    player.Stop();
    player.Reset(); // frees the channel: the meter detaches
    // Stopped at 75 %, below the 90 % mark, so no figure is stored and it stays 0.
    EXPECT_EQ(library.FindByFileName(tone)->VRMS(), 0);

    player.PlayFile(tone);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) > 0; }, 10000));
    player.Reset();
    // A play to the end passes 90 %, so the measured loudness is stored on the record.
    EXPECT_NEAR(library.FindByFileName(tone)->VRMS(), -9.03, 0.1);
    SetSettingsSaving(true);
}

} // namespace
