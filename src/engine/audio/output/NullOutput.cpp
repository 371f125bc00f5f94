/*
 * Paces writes with a clock instead of a device. Open starts the clock with bufferMs worth of
 * frames (500 ms at 48000 Hz is 24000), and each Write only counts frames into it.
 */
#include "engine/audio/output/NullOutput.h"

namespace zv::audio {

void NullOutput::Enumerate(std::vector<OutputDevice>& devices) {
    devices.push_back({QString::fromLatin1(kDescription), QStringLiteral("null"), QString()});
}

void NullOutput::Open(const OutputSettings& settings) {
    rate_ = settings.rate;
    clock_.Start(rate_, size_t(uint64_t(settings.bufferMs) * rate_ / 1000));
}

bool NullOutput::Write(const float*, size_t count) noexcept {
    clock_.Write(count);
    return true;
}

} // namespace zv::audio
