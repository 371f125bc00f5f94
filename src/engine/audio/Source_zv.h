#pragma once
// The abstract source of a channel's samples. A source delivers interleaved stereo 32-bit float
// frames at its own rate, in the order they are played; files (FFmpeg) come now, network and CD
// sources plug in later through the same class, and the mixer never knows which it reads.
//
// Thread: a source is used by one thread at a time (its channel serialises the feeder thread and
// the API calls); only Interrupt() may be called from any thread.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zv::audio {

/// What a source knows about itself after opening.
struct SourceInfo {
    uint32_t rate = 44100;     // Hz of the delivered frames
    uint32_t origChans = 2;    // channels before mixing to stereo
    uint32_t origRes = 0;      // bits per sample of the source, 0 when not meaningful
    uint32_t bitrate = 0;      // kbit/s, 0 when unknown
    int64_t lengthFrames = -1; // frames in play order, -1 when unknown (live streams)
    QString format;            // short format name ("mp3", "flac")
    QString fileName;          // empty for other sources
};

class Source {
public:
    virtual ~Source() = default;

    const SourceInfo& Info() const noexcept { return info_; }

    /// Reads up to frames stereo frames into out (2 * frames floats). Returns the number read;
    /// 0 means the end when AtEnd() is true, or "nothing yet" (a live stream). Never throws:
    /// undecodable data is skipped, and a source that cannot go on reports its end.
    virtual size_t Read(float* out, size_t frames) noexcept = 0;
    /// True when no further frame will come. May decode ahead to find out, so that a reader
    /// knows of the end together with the last frame.
    virtual bool AtEnd() noexcept = 0;
    /// Moves to frame (play order) so that the next Read starts exactly there.
    /// Throws EAudioError(kErrorPosition) when frame is outside the source or it cannot seek.
    virtual void Seek(int64_t frame) = 0;
    /// True when positions count backwards from the end of the material (reverse playback):
    /// the channel reports position = length - frames played.
    virtual bool Reversed() const noexcept { return false; }
    /// Positions in the underlying file (kFilePos... modes), when the source has them.
    virtual std::optional<int64_t> FilePosition(uint32_t mode) const {
        (void)mode;
        return std::nullopt;
    }
    /// New metadata text since the last call (live streams), in the system code page.
    virtual bool TakeMetadata(std::string& text) {
        (void)text;
        return false;
    }
    /// Frames a stalled channel must have buffered before it resumes; 0 = any. Called on the
    /// mixer thread while another thread reads: must be thread-safe and cheap.
    virtual int64_t ResumeFrames() const noexcept { return 0; }
    /// Asks a Read or Seek blocked on I/O to give up soon. Thread-safe.
    virtual void Interrupt() noexcept {}

protected:
    SourceInfo info_;
};

} // namespace zv::audio
