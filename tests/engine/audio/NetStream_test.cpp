// Network streams of the audio layer against the test server on 127.0.0.1: a title is reported
// with the audio it belongs to, a live stream has no length and cannot seek, and addresses that
// give no stream fail with the right error.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>
#include <numbers>
#include <vector>

using namespace zv::audio;
using namespace zvtest;

namespace {

struct Reported {
    std::string text;
    int64_t framesBefore; // frames read before the read in which it came
};
std::vector<Reported> gReported;
int64_t gFramesRead = 0;

void OnMeta(SyncHandle, ChannelHandle, uintptr_t data, uintptr_t) {
    gReported.push_back({reinterpret_cast<const char*>(data), gFramesRead});
}

class NetStreamTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        SetConfig(kConfigNetTimeout, 1000);
        SetConfig(kConfigNetBuffer, 1000);
        server_ = std::make_unique<RadioServer>(QFileInfo(Path(QStringLiteral("x"))).absolutePath());
        ASSERT_GT(server_->Port(), 0) << "the test server (python3) did not start";
    }
    std::unique_ptr<RadioServer> server_;
};

} // namespace

TEST_F(NetStreamTest, ATitleComesWithTheAudioItBelongsTo) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is needed to make the MP3";
    // 2 s at 440 Hz, then 2 s at 880 Hz; at 128 kbit/s the second tone starts 32000 bytes in,
    // where the server switches the title from A to B.
    WriteWav(Path(QStringLiteral("steps.wav")), 44100, 2, 4 * 44100, [](size_t i, int) {
        const double frequency = i < 2 * 44100 ? 440 : 880;
        return float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / 44100));
    });
    ASSERT_TRUE(Ffmpeg(Path(QStringLiteral("steps.wav")), {"-b:a", "128k", "-id3v2_version", "0"},
                       Path(QStringLiteral("steps.mp3"))));
    gReported.clear();
    gFramesRead = 0;
    const ChannelHandle channel = StreamCreateURL(
        server_->Url(QStringLiteral("/stream/steps.mp3?metaint=1000&every=32000&titles=A%7CB")),
        kStreamDecode);
    ASSERT_NE(channel, 0u) << ErrorGetCode();
    EXPECT_EQ(ChannelGetLength(channel), -1);
    EXPECT_FALSE(ChannelSetPosition(channel, ChannelSeconds2Bytes(channel, 1.0)));
    EXPECT_EQ(ErrorGetCode(), kErrorPosition);
    ASSERT_NE(ChannelSetSync(channel, kSyncMeta, 0, &OnMeta, 0), 0u);

    std::vector<float> left;
    std::vector<float> block(2 * 1024);
    for (int32_t bytes; (bytes = ChannelGetData(channel, block.data(), uint32_t(block.size() * 4))) > 0;) {
        for (int32_t i = 0; i < bytes / 8; ++i)
            left.push_back(block[size_t(2 * i)]);
        gFramesRead += bytes / 8;
    }
    ChannelFree(channel);
    ASSERT_NEAR(double(left.size()) / 44100, 4.0, 0.1);

    // Where the decoded audio turns to 880 Hz: the first 10 ms window with more than 12 crossings.
    int64_t change = -1;
    for (size_t start = 0; start + 441 < left.size() && change < 0; start += 441) {
        int crossings = 0;
        for (size_t i = start + 1; i < start + 441; ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        if (crossings > 12) change = int64_t(start);
    }
    ASSERT_GT(change, 44100);
    ASSERT_EQ(gReported.size(), 2u);
    EXPECT_EQ(gReported[0].text, "StreamTitle='A';");
    EXPECT_LT(gReported[0].framesBefore, 44100 / 5);
    EXPECT_EQ(gReported[1].text, "StreamTitle='B';");
    EXPECT_NEAR(double(gReported[1].framesBefore), double(change), 0.15 * 44100);
}

TEST_F(NetStreamTest, AddressesWithoutAStreamFail) {
    struct Case {
        QString url;
        int error;
    };
    const Case cases[] = {
        {QStringLiteral("ftp://127.0.0.1/file.mp3"), kErrorFileOpen},
        {QStringLiteral("no address at all"), kErrorFileOpen},
        {server_->Url(QStringLiteral("/file/missing.mp3")), kErrorFileOpen},
        {QStringLiteral("http://127.0.0.1:9/"), kErrorNoInternet}, // the discard port: nobody listens
        {server_->Url(QStringLiteral("/silent")), kErrorTimeout},
        {server_->Url(QStringLiteral("/garbage")), kErrorFileFormat},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(StreamCreateURL(c.url, 0), 0u) << c.url.toStdString();
        EXPECT_EQ(ErrorGetCode(), c.error) << c.url.toStdString();
        EXPECT_LT(clock.elapsed(), 10000) << c.url.toStdString();
    }
}
