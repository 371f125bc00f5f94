#pragma once
// Output to a PulseAudio (or PipeWire) sink through the asynchronous client API: float stereo,
// a target latency of the playback buffer length, corked while idle. Never starts a server.

#include "engine/audio/output/Output.h"
#include "engine/audio/pulse/Pulse.h"

namespace zv::audio {

class PulseOutput final : public Output {
public:
    /// sink: the sink's name, empty for the server's default.
    explicit PulseOutput(QString sink) : sink_(std::move(sink)) {}
    ~PulseOutput() override { Close(); }
    /// Lists the server's sinks ("PulseAudio: description"); nothing when no server answers.
    static void Enumerate(std::vector<OutputDevice>& devices);

    void Open(const OutputSettings& settings) override;
    uint32_t Rate() const noexcept override { return rate_; }
    bool Write(const float* frames, size_t count) noexcept override;
    size_t QueuedFrames() noexcept override;
    void Idle() noexcept override;
    void Close() noexcept override;

private:
    static void Signal(pa_stream* stream, void* userdata);
    static void SignalWrite(pa_stream* stream, size_t bytes, void* userdata);

    QString sink_;
    pulse::Connection connection_;
    pulse::Stream stream_;
    uint32_t rate_ = 44100;
    bool corked_ = false;
};

} // namespace zv::audio
