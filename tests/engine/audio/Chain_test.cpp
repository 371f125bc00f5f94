// The chain of a channel: DSP callbacks and effects in one priority order, the parametric
// equalizer band and the compressor, and the checks of their parameters.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

using namespace zv::audio;
using namespace zvtest;

namespace {

// Uses the shared audio fixture unchanged, so each test gets a private home and the layer is freed
// afterwards.
class ChainTest : public AudioTest {};

/// Reads frames from a decoding channel in blocks of 4096, as a reader such as the encoder does.
std::vector<float> Decode(ChannelHandle channel, size_t frames) {
    // Two floats per frame, since the decoded channel is stereo.
    std::vector<float> data(frames * 2);
    size_t done = 0;
    while (done < frames) {
        const size_t n = std::min<size_t>(4096, frames - done);
        // Lengths are in bytes: 8 per stereo float frame, so a full block asks for 4096 × 8 =
        // 32768 bytes.
        const int32_t got = ChannelGetData(channel, data.data() + 2 * done, uint32_t(n * 8));
        // Zero or negative means end or error; the vector is then shrunk to the frames actually
        // read.
        if (got <= 0) break;
        done += size_t(got) / 8;
    }
    data.resize(done * 2);
    return data;
}

// Mark appends its user value to order and the RMS of the block it saw to rms, so the two vectors
// stay index-aligned.
struct Trace {
    std::vector<int> order;
    std::vector<double> rms;
};
// Global because DSP callbacks are plain function pointers; each test resets it before decoding.
Trace gTrace;

void Mark(DspHandle, ChannelHandle, float* buffer, uint32_t length, uintptr_t user) {
    gTrace.order.push_back(int(user));
    double sum = 0;
    // Bytes divided by 4 gives the float count of both channels together.
    const size_t samples = length / 4;
    for (size_t i = 0; i < samples; ++i)
        sum += double(buffer[i]) * buffer[i];
    gTrace.rms.push_back(std::sqrt(sum / double(samples)));
}

// Replaces the block by a 1 kHz sine of amplitude 0.1 (the phase runs on across blocks).
void Tone(DspHandle, ChannelHandle, float* buffer, uint32_t length, uintptr_t user) {
    // The user value carries the address of a phase owned by the test, so the sine continues
    // across blocks.
    auto* phase = reinterpret_cast<double*>(user);
    // Bytes divided by 8 gives frames; both channels get the same sample.
    for (size_t i = 0; i < length / 8; ++i) {
        const float v = float(0.1 * std::sin(*phase));
        buffer[2 * i] = buffer[2 * i + 1] = v;
        *phase += 2 * std::numbers::pi * 1000 / 44100;
    }
}

} // namespace

