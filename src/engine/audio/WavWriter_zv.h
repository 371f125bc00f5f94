#pragma once
// Writes stereo float frames into a RIFF WAVE file, as 16-bit PCM (clipped and rounded) or as
// 32-bit float. The header's sizes are rewritten now and then, so the file is valid while it
// grows, and at Close. Uses C stdio, not Qt, because the mixer thread writes through it.
//
// Thread: one thread at a time.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zv::audio {

class WavWriter {
public:
    enum class Sample { Int16, Float32 };

    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    /// Creates (or empties) the file. Throws EAudioError(kErrorCreate).
    void Open(const QString& path, uint32_t rate, Sample sample);
    /// Writes into an open, empty file; takes over fd (closed at Close, or here when it throws).
    /// name is for the error. Throws EAudioError(kErrorCreate).
    void Open(int fd, const QString& name, uint32_t rate, Sample sample);
    bool IsOpen() const noexcept { return file_ != nullptr; }
    /// Appends count frames. False on a write error or when the file reached 4 GB.
    bool Write(const float* frames, size_t count) noexcept;
    /// Writes the current sizes into the header.
    void UpdateHeader() noexcept;
    /// Completes the header and closes the file; false when anything could not be written.
    bool Close() noexcept;
    uint64_t FramesWritten() const noexcept { return frames_; }

private:
    void Start(std::FILE* file, uint32_t rate, Sample sample) noexcept;
    void WriteHeader() noexcept;

    std::FILE* file_ = nullptr;
    uint32_t rate_ = 44100;
    Sample sample_ = Sample::Int16;
    uint64_t frames_ = 0;
    uint32_t headerBytes_ = 0;
    std::vector<int16_t> pcm_; // conversion buffer, allocated at Open
};

} // namespace zv::audio
