#pragma once
// Tone fixtures and tone analysis for tests that listen to what was played: WAV files of tone
// sequences, the left channel of a WAV output, and the tones heard in it window by window.
// Built on the one WAV writer and reader (Wav.h).

#include <QString>
#include <vector>

/// One tone of a fixture: frequency in Hz (0 = silence) for seconds.
struct ToneSegment {
    double frequency;
    double seconds;
};

/// Writes a 16-bit stereo PCM WAV at rate of the segments, amplitude 0.5, phase continuous.
void WriteToneWav(const QString& path, const std::vector<ToneSegment>& segments, int rate = 44100);

/// The left channel of a WAV file, as floats, and its rate.
struct WavData {
    int rate = 0;
    std::vector<float> samples;
    double Seconds() const { return rate ? double(samples.size()) / rate : 0; }
};
/// The left channel of path; empty when it cannot be read.
WavData ReadWav(const QString& path);

/// Root mean square of the window [start, start + length) (seconds).
double Rms(const WavData& wav, double start, double length);
/// Amplitude of the sine of frequency Hz in the window (correlation with sine and cosine over
/// whole periods), in the file's units.
double ToneAmplitude(const WavData& wav, double start, double length, double frequency);
/// Frequency of the window from its zero crossings; 0 for silence.
double Frequency(const WavData& wav, double start, double length);
/// The dominant tone of each window of windowSeconds over the file, rounded to 10 Hz; 0 where
/// the window is quiet.
std::vector<int> ToneSequence(const WavData& wav, double windowSeconds = 0.1);
/// The distinct tones of a sequence in order of first appearance (0 left out).
std::vector<int> DistinctTones(const std::vector<int>& sequence, int tolerance = 30);
/// True when both hold the same tones, each within 25 Hz.
bool SameTones(const std::vector<int>& actual, const std::vector<int>& expected);
/// True when tones holds frequency (within tolerance Hz).
bool HasTone(const std::vector<int>& tones, int frequency, int tolerance = 25);
