/*
 * Runs the compressor. Control threads check parameters and store them, then post them through a
 * mailbox. At the start of each block, Process takes any posted values and turns them into
 * per-sample coefficients in Apply. It then follows a peak envelope on every frame and ramps a
 * gain that is worked out once per kGainStep frames, with an optional pre-delay ring in front.
 * Reset clears the envelope and the ring and puts the gain back to the make-up level.
 */
#include "engine/audio/effects/Compressor.h"

#include <algorithm>
#include <cmath>

namespace zv::audio {

namespace {
constexpr double kMaxPredelayMs = 4;
}

CompressorEffect::CompressorEffect(uint32_t rate) : rate_(rate) {
    // The ring holds the longest pre-delay plus two spare frames, at two floats each; at 48000 Hz
    // that is (192 + 2) * 2 = 388 floats.
    delay_.assign((size_t(kMaxPredelayMs * rate / 1000) + 2) * 2, 0.0f);
    Apply(parameters_);
    // The gain starts at the make-up level, so the first block does not ramp up from 1; the first
    // Process takes these same values from the mailbox and applies them again.
    gain_ = makeUp_;
    mailbox_.Store(parameters_);
}

bool CompressorEffect::Valid(const FxCompressor& p) noexcept {
    return p.gain >= -60 && p.gain <= 60 && p.attack >= 0.01f && p.attack <= 500 && p.release >= 50 &&
           p.release <= 3000 && p.threshold >= -60 && p.threshold <= 0 && p.ratio >= 1 && p.ratio <= 100 &&
           p.predelay >= 0 && p.predelay <= kMaxPredelayMs;
}

bool CompressorEffect::SetParameters(const void* parameters, size_t bytes) noexcept {
    if (bytes != sizeof(FxCompressor)) return false;
    const FxCompressor& p = *static_cast<const FxCompressor*>(parameters);
    if (!Valid(p)) return false;
    parameters_ = p;
    mailbox_.Store(p);
    return true;
}

bool CompressorEffect::GetParameters(void* parameters, size_t bytes) const noexcept {
    if (bytes != sizeof(FxCompressor)) return false;
    *static_cast<FxCompressor*>(parameters) = parameters_;
    return true;
}

void CompressorEffect::Apply(const FxCompressor& p) noexcept {
    // Each coefficient is exp(-1 / time in samples): 10 ms at 44100 Hz gives exp(-1/441), about
    // 0.9977, so the envelope closes about 63% of a gap in that time.
    attack_ = std::exp(-1.0 / (p.attack / 1000.0 * rate_));
    release_ = std::exp(-1.0 / (p.release / 1000.0 * rate_));
    threshold_ = p.threshold;
    // With a ratio of 4, slope_ is 0.75, so a level 12 dB over the threshold is cut by 9 dB.
    slope_ = 1.0 - 1.0 / p.ratio;
    makeUp_ = std::pow(10.0, p.gain / 20.0);
    // The delay is limited to one frame less than the ring holds. The ring is cleared and rewound
    // only when the length changes, so other parameter changes leave the held audio in place.
    const size_t frames = std::min(size_t(p.predelay / 1000.0 * rate_), delay_.size() / 2 - 1);
    if (frames != delayFrames_) {
        std::fill(delay_.begin(), delay_.end(), 0.0f);
        delayFrames_ = frames;
        delayPos_ = 0;
    }
}

double CompressorEffect::GainFor(double envelope) const noexcept {
    // Envelopes at or below 1e-6 (-120 dB) skip the logarithm and get only the make-up gain.
    if (envelope <= 1e-6) return makeUp_;
    const double over = 20 * std::log10(envelope) - threshold_;
    return over > 0 ? makeUp_ * std::pow(10.0, -over * slope_ / 20) : makeUp_;
}

void CompressorEffect::Process(float* samples, size_t frames) noexcept {
    FxCompressor fresh;
    if (mailbox_.Take(fresh)) Apply(fresh);
    double envelope = envelope_;
    // The envelope follows every frame; the gain (a logarithm and a power) is worked out once
    // per kGainStep frames and ramped in between, which keeps the cost of the effect low.
    for (size_t done = 0; done < frames;) {
        const size_t count = std::min(kGainStep, frames - done);
        float* block = samples + 2 * done;
        for (size_t i = 0; i < count; ++i) {
            // The louder side drives one envelope, so both sides always get the same gain.
            const double peak = std::max(std::abs(block[2 * i]), std::abs(block[2 * i + 1]));
            envelope = peak > envelope ? attack_ * envelope + (1 - attack_) * peak
                                       : release_ * envelope + (1 - release_) * peak;
        }
        const double target = GainFor(envelope);
        // The gain moves in a straight line from the last block's value to target over count
        // frames; setting it to target afterwards drops any rounding drift.
        const double step = (target - gain_) / double(count);
        for (size_t i = 0; i < count; ++i) {
            gain_ += step;
            float left = block[2 * i], right = block[2 * i + 1];
            if (delayFrames_ > 0) {
                // The delay line returns the frame from delayFrames_ ago and keeps this one.
                float* slot = delay_.data() + 2 * delayPos_;
                // Only the first delayFrames_ slots are used: with 3, frame n goes into slot n % 3
                // and comes back out 3 frames later.
                std::swap(left, slot[0]);
                std::swap(right, slot[1]);
                delayPos_ = (delayPos_ + 1) % delayFrames_;
            }
            block[2 * i] = float(left * gain_);
            block[2 * i + 1] = float(right * gain_);
        }
        gain_ = target;
        done += count;
    }
    // Envelopes below 1e-12 are stored as zero, so long silences do not leave ever-smaller values
    // in it.
    envelope_ = envelope < 1e-12 ? 0 : envelope;
}

void CompressorEffect::Reset() noexcept {
    envelope_ = 0;
    gain_ = makeUp_;
    // delayFrames_ is kept; only the contents and the position are reset.
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    delayPos_ = 0;
}

} // namespace zv::audio
