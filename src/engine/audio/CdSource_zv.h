#pragma once
// A source that reads one audio track of a CD drive or disc image: 44.1 kHz 16-bit stereo
// converted to float. A physical drive is read through libcdio-paranoia (jitter and scratch
// correction); an image holds exact data and is read sector by sector, always clamped to the
// track, because a read past the end of an image reports success with the buffer untouched.
//
// Thread: as Source.

#include "engine/audio/Source_zv.h"
#include "engine/audio/cdio/Cdio.h"

#include <QString>
#include <atomic>
#include <vector>

namespace zv::audio {

class CdSource final : public Source {
public:
    /// Opens track (0-based) of the drive or image at path. Throws EAudioError: kErrorDevice
    /// (no such drive), 12 "No CD in drive" (nothing readable), 13 "Invalid track number",
    /// 17 "Not an audio track".
    CdSource(const QString& path, bool image, int track);
    ~CdSource() override;

    size_t Read(float* out, size_t frames) noexcept override;
    bool AtEnd() noexcept override { return position_ >= info_.lengthFrames || failed_; }
    void Seek(int64_t frame) override;
    /// The track as a file of raw 16-bit audio: its size is the track's bytes (so the bit rate
    /// comes out as 1411 kbit/s), the current position the bytes read so far.
    std::optional<int64_t> FilePosition(uint32_t mode) const override;
    void Interrupt() noexcept override { interrupted_ = true; }

    static constexpr int kFramesPerSector = 588;
    static constexpr int kBytesPerSector = 2352;

private:
    /// Reads the sectors from sector on into buffer_; false on a read error.
    bool Fill(int32_t sector) noexcept;

    cdio::Cdio cdio_;
    cdio::CddaDrive cdda_;
    cdio::Paranoia paranoia_;
    int32_t first_ = 0;   // first sector of the track
    int32_t sectors_ = 0; // sectors of the track
    int64_t position_ = 0;
    std::vector<int16_t> buffer_; // samples of the sectors read last
    int32_t bufferSector_ = -1;   // first sector in buffer_
    int32_t bufferSectors_ = 0;
    int32_t paranoiaNext_ = -1; // the sector paranoia reads next without a seek
    bool failed_ = false;
    std::atomic<bool> interrupted_{false};
};

} // namespace zv::audio
