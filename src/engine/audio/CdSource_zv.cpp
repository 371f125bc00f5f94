/*
 * Plays one CD track as a Source: the constructor resolves the 0-based track to its sector range
 * through libcdio and, for a physical drive, sets up a cdda view and a paranoia reader on the same
 * handle. Read turns the frame position into a sector, calls Fill to load up to 16 sectors into
 * buffer_ when that sector is not held, and converts the int16 samples to interleaved stereo
 * floats. Seek only moves the position; the next Read refills as needed.
 */
#include "engine/audio/CdSource_zv.h"

#include "engine/audio/AudioError_zv.h"
#include "engine/audio/CdLib_zv.h"

#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zv::audio {

namespace {
constexpr int32_t kSectorsPerRead = 16; // about 0.2 s of audio per read
constexpr float kScale = 1.0f / 32768.0f;
} // namespace

CdSource::CdSource(const QString& path, bool image, int track) {
    cdio_ = cdio::Open(path.toLocal8Bit().constData());
    if (!cdio_) throw EAudioError(kErrorNoCD, path);
    const track_t first = cdio_get_first_track_num(cdio_.get());
    const track_t count = cdio_get_num_tracks(cdio_.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) throw EAudioError(kErrorNoCD, path);
    // track is 0-based against the count; libcdio's number for it is first + track.
    if (track < 0 || track >= count) throw EAudioError(kErrorCDTrack);
    const track_t number = track_t(first + track);
    if (cdio_get_track_format(cdio_.get(), number) != TRACK_FORMAT_AUDIO) throw EAudioError(kErrorNotAudio);
    first_ = cdio_get_track_lsn(cdio_.get(), number);
    const lsn_t last = cdio_get_track_last_lsn(cdio_.get(), number);
    if (first_ == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < first_)
        throw EAudioError(kErrorNoCD, path);
    sectors_ = last - first_ + 1;

    if (!image) {
        // CDDA_MESSAGE_FORGETIT drops the cdda library's messages.
        cdda_.reset(cdio_cddap_identify_cdio(cdio_.get(), CDDA_MESSAGE_FORGETIT, nullptr));
        if (!cdda_ || cdio_cddap_open(cdda_.get()) != 0) throw EAudioError(kErrorNoCD, path);
        paranoia_.reset(cdio_paranoia_init(cdda_.get()));
        if (!paranoia_) throw EAudioError(kErrorMemory);
        // Full checking, but a sector that cannot be corrected is given up rather than retried
        // forever (a scratched disc keeps playing).
        cdio_paranoia_modeset(paranoia_.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }

    info_.rate = 44100;
    info_.origChans = 2;
    info_.origRes = 16;
    // Example: 15000 sectors are 15000 × 588 = 8820000 frames, 200 seconds at 44100 Hz.
    info_.lengthFrames = int64_t(sectors_) * kFramesPerSector;
    info_.format = QStringLiteral("cda");
    // Room for 16 sectors of int16 samples: 16 × 2352 / 2 = 18816 samples, or 9408 stereo frames.
    buffer_.resize(size_t(kSectorsPerRead) * kBytesPerSector / 2);
}

CdSource::~CdSource() {
    // Paranoia and its drive view go before the CdIo_t they read from.
    paranoia_.reset();
    cdda_.reset();
}

bool CdSource::Fill(int32_t sector) noexcept {
    // Clamped to the track: with 15000 sectors, a fill at sector 14992 reads 8; at or past the end
    // it reads none and fails.
    const int32_t count = std::min(kSectorsPerRead, sectors_ - sector);
    if (count <= 0) return false;
    const lsn_t lsn = first_ + sector;
    if (paranoia_) {
        // paranoiaNext_ starts at -1, so the first fill always seeks; sequential fills continue
        // without one.
        if (sector != paranoiaNext_) cdio_paranoia_seek(paranoia_.get(), lsn, SEEK_SET);
        for (int32_t i = 0; i < count; ++i) {
            // Checked per sector so Interrupt can cut a slow corrected read short; the failure
            // then ends the track in Read.
            if (interrupted_) return false;
            const int16_t* data = cdio_paranoia_read(paranoia_.get(), nullptr);
            if (!data) return false;
            // Paranoia delivers samples in the machine's byte order.
            std::memcpy(buffer_.data() + size_t(i) * (kBytesPerSector / 2), data, kBytesPerSector);
        }
        paranoiaNext_ = sector + count;
    } else {
        if (cdio_read_audio_sectors(cdio_.get(), buffer_.data(), lsn, uint32_t(count)) != DRIVER_OP_SUCCESS)
            return false;
        // Image data is stored as on the disc: little-endian samples.
        for (int32_t i = 0; i < count * kBytesPerSector / 2; ++i)
            buffer_[size_t(i)] = qFromLittleEndian(buffer_[size_t(i)]);
    }
    bufferSector_ = sector;
    bufferSectors_ = count;
    return true;
}

size_t CdSource::Read(float* out, size_t frames) noexcept {
    size_t done = 0;
    while (done < frames && !AtEnd()) {
        const int32_t sector = int32_t(position_ / kFramesPerSector);
        // Example: position 10000 is sector 17; with sectors 16 to 31 buffered, the offset is
        // 10000 - 16 × 588 = 592 frames, leaving 9408 - 592 = 8816 available.
        if (bufferSector_ < 0 || sector < bufferSector_ || sector >= bufferSector_ + bufferSectors_) {
            if (!Fill(sector)) {
                // An unreadable stretch ends the track: the channel reports its end.
                failed_ = true;
                break;
            }
        }
        const int64_t offset = position_ - int64_t(bufferSector_) * kFramesPerSector;
        const int64_t available = int64_t(bufferSectors_) * kFramesPerSector - offset;
        const size_t take = size_t(std::min<int64_t>(available, int64_t(frames - done)));
        const int16_t* in = buffer_.data() + offset * 2;
        for (size_t i = 0; i < take * 2; ++i)
            out[done * 2 + i] = float(in[i]) * kScale;
        done += take;
        position_ += int64_t(take);
    }
    return done;
}

void CdSource::Seek(int64_t frame) {
    // A frame equal to the track's length is allowed and leaves the source at its end. Clearing
    // failed_ lets a seek retry after an unreadable stretch.
    if (frame < 0 || frame > info_.lengthFrames) throw EAudioError(kErrorPosition);
    position_ = frame;
    failed_ = false;
}

std::optional<int64_t> CdSource::FilePosition(uint32_t mode) const {
    switch (mode) {
    case kFilePosCurrent:
        // Four bytes per frame: two channels of 16-bit samples.
        return position_ * 4;
    case kFilePosDownload:
    case kFilePosEnd:
        return int64_t(sectors_) * kBytesPerSector;
    case kFilePosStart:
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace zv::audio
