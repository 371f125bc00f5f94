/*
 * Renders a file offline by pulling decoded float stereo frames from a decoding channel and
 * writing them as a WAV file. The frames come straight through when no rate change is needed, and
 * through a RateConverter otherwise. Feed caps the source frames at the requested length and marks
 * the end, and it serves both as a direct reader and as the converter's pull callback. The channel
 * lives in a ChannelGuard, so every throw frees it. The output goes through a QSaveFile, which
 * only replaces the target after the data is flushed and synced.
 */
#include "engine/audio/Render_zv.h"

#include "core/Util_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/RateConverter_zv.h"
#include "engine/audio/WavWriter_zv.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace zv::audio {

namespace {

constexpr size_t kBlockFrames = 4096;

/// Owns a channel handle of the flat interface.
class ChannelGuard {
public:
    explicit ChannelGuard(ChannelHandle handle = 0) : handle_(handle) {}
    ChannelGuard(const ChannelGuard&) = delete;
    ChannelGuard& operator=(const ChannelGuard&) = delete;
    ~ChannelGuard() {
        if (handle_) ChannelFree(handle_);
    }
    ChannelHandle get() const { return handle_; }
    ChannelHandle release() { return std::exchange(handle_, 0); }
    void reset(ChannelHandle handle) {
        if (handle_) ChannelFree(handle_);
        handle_ = handle;
    }

private:
    ChannelHandle handle_;
};

// Turns a failed call of the flat interface into an EAudioError carrying that interface's last
// error code.
void Check(bool ok) {
    if (!ok) throw EAudioError(ErrorGetCode());
}

/// Pulls decoded frames out of a decoding channel, at most budget frames in all.
struct Feed {
    ChannelHandle channel = 0;
    int64_t budget = -1; // -1: no limit
    std::vector<float> buffer = std::vector<float>(kBlockFrames * 2);
    bool ended = false;

    size_t Read(float* out, size_t frames) {
        if (ended) return 0;
        // The budget counts source frames before conversion; once it reaches 0, the next call ends
        // the feed.
        if (budget >= 0) frames = size_t(std::min<int64_t>(int64_t(frames), budget));
        if (frames == 0) {
            ended = true;
            return 0;
        }
        // A stereo float frame is 8 bytes (2 × 4), so the byte count asked for is frames * 8 and
        // bytes / 8 is the frame count.
        const int32_t bytes = ChannelGetData(channel, out, uint32_t(frames * 8));
        if (bytes <= 0) {
            ended = true;
            return 0;
        }
        const size_t got = size_t(bytes) / 8;
        if (budget >= 0) budget -= int64_t(got);
        return got;
    }

    // The converter's pull callback always hands out the same buffer, so the converter may rely on
    // it only until its next pull.
    static long Pull(void* context, float** data) {
        auto* self = static_cast<Feed*>(context);
        *data = self->buffer.data();
        return long(self->Read(self->buffer.data(), kBlockFrames));
    }
};

} // namespace

RenderResult RenderFile(const RenderOptions& options) {
    if (options.speedPercent < 10 || options.speedPercent > 1000) throw EAudioError(kErrorIllegalParam);
    if (options.rate != 0 && (options.rate < 8000 || options.rate > 384000))
        throw EAudioError(kErrorFrequency);

    // The output never opens over the input: the render would cut off what it reads.
    if (IsSameFile(options.input, options.output))
        throw EAudioError(kErrorCreate, options.output + QStringLiteral(" is the input file"));

    // Prescan is requested for reversed playback, which reads from the end of the file.
    ChannelGuard channel(StreamCreateFile(options.input, kStreamDecode | kSampleFloat |
                                                             (options.reverse ? kStreamPrescan : 0)));
    Check(channel.get() != 0);
    if (options.reverse) {
        const ChannelHandle reversed = FxReverseCreate(channel.get(), 2.0f, kStreamDecode);
        Check(reversed != 0);
        // The original handle is released first so that reset does not free it; after this the
        // guard owns only the reversed channel.
        channel.release(); // freed by the reverse channel
        channel.reset(reversed);
    }
    ChannelInfo info;
    Check(ChannelGetInfo(channel.get(), info));
    if (options.startSeconds >= 0) {
        const int64_t bytes = ChannelSeconds2Bytes(channel.get(), options.startSeconds);
        Check(bytes >= 0 && ChannelSetPosition(channel.get(), bytes));
    }

    Feed feed;
    feed.channel = channel.get();
    // The length is turned into source frames, for example 2.5 s at 44100 Hz is 110250 frames.
    if (options.lengthSeconds >= 0) feed.budget = int64_t(std::llround(options.lengthSeconds * info.freq));

    RenderResult result;
    result.sourceRate = info.freq;
    result.rate = options.rate ? options.rate : info.freq;
    const double freq = double(info.freq) * options.speedPercent / 100.0;
    // Example: a 44100 Hz file at speed 200 with rate 0 gives freq 88200 and ratio 0.5, half as
    // many output frames.
    const double ratio = result.rate / freq;

    // The output is written to a temporary file that replaces it only when complete: a failed
    // or interrupted render leaves an existing file as it was.
    QSaveFile output(options.output);
    if (!output.open(QIODevice::WriteOnly)) throw EAudioError(kErrorCreate, options.output);
    WavWriter writer;
    // The writer gets its own descriptor, so its fclose does not close the QSaveFile handle that
    // the fsync and commit after it still need.
    writer.Open(::dup(output.handle()), options.output, result.rate,
                options.floatSamples ? WavWriter::Sample::Float32 : WavWriter::Sample::Int16);
    std::vector<float> block(kBlockFrames * 2);
    // At ratio 1 the converter is skipped and the decoded frames are written unchanged.
    if (ratio == 1.0) {
        for (size_t got; (got = feed.Read(block.data(), kBlockFrames)) > 0;)
            if (!writer.Write(block.data(), got)) throw EAudioError(kErrorCreate, options.output);
    } else {
        RateConverter converter;
        converter.Open(&Feed::Pull, &feed);
        for (size_t got; (got = converter.Read(ratio, block.data(), kBlockFrames)) > 0;)
            if (!writer.Write(block.data(), got)) throw EAudioError(kErrorCreate, options.output);
    }
    result.frames = writer.FramesWritten();
    // The order matters: Close writes the final header and flushes, fsync puts it on disk, and
    // only then commit renames over the target.
    if (!writer.Close() || ::fsync(output.handle()) != 0 || !output.commit())
        throw EAudioError(kErrorCreate, options.output);
    return result;
}

} // namespace zv::audio
