#pragma once
// Output to an ALSA PCM ("default", "plughw:...", ...), 32-bit float or 16-bit stereo,
// blocking writes, a buffer of the playback buffer length.

#include "engine/audio/alsa/Pcm.h"
#include "engine/audio/output/Output.h"

#include <vector>

namespace zv::audio {

class AlsaOutput final : public Output {
public:
    explicit AlsaOutput(QString pcmName) : name_(std::move(pcmName)) {}
    /// Lists the ALSA output PCMs worth choosing ("ALSA: name").
    static void Enumerate(std::vector<OutputDevice>& devices);

    void Open(const OutputSettings& settings) override;
    uint32_t Rate() const noexcept override { return rate_; }
    bool Write(const float* frames, size_t count) noexcept override;
    size_t QueuedFrames() noexcept override;
    void Idle() noexcept override;
    void Close() noexcept override { pcm_.reset(); }

private:
    bool WriteRaw(const void* data, size_t count) noexcept;

    QString name_;
    alsa::Pcm pcm_;
    uint32_t rate_ = 44100;
    bool float_ = true;
    std::vector<int16_t> pcm16_; // conversion buffer for 16-bit devices
};

} // namespace zv::audio
