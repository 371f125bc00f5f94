/*
 * Writes and reads WAV files byte by byte in little-endian order, and measures the decoded
 * samples. WriteWav quantizes a per-frame, per-channel signal to 16-bit PCM behind a 44-byte
 * header, and WriteSine feeds it a sine. ReadWav walks the RIFF chunks, keeps the fmt fields and
 * decodes the first data chunk into interleaved floats. The measurements take frame ranges and
 * clip the end at the frame count.
 */
#include "Wav.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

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
            // Values are scaled by 32767, so 0.25 becomes 8192 after rounding. The int16 cast
            // keeps the two's-complement bits for Put16.
            Put16(data, uint16_t(int16_t(std::lrint(v * 32767.0f))));
        }
    QByteArray file("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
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
    // If the file cannot be opened, the assertion fails the current test and returns from this
    // function.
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
    if (!in.open(QIODevice::ReadOnly)) return wav;
    const QByteArray bytes = in.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return wav;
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
            const qsizetype rest = bytes.size() - pos - 8;
            // A declared size of 0, or one past the end of the file, is read to the end.
            const qsizetype available = size == 0 ? rest : std::min<qsizetype>(size, rest);
            const int width = bits / 8;
            // A data chunk met before any fmt chunk leaves bits at 0, so it yields no samples.
            if (width == 0 || wav.channels == 0) break;
            // The count rounds down to whole frames: 1001 bytes of 16-bit stereo give 250 frames,
            // which is 500 samples.
            const qsizetype count = available / (width * wav.channels) * wav.channels;
            wav.samples.resize(size_t(count));
            for (qsizetype i = 0; i < count; ++i) {
                const char* p = body + i * width;
                float v = 0;
                if (format == 3 && width == 4)
                    std::memcpy(&v, p, 4);
                else if (width == 2)
                    v = float(int16_t(Get16(p))) / 32768.0f;
                else if (width == 3)
                    v = float(int32_t(uint32_t(Get16(p)) << 8 | uint32_t(uint8_t(p[2])) << 24) >> 8) /
                        8388608.0f;
                else if (width == 4)
                    v = float(int32_t(Get32(p))) / 2147483648.0f;
                else
                    v = (float(uint8_t(*p)) - 128) / 128.0f;
                wav.samples[size_t(i)] = v;
            }
            // Only the first data chunk is read.
            break;
        }
        pos += 8 + size + (size & 1);
    }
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
            // This is linear interpolation: with a = -0.2 and b = 0.6 at i = 10, the crossing is
            // at 9.25.
            const double at = double(i - 1) + double(-a / (b - a));
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // crossings counts the periods between the first and last rising crossing, so 10 periods over
    // 1000 frames at 44100 Hz give 441 Hz. Fewer than two rising crossings give 0.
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
    // A sine of amplitude A over whole periods sums to about A·N/2, so this returns about A.
    return 2 * std::hypot(re, im) / double(to - from);
}

} // namespace zvtest