TEST_F(ChainTest, DspsAndEffectsRunInOnePriorityOrder) {
    WriteSine(Path("silence.wav"), 1000, 1.0, 44100, 2, 0.0);
    const ChannelHandle channel = StreamCreateFile(Path("silence.wav"), kStreamDecode);
    double phase = 0;
    gTrace = {};
    // Added out of order on purpose.
    ASSERT_NE(ChannelSetDSP(channel, &Mark, 5, 5), 0u);
    ASSERT_NE(ChannelSetDSP(channel, &Mark, 100, 100), 0u);
    ASSERT_NE(ChannelSetDSP(channel, &Tone, reinterpret_cast<uintptr_t>(&phase), 50), 0u);
    ASSERT_NE(ChannelSetDSP(channel, &Mark, 30, 30), 0u);
    ASSERT_NE(ChannelSetDSP(channel, &Mark, 31, 30), 0u); // same priority: after the first
    const FxHandle eq = ChannelSetFX(channel, kFxParamEq, 10);
    ASSERT_NE(eq, 0u);
    ASSERT_TRUE(FXSetParameters(eq, FxParamEq{1000, 12, 12}));
    Decode(channel, 44100 / 2);
    // At least two blocks of four marks, so the last block checked below is not the first.
    ASSERT_GE(gTrace.order.size(), 8u);
    const std::vector<int> one{100, 30, 31, 5};
    EXPECT_EQ(std::vector<int>(gTrace.order.begin(), gTrace.order.begin() + 4), one);
    // The last block: before the equalizer the tone is 0.1 peak, after it about 4 times more.
    const size_t last = gTrace.rms.size() - 4;
    EXPECT_NEAR(gTrace.rms[last + 1], 0.1 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(gTrace.rms[last + 3] / gTrace.rms[last + 1], std::pow(10.0, 12.0 / 20), 0.3);

    ASSERT_TRUE(ChannelRemoveFX(channel, eq));
    // Removing the same effect twice fails the second time with a handle error.
    EXPECT_FALSE(ChannelRemoveFX(channel, eq));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    gTrace = {};
    Decode(channel, 4096);
    // With the equalizer gone nothing changes the signal between mark 30 and mark 5, so their RMS
    // values match.
    EXPECT_NEAR(gTrace.rms[3], gTrace.rms[1], 1e-6);
    ChannelFree(channel);
}

TEST_F(ChainTest, EqualizerBandBoostsAndCutsAroundItsCentre) {
    // Each case gives the band's centre and gain, the test tone's frequency and the level change
    // in dB expected at that tone.
    struct Case {
        float center, gain;
        double toneFrequency, expectedDb;
    };
    // Boosts and cuts at the centre show up in full; bands at 8 kHz and 125 Hz, or with 0 dB gain,
    // leave a 1 kHz tone within 1 dB.
    const Case cases[] = {
        {1000, 12, 1000, 12}, {1000, -12, 1000, -12}, {1000, 6, 1000, 6},
        {8000, 12, 1000, 0},  {125, -15, 1000, 0},    {1000, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.center << " Hz " << c.gain << " dB at " << c.toneFrequency);
        WriteSine(Path("tone.wav"), c.toneFrequency, 1.0, 44100, 2, 0.1);
        const ChannelHandle channel = StreamCreateFile(Path("tone.wav"), kStreamDecode);
        const FxHandle fx = ChannelSetFX(channel, kFxParamEq, 10);
        ASSERT_TRUE(FXSetParameters(fx, FxParamEq{c.center, 12, c.gain}));
        FxParamEq back;
        ASSERT_TRUE(FXGetParameters(fx, back));
        // The gain read back must equal the value set, exactly.
        EXPECT_EQ(back.gain, c.gain);
        const std::vector<float> out = Decode(channel, 44100);
        // Measured over the second half (frames 22050 to 44100) to leave out the filter's start,
        // and compared with the input RMS 0.1/√2; for example, a factor of 3.98 gives 12 dB.
        const double db = 20 * std::log10(Rms(out, 22050, 44100) / (0.1 / std::sqrt(2.0)));
        EXPECT_NEAR(db, c.expectedDb, 1.0);
        ChannelFree(channel);
    }
}

TEST_F(ChainTest, CompressorLowersLoudPassagesOnly) {
    // Per the checks below, the threshold is -20 dB and the ratio 10.
    const FxCompressor settings{0, 1, 100, -20, 10, 0};
    // A loud tone (0.9, about -1 dB) and a quiet one (0.02, about -34 dB) go through the same
    // settings.
    for (double amplitude : {0.9, 0.02}) {
        WriteSine(Path("tone.wav"), 440, 1.0, 44100, 2, amplitude);
        const ChannelHandle channel = StreamCreateFile(Path("tone.wav"), kStreamDecode);
        const FxHandle fx = ChannelSetFX(channel, kFxCompressor, 5);
        ASSERT_TRUE(FXSetParameters(fx, settings));
        const std::vector<float> out = Decode(channel, 44100);
        // Output RMS over the second half, divided by the input RMS; at ratio 10 the 19 dB excess
        // shrinks to about 2 dB, roughly 0.14.
        const double ratio = Rms(out, 22050, 44100) / (amplitude / std::sqrt(2.0));
        if (amplitude > 0.5)
            EXPECT_LT(ratio, 0.25); // 19 dB over the threshold, ratio 10
        else
            EXPECT_NEAR(ratio, 1.0, 0.05); // below the threshold
        ChannelFree(channel);
    }
}

TEST_F(ChainTest, EffectParametersOutOfRangeAreRefused) {
    WriteSine(Path("tone.wav"), 440, 0.1);
    const ChannelHandle channel = StreamCreateFile(Path("tone.wav"), kStreamDecode);
    const FxHandle eq = ChannelSetFX(channel, kFxParamEq, 10);
    const FxHandle compressor = ChannelSetFX(channel, kFxCompressor, 5);
    ASSERT_TRUE(eq && compressor);
    // As the refusals and acceptances show, the limits are 80 to 16000 for the first value, 1 to
    // 36 for the second and -15 to 15 for the third.
    for (const FxParamEq& p :
         {FxParamEq{79, 10, 0}, FxParamEq{16001, 10, 0}, FxParamEq{1000, 0.5f, 0}, FxParamEq{1000, 37, 0},
          FxParamEq{1000, 10, 15.5f}, FxParamEq{1000, 10, -16}}) {
        EXPECT_FALSE(FXSetParameters(eq, p));
        EXPECT_EQ(ErrorGetCode(), kErrorIllegalParam);
    }
    // The exact boundary values are accepted.
    EXPECT_TRUE(FXSetParameters(eq, FxParamEq{80, 10, -15}));
    EXPECT_TRUE(FXSetParameters(eq, FxParamEq{16000, 36, 15}));
    // The settings' defaults are accepted; each value just out of its range is not.
    const FxCompressor defaults{2.0f, 0.01f, 50.0f, -10.0f, 10.0f, 0.0f};
    EXPECT_TRUE(FXSetParameters(compressor, defaults));
    for (int field = 0; field < 6; ++field) {
        FxCompressor bad = defaults;
        // Walks the six float fields in declaration order starting at gain, making one field at a
        // time just out of range.
        float* values = &bad.gain;
        const float outOfRange[6] = {61, 0.001f, 49, 1, 0.5f, 5};
        values[field] = outOfRange[field];
        EXPECT_FALSE(FXSetParameters(compressor, bad)) << field;
        EXPECT_EQ(ErrorGetCode(), kErrorIllegalParam);
    }
    FxCompressor back;
    ASSERT_TRUE(FXGetParameters(compressor, back));
    // Every bad set was refused, so the stored parameters are still the defaults.
    EXPECT_EQ(back.release, defaults.release);

    // Parameters of the wrong effect type are refused with kErrorIllegalType, and so is 3 as an
    // effect type.
    EXPECT_FALSE(FXSetParameters(compressor, FxParamEq{}));
    EXPECT_EQ(ErrorGetCode(), kErrorIllegalType);
    EXPECT_EQ(ChannelSetFX(channel, 3, 0), 0u);
    EXPECT_EQ(ErrorGetCode(), kErrorIllegalType);
    // An unknown handle, and the effect handles freed along with their channel, both give
    // kErrorHandle.
    EXPECT_FALSE(FXSetParameters(12345, FxParamEq{}));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    ChannelFree(channel);
    EXPECT_FALSE(FXSetParameters(eq, FxParamEq{}));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
}
