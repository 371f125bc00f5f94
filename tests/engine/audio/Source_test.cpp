// A source of our own plugged into a channel through AudioSystem::AddChannel, as network and
// CD sources do: the mixer plays it, reports its stalls and passes on its metadata.

#include "AudioTestSupport.h"

#include "engine/audio/AudioError_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/AudioSystem_zv.h"
#include "engine/audio/Source_zv.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

using namespace zv::audio;
using namespace zvtest;

namespace {

/// A live 440 Hz tone that delivers nothing while gap_ is set and announces a title at its start.
class LiveSource final : public Source {
public:
    // A length of -1 marks a stream with no known length; the test expects ChannelGetLength to
    // pass it on together with kErrorNotAvailable.
    explicit LiveSource(std::atomic<bool>& gap) : gap_(gap) {
        info_.rate = 44100;
        info_.lengthFrames = -1;
        info_.format = QStringLiteral("live");
    }
    // Writes interleaved stereo with the same sample on both channels. It returns 0 while gap_ is
    // set or once 3 s (132300 frames) are out; while gap_ is set AtEnd stays false, which the test
    // expects to show as a stall.
    size_t Read(float* out, size_t frames) noexcept override {
        if (gap_ || produced_ >= 44100 * 3) return 0;
        for (size_t i = 0; i < frames; ++i, ++produced_)
            out[2 * i] = out[2 * i + 1] =
                float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(produced_) / 44100));
        return frames;
    }
    bool AtEnd() noexcept override { return produced_ >= 44100 * 3; }
    // Every seek throws kErrorPosition; the test checks that ChannelSetPosition fails with that
    // code.
    void Seek(int64_t) override { throw EAudioError(kErrorPosition); }
    // Hands out the title on the first call only and returns false after that.
    bool TakeMetadata(std::string& text) override {
        if (announced_) return false;
        announced_ = true;
        text = "StreamTitle='Live';";
        return true;
    }

private:
    // A reference to the test's flag, which the test flips while the mixer reads it; the flag must
    // outlive the source.
    std::atomic<bool>& gap_;
    int64_t produced_ = 0;
    bool announced_ = false;
};

struct Events {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::string>> list; // sync kind, data
};
// A global, because OnSync is a plain function that gets no context besides its two values; the
// mutex guards the list between the callbacks and the test's reads.
Events gEvents;

// The last argument is the value given to ChannelSetSync, here the sync type itself. Meta data is
// a C string copied into the list, and any other data is stored as decimal text.
void OnSync(SyncHandle, ChannelHandle, uintptr_t data, uintptr_t kind) {
    std::lock_guard lock(gEvents.mutex);
    if (kind == kSyncMeta)
        gEvents.list.emplace_back(kSyncMeta, reinterpret_cast<const char*>(data));
    else
        gEvents.list.emplace_back(uint32_t(kind), std::to_string(data));
}

class SourceTest : public AudioTest {};

} // namespace

TEST_F(SourceTest, LiveSourceStallsResumesAndSendsItsTitle) {
    {
        std::lock_guard lock(gEvents.mutex);
        // gEvents outlives every test, so it is emptied before this one starts.
        gEvents.list.clear();
    }
    InitNull();
    std::atomic<bool> gap{true};
    const ChannelHandle channel = AudioSystem::Instance().AddChannel(std::make_unique<LiveSource>(gap), 0);
    EXPECT_EQ(ChannelGetLength(channel), -1);
    EXPECT_EQ(ErrorGetCode(), kErrorNotAvailable);
    for (uint32_t type : {kSyncStall, kSyncMeta, kSyncEnd})
        ASSERT_NE(ChannelSetSync(channel, type, 0, &OnSync, type), 0u);
    ASSERT_TRUE(ChannelPlay(channel, false));
    ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStalled; }, 3000));
    gap = false;
    ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActivePlaying; }, 3000));
    ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }, 10000));
    ASSERT_TRUE(Wait([&] {
        std::lock_guard lock(gEvents.mutex);
        return !gEvents.list.empty() && gEvents.list.back().first == kSyncEnd;
    }));
    std::lock_guard lock(gEvents.mutex);
    // The two stall events carry 0, then 1, for the stall and the resume the test waited through;
    // the title comes once, and the end event closes the list.
    std::vector<std::pair<uint32_t, std::string>> expected{
        {kSyncStall, "0"}, {kSyncStall, "1"}, {kSyncMeta, "StreamTitle='Live';"}, {kSyncEnd, "0"}};
    EXPECT_EQ(gEvents.list, expected);
    EXPECT_FALSE(ChannelSetPosition(channel, 0));
    EXPECT_EQ(ErrorGetCode(), kErrorPosition);
}
