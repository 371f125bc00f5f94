/*
 * Drives an ALSA playback PCM. Enumerate lists output devices from the name hints. Open negotiates
 * interleaved stereo at the nearest rate, preferring 32-bit float and falling back to 16-bit.
 * Write hands frames to the device, converting them through a chunk buffer when the device takes
 * 16-bit. WriteRaw blocks until every frame is taken and recovers from underruns; QueuedFrames
 * reports the device delay, and Idle drops what is queued and prepares the device again.
 */
#include "engine/audio/output/AlsaOutput.h"

#include "engine/audio/AudioError_zv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv::audio {

namespace {

// Frames converted per pass into pcm16_: 2048 frames, that is 4096 samples.
constexpr size_t kChunkFrames = 2048;

// PCMs that are not useful as a player's output: inputs, the clock-less null device (we have
// our own), raw hw (plughw converts formats), and the channel-layout or rate plug-ins.
bool Worth(const QString& name) {
    // Names are matched by prefix, so "hw:" skips "hw:0,0" but not "plughw:0,0".
    static const char* const kSkipped[] = {"null",        "hw:",   "dsnoop",  "surround",   "front:", "rear:",
                                           "center_lfe:", "side:", "lavrate", "samplerate", "speex",  "upmix",
                                           "vdownmix",    "jack",  "oss",     "usbstream:"};
    for (const char* prefix : kSkipped)
        if (name.startsWith(QLatin1String(prefix))) return false;
    return true;
}

} // namespace

void AlsaOutput::Enumerate(std::vector<OutputDevice>& devices) {
    alsa::SilenceErrors();
    alsa::NameHints hints("pcm");
    if (!hints.get()) return;
    for (void** hint = hints.get(); *hint; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* io = snd_device_name_get_hint(*hint, "IOID");
        const QString text = QString::fromUtf8(name ? name : "");
        // A hint without IOID counts as an output, as do hints whose IOID is "Output".
        const bool output = !io || QLatin1String(io) == QLatin1String("Output");
        // alsa-lib returns the hint strings allocated, so they are freed here once copied.
        std::free(name);
        std::free(io);
        if (text.isEmpty() || !output || !Worth(text)) continue;
        devices.push_back({QStringLiteral("ALSA: ") + text, QStringLiteral("alsa"), text});
    }
}

void AlsaOutput::Open(const OutputSettings& settings) {
    alsa::SilenceErrors();
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, name_.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        throw EAudioError(kErrorDriver, QStringLiteral("ALSA ") + name_);
    // From here on pcm_ owns the handle, so any throw below closes the PCM.
    pcm_.reset(raw);

    snd_pcm_hw_params_t* hwRaw = nullptr;
    if (snd_pcm_hw_params_malloc(&hwRaw) < 0) throw EAudioError(kErrorMemory);
    alsa::HwParams hw(hwRaw);
    snd_pcm_hw_params_any(raw, hwRaw);
    bool ok = snd_pcm_hw_params_set_access(raw, hwRaw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0;
    // float_ records which format the device took; it decides the 8- or 4-byte frame size in
    // WriteRaw and whether Write converts.
    float_ = snd_pcm_hw_params_set_format(raw, hwRaw, SND_PCM_FORMAT_FLOAT_LE) == 0;
    if (!float_) ok = ok && snd_pcm_hw_params_set_format(raw, hwRaw, SND_PCM_FORMAT_S16_LE) == 0;
    ok = ok && snd_pcm_hw_params_set_channels(raw, hwRaw, 2) == 0;
    unsigned rate = settings.rate;
    // The device may pick a different rate; the value it chose goes into rate_ once the parameters
    // are installed.
    ok = ok && snd_pcm_hw_params_set_rate_near(raw, hwRaw, &rate, nullptr) == 0;
    unsigned bufferUs = settings.bufferMs * 1000;
    unsigned periodUs = 20000;
    // Buffer and period times are only requests, and their results are not checked: bufferMs 500
    // asks for 500000 µs with 20 ms periods.
    snd_pcm_hw_params_set_buffer_time_near(raw, hwRaw, &bufferUs, nullptr);
    snd_pcm_hw_params_set_period_time_near(raw, hwRaw, &periodUs, nullptr);
    ok = ok && snd_pcm_hw_params(raw, hwRaw) == 0;
    if (!ok) throw EAudioError(kErrorDriver, QStringLiteral("ALSA ") + name_ + QStringLiteral(": format"));
    rate_ = rate;

    snd_pcm_uframes_t period = 0;
    snd_pcm_hw_params_get_period_size(hwRaw, &period, nullptr);
    snd_pcm_sw_params_t* swRaw = nullptr;
    // If the software parameters cannot be allocated, Open goes on with the defaults.
    if (snd_pcm_sw_params_malloc(&swRaw) == 0) {
        alsa::SwParams sw(swRaw);
        snd_pcm_sw_params_current(raw, swRaw);
        // Playback starts once one period is queued, and writes wake when a period is free; the
        // minimum of 1 covers a period size of 0.
        snd_pcm_sw_params_set_start_threshold(raw, swRaw, std::max<snd_pcm_uframes_t>(period, 1));
        snd_pcm_sw_params_set_avail_min(raw, swRaw, std::max<snd_pcm_uframes_t>(period, 1));
        snd_pcm_sw_params(raw, swRaw);
    }
    if (snd_pcm_prepare(raw) < 0) throw EAudioError(kErrorDriver, QStringLiteral("ALSA ") + name_);
    // The conversion buffer is allocated even when the device takes float.
    pcm16_.assign(kChunkFrames * 2, 0);
}

bool AlsaOutput::WriteRaw(const void* data, size_t count) noexcept {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t frameBytes = float_ ? 8 : 4;
    while (count > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), bytes, count);
        // The PCM was opened blocking (mode 0), so -EAGAIN is retried at once.
        if (n == -EAGAIN) continue;
        if (n < 0) {
            // Underrun or suspend: recover and go on; anything else is a dead device.
            if (snd_pcm_recover(pcm_.get(), int(n), 1) < 0) return false;
            continue;
        }
        // The device may accept fewer than count frames, so the loop advances by what it took.
        bytes += size_t(n) * frameBytes;
        count -= size_t(n);
    }
    return true;
}

bool AlsaOutput::Write(const float* frames, size_t count) noexcept {
    if (!pcm_) return false;
    if (float_) return WriteRaw(frames, count);
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kChunkFrames, count - done);
        for (size_t i = 0; i < 2 * n; ++i)
            pcm16_[i] = int16_t(std::lrint(std::clamp(frames[2 * done + i], -1.0f, 1.0f) * 32767.0f));
        if (!WriteRaw(pcm16_.data(), n)) return false;
        done += n;
    }
    return true;
}

size_t AlsaOutput::QueuedFrames() noexcept {
    snd_pcm_sframes_t delay = 0;
    // An error or a negative delay counts as nothing queued.
    if (!pcm_ || snd_pcm_delay(pcm_.get(), &delay) < 0 || delay < 0) return 0;
    return size_t(delay);
}

void AlsaOutput::Idle() noexcept {
    if (!pcm_) return;
    // Drop discards the queued frames, and prepare readies the PCM so the next Write can start
    // again.
    snd_pcm_drop(pcm_.get());
    snd_pcm_prepare(pcm_.get());
}

} // namespace zv::audio
