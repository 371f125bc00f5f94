#pragma once
// Move-only owners of ALSA handles, and the switch that keeps alsa-lib from printing its
// errors (a missing sound server is an ordinary case for us, reported through error codes).

#include <alsa/asoundlib.h>

#include <memory>

namespace zv::audio::alsa {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const noexcept { snd_pcm_close(pcm); }
};
/// An open PCM.
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* p) const noexcept { snd_pcm_hw_params_free(p); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree>;

struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* p) const noexcept { snd_pcm_sw_params_free(p); }
};
using SwParams = std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree>;

/// The device name hints of snd_device_name_hint.
class NameHints {
public:
    explicit NameHints(const char* iface) {
        if (snd_device_name_hint(-1, iface, &hints_) < 0) hints_ = nullptr;
    }
    NameHints(const NameHints&) = delete;
    NameHints& operator=(const NameHints&) = delete;
    ~NameHints() {
        if (hints_) snd_device_name_free_hint(hints_);
    }
    void** get() const noexcept { return hints_; }

private:
    void** hints_ = nullptr;
};

/// Silences alsa-lib's own error printing, once per process. Thread-safe.
void SilenceErrors();

} // namespace zv::audio::alsa
