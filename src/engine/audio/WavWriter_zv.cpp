/*
 * Writes stereo WAV files as 16-bit PCM or 32-bit float. Open creates or adopts a stdio file, and
 * Start writes a header with zero sizes. Write appends frames and counts them in frames_. Close
 * calls UpdateHeader, which seeks back and rewrites the header with the final sizes. After that
 * the file is flushed and closed, and Close reports whether every step succeeded.
 */
#include "engine/audio/WavWriter_zv.h"

#include "engine/audio/AudioError_zv.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace zv::audio {

namespace {

constexpr size_t kChunkFrames = 4096;
// Keeps the data size within the 32-bit RIFF size fields, with 4096 bytes left for the header.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 4096;

// All RIFF fields are little-endian, so the low byte goes first.
void Put16(uint8_t*& p, uint16_t v) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}
void Put32(uint8_t*& p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p, uint16_t(v >> 16));
}
void PutTag(uint8_t*& p, const char* tag) {
    std::memcpy(p, tag, 4);
    p += 4;
}

} // namespace

void WavWriter::Open(const QString& path, uint32_t rate, Sample sample) {
    Close();
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) throw EAudioError(kErrorCreate, path);
    Start(file, rate, sample);
}

void WavWriter::Open(int fd, const QString& name, uint32_t rate, Sample sample) {
    Close();
    // On success the FILE owns fd and fclose closes it; on failure fd is closed here so it is not
    // leaked.
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        throw EAudioError(kErrorCreate, name);
    }
    Start(file, rate, sample);
}

void WavWriter::Start(std::FILE* file, uint32_t rate, Sample sample) noexcept {
    file_ = file;
    rate_ = rate;
    sample_ = sample;
    frames_ = 0;
    pcm_.assign(kChunkFrames * 2, 0);
    // The header written here says 0 frames; Close rewrites it once the count is known.
    WriteHeader();
}

void WavWriter::WriteHeader() noexcept {
    const bool isFloat = sample_ == Sample::Float32;
    const uint16_t bytesPerSample = isFloat ? 4 : 2;
    const uint64_t dataBytes = frames_ * 2 * bytesPerSample;
    uint8_t header[64];
    uint8_t* p = header;
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;
    // The header is 44 bytes for PCM (12 + 8 + 16 + 8) and 58 bytes for float (12 + 8 + 18 + 12 +
    // 8), both within the 64-byte buffer.
    headerBytes_ = 12 + 8 + fmtBytes + factBytes + 8;
    PutTag(p, "RIFF");
    Put32(p, uint32_t(headerBytes_ - 8 + dataBytes));
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    Put32(p, fmtBytes);
    Put16(p, isFloat ? 3 : 1); // IEEE float or PCM
    Put16(p, 2);
    Put32(p, rate_);
    Put32(p, rate_ * 2 * bytesPerSample);
    Put16(p, uint16_t(2 * bytesPerSample));
    Put16(p, uint16_t(8 * bytesPerSample));
    if (isFloat) {
        Put16(p, 0); // no extension
        PutTag(p, "fact");
        Put32(p, 4);
        // The fact chunk gets the sample count over both channels, frames_ * 2.
        Put32(p, uint32_t(frames_ * 2));
    }
    PutTag(p, "data");
    Put32(p, uint32_t(dataBytes));
    std::fwrite(header, 1, size_t(p - header), file_);
}

bool WavWriter::Write(const float* frames, size_t count) noexcept {
    if (!file_) return false;
    const size_t bytesPerFrame = sample_ == Sample::Float32 ? 8 : 4;
    // The limit is checked before writing, so a call that would pass it writes nothing and returns
    // false.
    if ((frames_ + count) * bytesPerFrame > kMaxDataBytes) return false;
    if (sample_ == Sample::Float32) {
        // Float frames are written as they lie in memory.
        if (std::fwrite(frames, bytesPerFrame, count, file_) != count) return false;
    } else {
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(kChunkFrames, count - done);
            const float* in = frames + 2 * done;
            for (size_t i = 0; i < 2 * n; ++i) {
                // Out-of-range samples are clamped and lrint rounds to nearest, for example 1.5
                // becomes 32767 and -1.5 becomes -32767.
                const float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
                pcm_[i] = int16_t(std::lrint(v));
            }
            if (std::fwrite(pcm_.data(), bytesPerFrame, n, file_) != n) return false;
            done += n;
        }
    }
    frames_ += count;
    return true;
}

void WavWriter::UpdateHeader() noexcept {
    if (!file_) return;
    // Remembers the end of the data so that writing can go on after the header rewrite.
    const long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    WriteHeader();
    std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
}

bool WavWriter::Close() noexcept {
    if (!file_) return true;
    UpdateHeader();
    // The flush and error flag are checked before fclose, so a failed buffered write still makes
    // Close return false.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    return std::fclose(std::exchange(file_, nullptr)) == 0 && written;
}

} // namespace zv::audio
