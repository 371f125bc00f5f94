#include "EngineTestSupport.h"

#include "core/Dispatcher_zv.h"
#include "engine/StreamEngines_zv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <map>

namespace {
void Put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void Put32(QByteArray& out, quint32 v) {
    Put16(out, quint16(v & 0xFFFF));
    Put16(out, quint16(v >> 16));
}
} // namespace

void WriteToneWav(const QString& path, const std::vector<ToneSegment>& segments, int rate) {
    QByteArray data;
    double phase = 0;
    for (const ToneSegment& segment : segments) {
        const int frames = int(std::lround(segment.seconds * rate));
        for (int i = 0; i < frames; ++i) {
            const double value = segment.frequency > 0 ? 0.5 * std::sin(phase) : 0.0;
            phase += 2 * M_PI * segment.frequency / rate;
            const qint16 sample = qint16(std::lround(value * 32767));
            Put16(data, quint16(sample));
            Put16(data, quint16(sample));
        }
    }
    QByteArray file("RIFF");
    Put32(file, quint32(36 + data.size()));
    file.append("WAVEfmt ");
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, 2);
    Put32(file, quint32(rate));
    Put32(file, quint32(rate * 4));
    Put16(file, 4);
    Put16(file, 16);
    file.append("data");
    Put32(file, quint32(data.size()));
    file.append(data);
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(file);
}

bool MakeMp3(const QString& path, double seconds, double frequency, const QString& artist,
             const QString& title) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) return false;
    QStringList args = {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
        QStringLiteral("-ac"),
        QStringLiteral("2"),
        QStringLiteral("-b:a"),
        QStringLiteral("128k"),
        QStringLiteral("-id3v2_version"),
        QStringLiteral("3")};
    if (!artist.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("artist=") + artist;
    if (!title.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    QProcess process;
    process.start(ffmpeg, args << path);
    return process.waitForFinished(30000) && process.exitCode() == 0 && QFile::exists(path);
}

WavData ReadWav(const QString& path) {
    WavData wav;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return wav;
    const QByteArray bytes = in.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF")) return wav;
    int channels = 2;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            wav.rate = int(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
        } else if (id == "data") {
            // A file still being written may announce less than it holds.
            size =
                quint32(std::min<qsizetype>(bytes.size() - body, qsizetype(size == 0 ? bytes.size() : size)));
            const qsizetype frames = size / (2 * channels);
            wav.samples.resize(size_t(frames));
            for (qsizetype i = 0; i < frames; ++i)
                wav.samples[size_t(i)] =
                    qFromLittleEndian<qint16>(bytes.constData() + body + i * 2 * channels) / 32768.0f;
            break;
        }
        pos = body + size + (size & 1);
    }
    return wav;
}

namespace {
std::pair<size_t, size_t> Window(const WavData& wav, double start, double length) {
    const size_t from = size_t(std::max(0.0, start) * wav.rate);
    const size_t to = std::min(wav.samples.size(), size_t(std::max(0.0, start + length) * wav.rate));
    return {std::min(from, to), to};
}
} // namespace

double Rms(const WavData& wav, double start, double length) {
    auto [from, to] = Window(wav, start, length);
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(wav.samples[i]) * wav.samples[i];
    return std::sqrt(sum / double(to - from));
}

double Frequency(const WavData& wav, double start, double length) {
    auto [from, to] = Window(wav, start, length);
    if (to <= from + 2 || Rms(wav, start, length) < 0.02) return 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((wav.samples[i - 1] < 0) != (wav.samples[i] < 0)) ++crossings;
    return crossings / 2.0 / (double(to - from) / wav.rate);
}

std::vector<int> ToneSequence(const WavData& wav, double windowSeconds) {
    std::vector<int> tones;
    for (double t = 0; t + windowSeconds <= wav.Seconds(); t += windowSeconds)
        tones.push_back(int(std::lround(Frequency(wav, t, windowSeconds) / 10.0)) * 10);
    return tones;
}

std::vector<int> DistinctTones(const std::vector<int>& sequence, int tolerance) {
    std::vector<int> tones;
    // A tone counts once it holds for two windows (fades blur single ones).
    for (size_t i = 0; i + 1 < sequence.size(); ++i) {
        const int tone = sequence[i];
        if (tone == 0 || std::abs(sequence[i + 1] - tone) > tolerance) continue;
        if (tones.empty() || std::abs(tones.back() - tone) > tolerance) tones.push_back(tone);
    }
    return tones;
}

bool SameTones(const std::vector<int>& actual, const std::vector<int>& expected) {
    constexpr int tolerance = 25;
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance) return false;
    return true;
}

bool HasTone(const std::vector<int>& tones, int frequency, int tolerance) {
    return std::any_of(tones.begin(), tones.end(),
                       [&](int tone) { return std::abs(tone - frequency) <= tolerance; });
}

MessageRecorder::MessageRecorder() {
    clock_.start();
    Register(this, QStringLiteral("MessageRecorder"));
}

MessageRecorder::~MessageRecorder() {
    Unregister(this);
}

std::vector<MessageRecorder::Entry> MessageRecorder::Entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

int MessageRecorder::Count(UINT msg) const {
    std::lock_guard guard(lock_);
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.msg == msg; }));
}

int MessageRecorder::IndexOf(UINT msg, int from) const {
    std::lock_guard guard(lock_);
    for (size_t i = size_t(std::max(from, 0)); i < entries_.size(); ++i)
        if (entries_[i].msg == msg) return int(i);
    return -1;
}

void MessageRecorder::Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

bool MessageRecorder::event(QEvent* event) {
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    const auto& message = static_cast<TzvMessageEvent*>(event)->Message;
    std::lock_guard guard(lock_);
    entries_.push_back({message.Msg, message.wParam, clock_.elapsed()});
    return true;
}

#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "library/Track_zv.h"

EngineFixture::EngineFixture() {
    RegisterStreamEngines(); // as every program's wiring does
    qputenv("ZEVO_OUTPUT_DEVICE", "WAV file output");
    qputenv("ZEVO_WAV_OUTPUT", OutputWav().toLocal8Bit());
    TzvLog::Open();
}

EngineFixture::~EngineFixture() {
    TzvSingletons::FreeAll();
    TzvLog::Close();
    qunsetenv("ZEVO_OUTPUT_DEVICE");
    qunsetenv("ZEVO_WAV_OUTPUT");
}

QString EngineFixture::File(const QString& name) const {
    return home.Path() + u'/' + name;
}

WavData EngineFixture::FinishAndReadOutput() {
    TzvSingletons::FreeAll();
    return ReadWav(OutputWav());
}

std::unique_ptr<TzvTrack> EngineFixture::TrackOf(const QString& path) {
    auto track = std::make_unique<TzvTrack>();
    track->SetFileName(path);
    return track;
}

QStringList EngineFixture::LogLines() const {
    QFile log(TzvLog::FilePath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n');
}
