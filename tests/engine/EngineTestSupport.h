#pragma once
// Helpers of the engine tests: fixture files made at test time (sine WAVs, an MP3 through the
// ffmpeg program), reading and measuring the WAV output's file, and a recorder of the
// application messages every registered receiver gets.

#include "TestSupport.h"
#include "core/Messages_zv.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/// One tone of a fixture: frequency in Hz (0 = silence) for seconds.
struct ToneSegment {
    double frequency;
    double seconds;
};

/// Writes a 16-bit stereo PCM WAV at rate of the segments, amplitude 0.5.
void WriteToneWav(const QString& path, const std::vector<ToneSegment>& segments, int rate = 44100);
/// Makes an MP3 of a tone with the ffmpeg program, with an ID3v2.3 tag of artist and title when
/// given; false when ffmpeg is not there.
bool MakeMp3(const QString& path, double seconds, double frequency = 440, const QString& artist = {},
             const QString& title = {});

/// The left channel of a 16-bit PCM WAV file, as floats, and its rate.
struct WavData {
    int rate = 0;
    std::vector<float> samples;
    double Seconds() const { return rate ? double(samples.size()) / rate : 0; }
};
WavData ReadWav(const QString& path);

/// Root mean square of samples [start, start + count) (seconds).
double Rms(const WavData& wav, double start, double length);
/// Amplitude of the sine of frequency Hz in the window (correlation with sine and cosine over
/// whole periods), in the file's units.
double ToneAmplitude(const WavData& wav, double start, double length, double frequency);
/// Frequency estimated from zero crossings in the window; 0 for silence.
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

/// Receives every broadcast and records number, wParam and the time since creation.
class MessageRecorder : public QObject {
public:
    struct Entry {
        UINT msg;
        WPARAM wParam;
        qint64 ms;
    };
    MessageRecorder();
    ~MessageRecorder() override;
    std::vector<Entry> Entries() const;
    /// The number of messages msg received so far.
    int Count(UINT msg) const;
    /// Index of the first msg at or after from; -1 when none.
    int IndexOf(UINT msg, int from = 0) const;
    void Clear();

protected:
    bool event(QEvent* event) override;

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    QElapsedTimer clock_;
};

class TzvTrack;

/// A test with its own home, the WAV output as the device, the log open and captured boxes.
/// Frees every singleton at the end, so the WAV output's file is complete then.
class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();
    /// A file in the test's folder.
    QString File(const QString& name) const;
    /// The WAV output's file.
    QString OutputWav() const { return File(QStringLiteral("out.wav")); }
    /// Frees the singletons (engine, player, playing track...) and reads the WAV output.
    WavData FinishAndReadOutput();
    /// A free-standing record of path.
    static std::unique_ptr<TzvTrack> TrackOf(const QString& path);
    /// The lines of the application log.
    QStringList LogLines() const;

    TestHome home;
    CapturedBoxes boxes;
};
