#pragma once
// The abstract audio output and the table of output kinds. The mixer writes interleaved stereo
// float frames to one Output; each kind (PulseAudio, ALSA, null, WAV file) is one file here and
// one line of the table in OutputList.cpp.
//
// Thread: an Output is opened and closed by the control thread that runs Init/Free and used in
// between by the mixer thread only.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv::audio {

/// One device as the device list shows it.
struct OutputDevice {
    QString description; // what the list shows and ZEVO_OUTPUT_DEVICE names
    QString kind;        // "pulse", "alsa", "null", "wav"
    QString id;          // the kind's own name of the device (sink, PCM)
};

/// What an output needs to know besides its device.
struct OutputSettings {
    uint32_t rate = 44100;   // wanted rate; the output may choose another (Rate())
    uint32_t bufferMs = 500; // how much audio may be queued ahead of the speakers
    QString wavFile;         // the WAV output's file
    bool wavPaced = true;    // the WAV output paces itself like a sound card
};

class Output {
public:
    virtual ~Output() = default;
    /// Opens the device. Throws EAudioError (kErrorDriver when the device does not work,
    /// kErrorCreate when a file cannot be made).
    virtual void Open(const OutputSettings& settings) = 0;
    /// The rate the device runs at.
    virtual uint32_t Rate() const noexcept = 0;
    /// False when writes never wait (the unpaced WAV output): the mixer then runs as fast as it
    /// can and waits for the decoders instead of the clock.
    virtual bool Paced() const noexcept { return true; }
    /// Writes count stereo frames; waits while the device is full. False when the device failed.
    virtual bool Write(const float* frames, size_t count) noexcept = 0;
    /// Frames written but not yet heard.
    virtual size_t QueuedFrames() noexcept = 0;
    /// Nothing will be written for a while: the device may stop.
    virtual void Idle() noexcept {}
    /// Finishes the device (a file is completed). Safe to call twice.
    virtual void Close() noexcept = 0;
};

/// Appends the devices of every output kind, in the order of the table.
void EnumerateOutputs(std::vector<OutputDevice>& devices);
/// Creates an unopened output for device; nullptr for an unknown kind.
std::unique_ptr<Output> CreateOutput(const OutputDevice& device);
/// The devices "Default device" tries, in order: the PulseAudio server's default sink, then
/// ALSA "default".
std::vector<OutputDevice> DefaultOutputCandidates();

} // namespace zv::audio
