/*
 * Implements the peaking band. Parameters checked on control threads are posted through a mailbox,
 * and at the start of its next block Process redesigns the biquad from them and filters both sides
 * in place. Two state values per side carry over between blocks. ResponseDb evaluates the same
 * design at a single frequency without touching the filter state.
 */
#include "engine/audio/effects/ParamEq.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace zv::audio {

ParamEqEffect::ParamEqEffect(uint32_t rate) : rate_(rate) {
    // The coefficients are ready before the first block; the stored mailbox value makes the first
    // Process design them once more.
    Design(parameters_);
    mailbox_.Store(parameters_);
}

bool ParamEqEffect::Valid(const FxParamEq& p) noexcept {
    return p.center >= 80 && p.center <= 16000 && p.bandwidth >= 1 && p.bandwidth <= 36 && p.gain >= -15 &&
           p.gain <= 15;
}

bool ParamEqEffect::SetParameters(const void* parameters, size_t bytes) noexcept {
    if (bytes != sizeof(FxParamEq)) return false;
    const FxParamEq& p = *static_cast<const FxParamEq*>(parameters);
    if (!Valid(p)) return false;
    parameters_ = p;
    mailbox_.Store(p);
    return true;
}

bool ParamEqEffect::GetParameters(void* parameters, size_t bytes) const noexcept {
    if (bytes != sizeof(FxParamEq)) return false;
    *static_cast<FxParamEq*>(parameters) = parameters_;
    return true;
}

ParamEqEffect::Coefficients ParamEqEffect::Design(const FxParamEq& p, double rate) noexcept {
    // The centre is capped at 0.45 of the rate, so 16000 Hz on a 32000 Hz channel becomes 14400
    // Hz.
    const double centre = std::min<double>(p.center, 0.45 * rate);
    // a is the square root of the linear gain (hence /40): +6 dB gives a of about 1.41, and -6 dB
    // about 0.71.
    const double a = std::pow(10.0, p.gain / 40.0);
    const double w0 = 2 * std::numbers::pi * centre / rate;
    // Semitones become octaves: a bandwidth of 12 is one octave.
    const double octaves = p.bandwidth / 12.0;
    const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2 * octaves * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a;
    Coefficients c;
    c.b0 = (1 + alpha * a) / a0;
    c.b1 = -2 * std::cos(w0) / a0;
    c.b2 = (1 - alpha * a) / a0;
    // In a peaking band both middle coefficients equal -2 cos(w0) / a0.
    c.a1 = c.b1;
    c.a2 = (1 - alpha / a) / a0;
    return c;
}

void ParamEqEffect::Design(const FxParamEq& p) noexcept {
    // At gain 0, a is 1, so numerator and denominator match and the filter would pass the signal
    // unchanged; Process then returns early.
    flat_ = p.gain == 0;
    coefficients_ = Design(p, rate_);
}

double ParamEqEffect::ResponseDb(const FxParamEq& p, double rate, double frequency) noexcept {
    if (p.gain == 0) return 0;
    const Coefficients c = Design(p, rate);
    // z is e^(-jw) at the given frequency, so h is the filter's response on the unit circle.
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
    const std::complex<double> h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20 * std::log10(std::abs(h));
}

void ParamEqEffect::Process(float* samples, size_t frames) noexcept {
    FxParamEq fresh;
    if (mailbox_.Take(fresh)) Design(fresh);
    // While flat, the state values keep whatever they held before.
    if (flat_) return;
    // Both sides in one pass: two independent filters keep the processor busy.
    double l1 = z1_[0], l2 = z2_[0], r1 = z1_[1], r2 = z2_[1];
    const auto [b0, b1, b2, a1, a2] = coefficients_;
    for (size_t i = 0; i < frames; ++i) {
        // Transposed direct form II.
        const double xl = samples[2 * i], xr = samples[2 * i + 1];
        const double yl = b0 * xl + l1, yr = b0 * xr + r1;
        l1 = b1 * xl - a1 * yl + l2;
        r1 = b1 * xr - a1 * yr + r2;
        l2 = b2 * xl - a2 * yl;
        r2 = b2 * xr - a2 * yr;
        samples[2 * i] = float(yl);
        samples[2 * i + 1] = float(yr);
    }
    // Denormals would slow the mixer down once the signal goes silent.
    const auto flush = [](double v) { return std::abs(v) < 1e-20 ? 0.0 : v; };
    z1_[0] = flush(l1);
    z2_[0] = flush(l2);
    z1_[1] = flush(r1);
    z2_[1] = flush(r2);
}

void ParamEqEffect::Reset() noexcept {
    // Only the state is cleared; the coefficients and flat_ stay.
    z1_[0] = z1_[1] = z2_[0] = z2_[1] = 0;
}

} // namespace zv::audio
