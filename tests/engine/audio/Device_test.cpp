// Devices and options: the device list, ZEVO_OUTPUT_DEVICE and ZEVO_WAV_OUTPUT, init and free,
// the paced WAV output, and the error codes of calls made in the wrong state.

#include "AudioTestSupport.h"

#include "core/Util_zv.h"
#include "engine/audio/AudioLib_zv.h"

#include <QFile>
#include <chrono>
#include <thread>

using namespace zv::audio;
using namespace zvtest;

namespace {
class DeviceTest : public AudioTest {};
} // namespace

TEST_F(DeviceTest, DeviceListEndsWithTheOutputsWithoutSoundCard) {
    QStringList names;
    for (int n = 0;; ++n) {
        const auto description = GetDeviceDescription(n);
        if (!description) {
            EXPECT_EQ(ErrorGetCode(), kErrorDevice);
            break;
        }
        names << *description;
    }
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[names.size() - 2], QStringLiteral("Null output"));
    EXPECT_EQ(names.last(), QStringLiteral("WAV file output"));
    EXPECT_FALSE(GetDeviceDescription(-1));
    EXPECT_FALSE(Init(names.size(), 44100));
    EXPECT_EQ(ErrorGetCode(), kErrorDevice);
}

TEST_F(DeviceTest, InitFreeAndInfo) {
    EXPECT_FALSE(Free());
    EXPECT_EQ(ErrorGetCode(), kErrorInit);
    Info info;
    EXPECT_FALSE(GetInfo(info));
    EXPECT_EQ(ErrorGetCode(), kErrorInit);
    InitNull();
    EXPECT_FALSE(Init(DeviceIndex(QStringLiteral("Null output")), 44100));
    EXPECT_EQ(ErrorGetCode(), kErrorAlready);
    ASSERT_TRUE(GetInfo(info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.name, QStringLiteral("Null output"));
    EXPECT_EQ(info.flags & 0x20, 0u);
    EXPECT_TRUE(Free());
    // The default device is PulseAudio, then ALSA; on a machine without either it fails with
    // the driver error and nothing stays open.
    if (Init(-1, 44100)) {
        EXPECT_TRUE(Free());
    } else {
        EXPECT_EQ(ErrorGetCode(), kErrorDriver);
        EXPECT_FALSE(Free());
    }
}

TEST_F(DeviceTest, EnvironmentChoosesTheDeviceAndTheWavFile) {
    const QString file = Path("chosen.wav");
    qputenv("ZEVO_OUTPUT_DEVICE", "wav FILE output ");
    qputenv("ZEVO_WAV_OUTPUT", file.toLocal8Bit());
    ASSERT_TRUE(Init(-1, 44100)) << ErrorGetCode(); // the stored choice is overridden
    Info info;
    ASSERT_TRUE(GetInfo(info));
    EXPECT_EQ(info.name, QStringLiteral("WAV file output"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(Free());

    qputenv("ZEVO_OUTPUT_DEVICE", "No such device");
    EXPECT_FALSE(Init(DeviceIndex(QStringLiteral("Null output")), 44100));
    EXPECT_EQ(ErrorGetCode(), kErrorDevice);

    // Without either variable the WAV output writes output.wav in the data folder.
    qunsetenv("ZEVO_OUTPUT_DEVICE");
    qunsetenv("ZEVO_WAV_OUTPUT");
    ASSERT_TRUE(Init(DeviceIndex(QStringLiteral("WAV file output")), 44100));
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("output.wav")));
    EXPECT_TRUE(Free());
}

TEST_F(DeviceTest, PacedWavOutputRunsInRealTime) {
    WriteSine(Path("sine.wav"), 1000, 1.0);
    InitWav(Path("paced.wav"), /*paced=*/true);
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ChannelPlay(channel, true));
    ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The mixer runs a playback buffer (0.5 s) ahead of the clock.
    EXPECT_GT(seconds, 0.4);
    EXPECT_TRUE(Free());
    const Wav wav = ReadWav(Path("paced.wav"));
    // What was heard: the sine, then the silence that let it reach the speakers.
    EXPECT_GE(wav.Frames(), size_t(44100));
    EXPECT_NEAR(MeasureFrequency(wav, 4410, 40000), 1000, 1);
}

TEST_F(DeviceTest, OptionsAreKeptAndClamped) {
    EXPECT_TRUE(SetConfig(kConfigBuffer, 10));
    EXPECT_EQ(GetConfig(kConfigBuffer), 50u);
    EXPECT_TRUE(SetConfig(kConfigBuffer, 800));
    EXPECT_EQ(GetConfig(kConfigBuffer), 800u);
    for (uint32_t option : {9u, 13u, 19u, 0x10001u, 0x10101u, 0x10102u, 0x10200u}) {
        EXPECT_TRUE(SetConfig(option, option == 19 ? 0 : 1));
        EXPECT_EQ(GetConfig(option), option == 19 ? 0u : 1u);
    }
    EXPECT_TRUE(SetConfigText(kConfigNetProxy, QStringLiteral("proxy:8080")));
    EXPECT_EQ(GetConfigText(kConfigNetProxy), QStringLiteral("proxy:8080"));
    SetConfigText(kConfigNetProxy, {}); // later tests in this process reach 127.0.0.1 directly
    EXPECT_EQ(PluginLoad(QStringLiteral("lib/aac-plugin.so"), 0), 0u);
    EXPECT_TRUE(PluginFree(0));
}

TEST_F(DeviceTest, CallsInTheWrongStateGiveTheirCodes) {
    WriteSine(Path("sine.wav"), 1000, 0.5);
    const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0); // measuring needs no output
    ASSERT_NE(channel, 0u);
    EXPECT_GT(ChannelGetLength(channel), 0);
    EXPECT_FALSE(ChannelPlay(channel, true));
    EXPECT_EQ(ErrorGetCode(), kErrorInit);
    EXPECT_FALSE(ChannelPlay(0xDEAD, true));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    EXPECT_EQ(ChannelGetPosition(0xDEAD), -1);
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
    EXPECT_LT(ChannelBytes2Seconds(0xDEAD, 8), 0);
    EXPECT_TRUE(ChannelFree(channel));
    EXPECT_TRUE(ChannelPlay(channel, true) == false && ErrorGetCode() == kErrorHandle);

    // Free releases every channel.
    InitNull();
    const ChannelHandle again = StreamCreateFile(Path("sine.wav"), 0);
    ASSERT_TRUE(ChannelPlay(again, true));
    EXPECT_TRUE(Free());
    EXPECT_FALSE(ChannelStop(again));
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
}
