// The output kinds, in the order the device list shows them: sound servers first, then ALSA
// devices, then the outputs that need no sound card.

#include "engine/audio/output/AlsaOutput.h"
#include "engine/audio/output/NullOutput.h"
#include "engine/audio/output/Output.h"
#include "engine/audio/output/PulseOutput.h"
#include "engine/audio/output/WavOutput.h"

namespace zv::audio {

namespace {

// Binds a kind string, as stored in OutputDevice::kind, to that kind's static enumerator and a
// factory; the factory gets the whole device, but only pulse and alsa read its id.
struct OutputKind {
    const char* kind;
    void (*enumerate)(std::vector<OutputDevice>& devices);
    std::unique_ptr<Output> (*create)(const OutputDevice& device);
};

// Row order is both the order devices are listed and the order CreateOutput tests kinds; the null
// and wav factories ignore the device.
const OutputKind kOutputKinds[] = {
    {"pulse", &PulseOutput::Enumerate,
     [](const OutputDevice& d) -> std::unique_ptr<Output> { return std::make_unique<PulseOutput>(d.id); }},
    {"alsa", &AlsaOutput::Enumerate,
     [](const OutputDevice& d) -> std::unique_ptr<Output> { return std::make_unique<AlsaOutput>(d.id); }},
    {"null", &NullOutput::Enumerate,
     [](const OutputDevice&) -> std::unique_ptr<Output> { return std::make_unique<NullOutput>(); }},
    {"wav", &WavOutput::Enumerate,
     [](const OutputDevice&) -> std::unique_ptr<Output> { return std::make_unique<WavOutput>(); }},
};

} // namespace

void EnumerateOutputs(std::vector<OutputDevice>& devices) {
    for (const OutputKind& kind : kOutputKinds)
        kind.enumerate(devices);
}

// A linear scan with a case-sensitive comparison, so "Pulse" matches no row and gives nullptr.
std::unique_ptr<Output> CreateOutput(const OutputDevice& device) {
    for (const OutputKind& kind : kOutputKinds)
        if (device.kind == QLatin1String(kind.kind)) return kind.create(device);
    return nullptr;
}

// The PulseAudio candidate has an empty id, which PulseOutput::Open turns into the server's
// default sink.
std::vector<OutputDevice> DefaultOutputCandidates() {
    return {OutputDevice{QStringLiteral("PulseAudio default"), QStringLiteral("pulse"), QString()},
            OutputDevice{QStringLiteral("ALSA default"), QStringLiteral("alsa"), QStringLiteral("default")}};
}

} // namespace zv::audio
