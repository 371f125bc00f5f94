// The sound-server outputs against a private PulseAudio daemon with a null sink that the test
// starts itself (skipped where the daemon cannot run): PulseAudio directly, ALSA through its
// PulseAudio plug-in, and "Default device". What reaches the sink is recorded from its monitor.

#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <thread>

using namespace zv::audio;
using namespace zvtest;

namespace {

// Runs a pulseaudio daemon private to the test folder, points PULSE_SERVER at it and records its
// null sink. Start must succeed before Record. Stop, which the destructor also calls, ends every
// process and restores PULSE_SERVER.
class PrivatePulse {
public:
    ~PrivatePulse() { Stop(); }

    bool Start(const QString& folder) {
        // Without the pulseaudio program Start fails, and the caller skips the test.
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) return false;
        folder_ = folder;
        QDir().mkpath(folder + QStringLiteral("/run"));
        QDir().mkpath(folder + QStringLiteral("/state"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/run"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), folder + QStringLiteral("/state"));
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        // Loads only a 44100 Hz null sink named zvnull and the unix socket protocol with anonymous
        // access; -n skips the default configuration.
        daemon_.start(QStringLiteral("pulseaudio"), {"--daemonize=no", "--exit-idle-time=-1", "-n",
                                                     "--load=module-null-sink sink_name=zvnull rate=44100",
                                                     "--load=module-native-protocol-unix auth-anonymous=1"});
        const QString socket = folder + QStringLiteral("/run/native");
        // Waits up to 500 × 10 ms = 5 s for the socket, and gives up at once if the daemon exits.
        for (int i = 0; i < 500 && !QFile::exists(socket); ++i) {
            if (daemon_.state() == QProcess::NotRunning) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!QFile::exists(socket)) return false;
        // The old value is saved so Stop can put it back; a null QByteArray means the variable was
        // unset.
        saved_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        // An idle null sink starts late; a silent stream keeps it running.
        keepAlive_.setStandardInputFile(QStringLiteral("/dev/zero"));
        keepAlive_.start(QStringLiteral("pacat"), {"--latency-msec=20"});
        // Start succeeds only once pacat is running.
        return keepAlive_.waitForStarted(5000);
    }

    /// Starts recording the sink's monitor as raw float stereo into file.
    bool Record(const QString& file) {
        // The file is truncated on each Record, so one path serves every device in turn.
        recorder_.setStandardOutputFile(file);
        recorder_.start(QStringLiteral("parec"), {"--device=zvnull.monitor", "--raw", "--format=float32le",
                                                  "--rate=44100", "--channels=2", "--latency-msec=20"});
        return recorder_.waitForStarted(5000);
    }
    void StopRecording() {
        recorder_.terminate();
        recorder_.waitForFinished(5000);
    }

    void Stop() {
        // The recorder ends first, then the keep-alive, then the daemon; each gets 5 s after
        // terminate before it is killed.
        for (QProcess* p : {&recorder_, &keepAlive_, &daemon_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(2000);
        }
        if (!folder_.isEmpty()) {
            // A null saved value unsets PULSE_SERVER; clearing folder_ makes a second Stop leave
            // the environment alone.
            if (saved_.isNull())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", saved_);
            folder_.clear();
        }
    }

private:
    QString folder_;
    QByteArray saved_;
    QProcess daemon_, keepAlive_, recorder_;
};

class OutputTest : public AudioTest {};

} // namespace

TEST_F(OutputTest, SoundServerOutputsDeliverTheAudio) {
    PrivatePulse pulse;
    if (!pulse.Start(Path("pulse"))) GTEST_SKIP() << "no private PulseAudio daemon here";
    WriteSine(Path("sine.wav"), 1000, 0.6, 44100, 2, 0.5);
    QStringList devices;
    // Device names, stopping at the first index with no description; each name is fetched twice.
    for (int n = 0; GetDeviceDescription(n); ++n)
        devices << *GetDeviceDescription(n);
    ASSERT_TRUE(devices.contains(QStringLiteral("PulseAudio: Null Output")))
        << devices.join(u',').toStdString();

    for (const QString& device : {QStringLiteral("PulseAudio: Null Output"), QStringLiteral("ALSA: pulse"),
                                  QStringLiteral("Default device")}) {
        SCOPED_TRACE(device.toStdString());
        // A device missing from the list is skipped, but Default device is always tried.
        if (device != QStringLiteral("Default device") && !devices.contains(device)) continue;
        const QString recording = Path("recorded.raw");
        ASSERT_TRUE(pulse.Record(recording));
        // Default device is opened as index -1; the others are opened by their position in the
        // list.
        ASSERT_TRUE(
            Init(device == QStringLiteral("Default device") ? -1 : int(devices.indexOf(device)), 44100))
            << ErrorGetCode();
        Info info;
        ASSERT_TRUE(GetInfo(info));
        if (device == QStringLiteral("Default device")) {
            // With the private daemon reachable, the default device must resolve to PulseAudio.
            EXPECT_TRUE(info.name.contains(QStringLiteral("PulseAudio")));
        }
        const ChannelHandle channel = StreamCreateFile(Path("sine.wav"), 0);
        ASSERT_TRUE(ChannelPreBuf(channel, 500));
        ASSERT_TRUE(ChannelPlay(channel, true));
        ASSERT_TRUE(Wait([&] { return ChannelIsActive(channel) == kActiveStopped; }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the buffer reaches the sink
        ASSERT_TRUE(Free());
        pulse.StopRecording();

        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        Wav wav;
        wav.rate = 44100;
        wav.channels = 2;
        // Raw float32 samples are four bytes each, interleaved stereo; the division drops a
        // trailing partial sample.
        wav.samples.resize(size_t(raw.size()) / 4);
        std::memcpy(wav.samples.data(), raw.constData(), wav.samples.size() * 4);
        double loudest = 0;
        // The loudest 1000 Hz amplitude over 100 ms windows, stepped by 50 ms, must match the
        // written 0.5, wherever the tone lies in the recording.
        for (size_t from = 0; from + 4410 <= wav.Frames(); from += 2205)
            loudest = std::max(loudest, ToneAmplitude(wav, 1000, from, from + 4410));
        EXPECT_NEAR(loudest, 0.5, 0.05);
    }
}
