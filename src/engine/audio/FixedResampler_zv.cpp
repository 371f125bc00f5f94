/*
 * Converts stereo float frames at a fixed rate ratio: Open configures libswresample and stores the
 * pull callback, Read first drains what the converter holds and only then pulls new input, and
 * Reset clears that held input.
 */
#include "engine/audio/FixedResampler_zv.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <new>

namespace zv::audio {

void FixedResampler::Open(uint32_t inRate, uint32_t outRate, PullProc pull, void* context) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(swr_.Out(), &stereo, AV_SAMPLE_FMT_FLT, int(outRate), &stereo, AV_SAMPLE_FMT_FLT,
                            int(inRate), 0, nullptr) < 0 ||
        swr_init(swr_.get()) < 0) {
        // On failure the context is released, so IsOpen reports false and Read returns 0.
        swr_.Reset();
        throw std::bad_alloc();
    }
    inRate_ = inRate;
    outRate_ = outRate;
    pull_ = pull;
    context_ = context;
}

size_t FixedResampler::Read(float* out, size_t frames) noexcept {
    if (!swr_) return 0;
    size_t got = 0;
    while (got < frames) {
        auto* target = reinterpret_cast<uint8_t*>(out + 2 * got);
        // What it holds comes first. An input pointer with no frames drains without flushing
        // (a null pointer would end the stream).
        const float none[2] = {};
        const auto* empty = reinterpret_cast<const uint8_t*>(none);
        // A zero-length input returns frames already buffered, so nothing is pulled while output
        // is pending.
        int n = swr_convert(swr_.get(), &target, int(frames - got), &empty, 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        float* data = nullptr;
        const long count = pull_(context_, &data);
        // No input: return fewer frames; held frames come out on a later call.
        if (count <= 0) break;
        const auto* input = reinterpret_cast<const uint8_t*>(data);
        n = swr_convert(swr_.get(), &target, int(frames - got), &input, int(count));
        if (n < 0) break;
        got += size_t(n);
    }
    return got;
}

void FixedResampler::Reset() {
    // If reinitialising fails, the context is released and Read then yields nothing.
    if (swr_ && swr_init(swr_.get()) < 0) swr_.Reset();
}

} // namespace zv::audio
