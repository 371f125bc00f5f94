#pragma once
// WAV files for tests: the one writer and the one reader of every test folder (independent of
// Zevo's own WAV code, so they can check it), and measurements of the samples read.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace zvtest {

/// Interleaved float samples of a WAV file.
struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    float At(size_t frame, int channel) const { return samples[frame * channels + size_t(channel)]; }
};

/// Writes a 16-bit PCM WAV whose frame i has the value signal(i, channel) (-1..1).
void WriteWav(const QString& path, uint32_t rate, int channels, size_t frames,
              const std::function<float(size_t, int)>& signal);
/// A sine of frequency Hz and amplitude on every channel.
void WriteSine(const QString& path, double frequency, double seconds, uint32_t rate = 44100, int channels = 2,
               double amplitude = 1.0);
/// Reads a PCM (8/16/24/32-bit) or float WAV. A data chunk that announces nothing or more than
/// the file holds (a file still being written) is read to the end. An unreadable file gives no
/// channels and no samples.
Wav ReadWav(const QString& path);

/// Frequency of a channel between two frames, from its rising zero crossings.
double MeasureFrequency(const Wav& wav, size_t from, size_t to, int channel = 0);
/// Root mean square of a channel between two frames.
double Rms(const Wav& wav, size_t from, size_t to, int channel = 0);
double Rms(const std::vector<float>& stereo, size_t from, size_t to, int channel = 0);
/// Amplitude of the component at frequency (Goertzel) of a channel.
double ToneAmplitude(const Wav& wav, double frequency, size_t from, size_t to, int channel = 0);

} // namespace zvtest
