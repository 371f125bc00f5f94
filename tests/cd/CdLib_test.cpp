// The audio layer's CD calls on disc images made by the test.

#include "DiscImage.h"
#include "TestSupport.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/CdLib_zv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv::audio;

namespace {

// Each test gets its own temporary folder with the standard image registered as drive_.
class CdLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        drive_ = CDAddImage(MakeDiscImage(dir_.path(), StandardDisc()));
        ASSERT_GE(drive_, 0);
    }
    QTemporaryDir dir_;
    int drive_ = -1;
};

TEST_F(CdLibTest, AnImageIsAClosedReadyDriveWithItsTracksAndCddbIdentification) {
    // Registering the same .cue path again returns the number it already has, not a new drive.
    EXPECT_EQ(CDAddImage(dir_.path() + QStringLiteral("/disc.cue")), drive_)
        << "the same image keeps its number";
    EXPECT_EQ(*CDGetDriveName(drive_), dir_.path() + QStringLiteral("/disc.cue"));
    EXPECT_TRUE(CDGetDriveDescription(drive_)->contains(QStringLiteral("disc.cue")));
    EXPECT_FALSE(CDDoorIsOpen(drive_));
    EXPECT_FALSE(CDDoorIsLocked(drive_));
    EXPECT_TRUE(CDIsReady(drive_));
    EXPECT_EQ(CDGetTracks(drive_), 3);
    // Track lengths are in bytes: 150 sectors × 2352 bytes = 352800. The data track gives -1, and
    // the error code says why.
    EXPECT_EQ(CDGetTrackLength(drive_, 0), 150 * 2352);
    EXPECT_EQ(CDGetTrackLength(drive_, 1), 225 * 2352);
    EXPECT_EQ(CDGetTrackLength(drive_, 2), -1);
    EXPECT_EQ(ErrorGetCode(), kErrorNotAudio);
    // Start frames 150, 300, 525 (seconds 2, 4, 7: digit sum 13), lead-out at frame 600 (8 s),
    // playing time 8 - 2 = 6 s: id 0x0d000603.
    EXPECT_EQ(*CDGetID(drive_, kCdIdCddb), QStringLiteral("0d000603 3 150 300 525 8"));
}

TEST_F(CdLibTest, ADecodingChannelDeliversTheTrackSampleForSample) {
    // Track numbers count from 0, so track 1 is the 1000 Hz, 225-sector track.
    const ChannelHandle channel = CDStreamCreate(drive_, 1, kStreamDecode | kSampleFloat);
    ASSERT_NE(channel, 0u) << ErrorGetCode();
    // 588 frames a sector, each frame two float channels of 4 bytes: 225 × 588 × 8 = 1058400
    // bytes.
    EXPECT_EQ(ChannelGetLength(channel), 225 * 588 * 8);
    const std::vector<int16_t> expected = ImageTrackSamples(StandardDisc()[1]);
    std::vector<float> got;
    std::vector<float> block(8192);
    for (;;) {
        const int32_t bytes = ChannelGetData(channel, block.data(), uint32_t(block.size() * sizeof(float)));
        if (bytes <= 0) break;
        got.insert(got.end(), block.begin(), block.begin() + bytes / 4);
    }
    ASSERT_EQ(got.size(), expected.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Float samples are the 16-bit values divided by 32768, so scaling back is exact. The
        // right channel equals the left because the image stores each sample twice.
        ASSERT_EQ(got[2 * i] * 32768.0f, float(expected[i])) << "frame " << i;
        ASSERT_EQ(got[2 * i + 1], got[2 * i]) << "frame " << i;
    }
    // A seek lands exactly on its frame.
    ASSERT_TRUE(ChannelSetPosition(channel, 1000 * 8));
    float frame[2];
    ASSERT_EQ(ChannelGetData(channel, frame, sizeof(frame)), int32_t(sizeof(frame)));
    EXPECT_EQ(frame[0] * 32768.0f, float(expected[1000]));
    ChannelFree(channel);
}

TEST_F(CdLibTest, FailuresNameTheirCause) {
    struct Case {
        const char* name;
        int drive;
        int track;
        int error;
    };
    // Tracks count from 0, so 3 is one past the last of three tracks.
    const Case cases[] = {
        {"data track", drive_, 2, kErrorNotAudio},
        {"track after the last", drive_, 3, kErrorCDTrack},
        {"negative track", drive_, -1, kErrorCDTrack},
        {"no such drive", 99, 0, kErrorDevice},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDStreamCreate(c.drive, c.track, kStreamDecode), 0u) << c.name;
        EXPECT_EQ(ErrorGetCode(), c.error) << c.name;
    }
    EXPECT_FALSE(CDGetDriveDescription(99));
    EXPECT_EQ(CDAddImage(dir_.path() + QStringLiteral("/missing.cue")), -1);

    // An image whose files went away is a drive without a disc.
    QFile::remove(dir_.path() + QStringLiteral("/disc.cue"));
    EXPECT_FALSE(CDIsReady(drive_));
    EXPECT_FALSE(CDGetID(drive_, kCdIdCddb));
    EXPECT_EQ(ErrorGetCode(), kErrorNoCD);
    EXPECT_EQ(CDGetTracks(drive_), -1);
}

} // namespace
