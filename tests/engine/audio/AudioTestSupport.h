#pragma once
// Helpers of the audio layer's tests: test signals written as WAV files, a small independent
// WAV reader, signal measurements, fixtures in other formats made with the ffmpeg program, and
// a fixture that gives each test a private home and frees the layer afterwards.

#include "TestSupport.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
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
/// Reads a PCM (8/16/24/32-bit) or float WAV. Fails the test on a malformed file.
Wav ReadWav(const QString& path);

/// Frequency of channel 0 between two frames, from its zero crossings.
double MeasureFrequency(const Wav& wav, size_t from, size_t to, int channel = 0);
/// Root mean square of channel 0 (or the given channel) between two frames.
double Rms(const Wav& wav, size_t from, size_t to, int channel = 0);
double Rms(const std::vector<float>& stereo, size_t from, size_t to, int channel = 0);
/// Amplitude of the component at frequency (Goertzel) of a channel.
double ToneAmplitude(const Wav& wav, double frequency, size_t from, size_t to, int channel = 0);

/// True when the ffmpeg program is installed.
bool HaveFfmpeg();
/// Runs "ffmpeg -v error -y -i input ARGS output"; true on success.
bool Ffmpeg(const QString& input, const QStringList& arguments, const QString& output);

/// A private home, no ZEVO_OUTPUT_DEVICE, and the layer freed after each test.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Path(const QString& name) const { return home_.Path() + u'/' + name; }
    /// Opens the "WAV file output" writing to file (unpaced unless paced).
    void InitWav(const QString& file, bool paced = false);
    /// Opens the "Null output".
    void InitNull();
    /// Index of the device with this description, -1 when absent.
    static int DeviceIndex(const QString& description);
    /// Waits (processing events) until condition or timeoutMs.
    static bool Wait(const std::function<bool()>& condition, int timeoutMs = 10000);

    TestHome home_;

private:
    QByteArray savedDevice_;
};

} // namespace zvtest
