// Display data: the 512-sample spectrum and the peak levels of what a channel outputs now, and
// of a decoding channel's next samples.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace zv::audio;
using namespace zvtest;

namespace {

class DisplayTest : public AudioTest {};

// Index of the largest value, the first one where several tie; an empty vector gives 0.
size_t PeakBin(const std::vector<float>& spectrum) {
    return size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

} // namespace

TEST_F(DisplayTest, SpectrumAndLevelOfAPlayingFullScaleSine) {
    // A 3 s, 1000 Hz stereo sine at full scale (amplitude 1.0) at 44100 Hz.
    WriteSine(Path("sine.wav"), 1000, 3.0, 44100, 2, 1.0);
    InitNull();
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
    std::vector<float> spectrum(256, -1.0f);
    EXPECT_EQ(ChannelGetData(channel, spectrum.data(), kDataFft512), -1); // not playing yet
    EXPECT_EQ(ErrorGetCode(), kErrorNotPlaying);
    // Before play the level call fails and gives all ones, so 0xFFFFFFFF marks the error; after a
    // pause it gives 0 instead.
    EXPECT_EQ(ChannelGetLevel(channel), 0xFFFFFFFFu);
    ASSERT_TRUE(ChannelPlay(channel, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // past the playback buffer

    // 256 floats come back, 4 bytes each, so 1024 bytes; each bin spans 44100 / 512, about 86 Hz.
    ASSERT_EQ(ChannelGetData(channel, spectrum.data(), kDataFft512), 1024);
    // With 11.6 the peak falls in bin 11 or 12; bin 100 is near 8.6 kHz, far from the tone, so it
    // must be almost silent.
    const double expectedBin = 1000.0 * 512 / 44100; // 11.6
    const size_t peak = PeakBin(spectrum);
    EXPECT_TRUE(peak == size_t(std::floor(expectedBin)) || peak == size_t(std::ceil(expectedBin))) << peak;
    EXPECT_GT(spectrum[peak], 0.7f);
    EXPECT_LT(spectrum[peak], 1.05f);
    EXPECT_LT(spectrum[100], 0.01f);

    // The low 16 bits hold the left peak and the high 16 bits the right, on a scale of 32768, as
    // the panned test below shows.
    const uint32_t level = ChannelGetLevel(channel);
    EXPECT_GT(level & 0xFFFF, 32000u);
    EXPECT_GT(level >> 16, 32000u);
    EXPECT_LE(level & 0xFFFF, 32768u);

    // 1024 * 8 bytes asks for 1024 stereo float frames, 2048 values; a full-scale sine has an RMS
    // of 1/√2, about 0.707.
    std::vector<float> recent(1024 * 2);
    ASSERT_EQ(ChannelGetData(channel, recent.data(), 1024 * 8), 1024 * 8);
    EXPECT_NEAR(Rms(recent, 0, 1024), 1 / std::sqrt(2.0), 0.02);

    ASSERT_TRUE(ChannelPause(channel));
    EXPECT_EQ(ChannelGetLevel(channel), 0u);
}

TEST_F(DisplayTest, LevelsFollowPanOfTheSourceNotTheVolume) {
    // Left at half scale, right silent; the channel volume does not change the levels.
    WriteWav(Path("left.wav"), 44100, 2, 3 * 44100, [](size_t i, int c) {
        return c == 0 ? float(0.5 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 44100)) : 0.0f;
    });
    InitNull();
    const ChannelHandle channel = StreamCreateFile(Path("left.wav"), 0);
    // Volume 20, with frequency and pan passed as -1 and -101, the values the attribute tests use
    // to leave them unchanged; the level must still show the source's 0.5 left peak, 0.5 × 32768 =
    // 16384, and silence on the right.
    ASSERT_TRUE(ChannelSetAttributes(channel, -1, 20, -101));
    ASSERT_TRUE(ChannelPlay(channel, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const uint32_t level = ChannelGetLevel(channel);
    EXPECT_NEAR(double(level & 0xFFFF), 16384, 300);
    EXPECT_EQ(level >> 16, 0u);
}

TEST_F(DisplayTest, DecodingChannelGivesTheSpectrumAndLevelOfItsNextSamples) {
    WriteSine(Path("sine.wav"), 1000, 1.0, 44100, 2, 1.0);
    // A decoding channel has no output; reading the spectrum consumes its next 512 stereo float
    // frames, so the position moves to 512 × 8 = 4096 bytes.
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), kStreamDecode);
    std::vector<float> spectrum(256);
    ASSERT_EQ(ChannelGetData(channel, spectrum.data(), kDataFft512), 1024);
    EXPECT_EQ(ChannelGetPosition(channel), 512 * 8);
    const size_t peak = PeakBin(spectrum);
    EXPECT_TRUE(peak == 11 || peak == 12) << peak;
    // The level measures the samples that follow, which are still the full-scale sine.
    const uint32_t level = ChannelGetLevel(channel);
    EXPECT_GT(level & 0xFFFF, 32000u);
    EXPECT_GT(level >> 16, 32000u);
    ChannelFree(channel);
}
