#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

namespace zvtest {

namespace {

void Put16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}
uint32_t Get32(const char* p) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}
uint16_t Get16(const char* p) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint16_t(u[0] | (u[1] << 8));
}

} // namespace

void WriteWav(const QString& path, uint32_t rate, int channels, size_t frames,
              const std::function<float(size_t, int)>& signal) {
    QByteArray data;
    data.reserve(int(frames * size_t(channels) * 2));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const float v = std::clamp(signal(i, c), -1.0f, 1.0f);
            Put16(data, uint16_t(int16_t(std::lrint(v * 32767.0f))));
        }
    QByteArray file("RIFF");
    Put32(file, uint32_t(36 + data.size()));
    file.append("WAVEfmt ");
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, uint16_t(channels));
    Put32(file, rate);
    Put32(file, rate * uint32_t(channels) * 2);
    Put16(file, uint16_t(channels * 2));
    Put16(file, 16);
    file.append("data");
    Put32(file, uint32_t(data.size()));
    file.append(data);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(file);
}

void WriteSine(const QString& path, double frequency, double seconds, uint32_t rate, int channels,
               double amplitude) {
    WriteWav(path, rate, channels, size_t(seconds * rate), [&](size_t i, int) {
        return float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    });
}

Wav ReadWav(const QString& path) {
    Wav wav;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return wav;
    }
    const QByteArray bytes = in.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        ADD_FAILURE() << "not a WAV file: " << path.toStdString();
        return wav;
    }
    int format = 0, bits = 0;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const qsizetype size = Get32(bytes.constData() + pos + 4);
        const char* body = bytes.constData() + pos + 8;
        if (id == "fmt ") {
            format = Get16(body);
            wav.channels = Get16(body + 2);
            wav.rate = Get32(body + 4);
            bits = Get16(body + 14);
        } else if (id == "data") {
            const qsizetype available = std::min<qsizetype>(size, bytes.size() - pos - 8);
            const int width = bits / 8;
            if (width == 0) break;
            const qsizetype count = available / width;
            wav.samples.resize(size_t(count));
            for (qsizetype i = 0; i < count; ++i) {
                const char* p = body + i * width;
                float v = 0;
                if (format == 3 && width == 4)
                    std::memcpy(&v, p, 4);
                else if (width == 2)
                    v = float(int16_t(Get16(p))) / 32768.0f;
                else if (width == 3)
                    v = float(int32_t(Get32(p - 1) & 0xFFFFFF00) >> 8) / 8388608.0f;
                else if (width == 4)
                    v = float(int32_t(Get32(p))) / 2147483648.0f;
                else
                    v = (float(uint8_t(*p)) - 128) / 128.0f;
                wav.samples[size_t(i)] = v;
            }
            break;
        }
        pos += 8 + size + (size & 1);
    }
    EXPECT_GT(wav.channels, 0) << path.toStdString();
    return wav;
}

double MeasureFrequency(const Wav& wav, size_t from, size_t to, int channel) {
    to = std::min(to, wav.Frames());
    // Interpolated positions of the first and last rising zero crossing, and their count.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        const float a = wav.At(i - 1, channel), b = wav.At(i, channel);
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + double(-a / (b - a));
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0) return 0;
    return crossings * double(wav.rate) / (last - first);
}

double Rms(const std::vector<float>& stereo, size_t from, size_t to, int channel) {
    double sum = 0;
    to = std::min(to, stereo.size() / 2);
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i + size_t(channel)]) * stereo[2 * i + size_t(channel)];
    return std::sqrt(sum / double(to - from));
}

double Rms(const Wav& wav, size_t from, size_t to, int channel) {
    double sum = 0;
    to = std::min(to, wav.Frames());
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i)
        sum += double(wav.At(i, channel)) * wav.At(i, channel);
    return std::sqrt(sum / double(to - from));
}

double ToneAmplitude(const Wav& wav, double frequency, size_t from, size_t to, int channel) {
    to = std::min(to, wav.Frames());
    const double w = 2 * std::numbers::pi * frequency / wav.rate;
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        re += wav.At(i, channel) * std::cos(w * double(i));
        im += wav.At(i, channel) * std::sin(w * double(i));
    }
    return 2 * std::hypot(re, im) / double(to - from);
}

bool HaveFfmpeg() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

bool Ffmpeg(const QString& input, const QStringList& arguments, const QString& output) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y", "-i", input} +
                                                arguments + QStringList{output});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void AudioTest::SetUp() {
    savedDevice_ = qgetenv("ZEVO_OUTPUT_DEVICE");
    qunsetenv("ZEVO_OUTPUT_DEVICE");
    zv::audio::SetConfig(zv::audio::kConfigWavPaced, 1);
    zv::audio::SetConfig(zv::audio::kConfigBuffer, 500);
    zv::audio::SetConfig(zv::audio::kConfigGVolStream, 100);
    zv::audio::SetConfigText(zv::audio::kConfigWavFile, QString());
}

void AudioTest::TearDown() {
    zv::audio::Free(); // fails harmlessly when the test did not initialise
    if (savedDevice_.isNull())
        qunsetenv("ZEVO_OUTPUT_DEVICE");
    else
        qputenv("ZEVO_OUTPUT_DEVICE", savedDevice_);
}

int AudioTest::DeviceIndex(const QString& description) {
    for (int n = 0;; ++n) {
        const auto d = zv::audio::GetDeviceDescription(n);
        if (!d) return -1;
        if (*d == description) return n;
    }
}

void AudioTest::InitWav(const QString& file, bool paced) {
    zv::audio::SetConfigText(zv::audio::kConfigWavFile, file);
    zv::audio::SetConfig(zv::audio::kConfigWavPaced, paced ? 1 : 0);
    ASSERT_TRUE(zv::audio::Init(DeviceIndex(QStringLiteral("WAV file output")), 44100))
        << zv::audio::ErrorGetCode();
}

void AudioTest::InitNull() {
    ASSERT_TRUE(zv::audio::Init(DeviceIndex(QStringLiteral("Null output")), 44100))
        << zv::audio::ErrorGetCode();
}

bool AudioTest::Wait(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace zvtest
