// What a radio station can make Zevo do, against the ICY test server on 127.0.0.1
// (tests/data/radio_server.py): a playlist from the network leads only to network streams, never
// to a local file, a device or a FIFO; ZevoTool play ends on Ctrl+C while a read waits; and the
// stream titles it prints carry no terminal controls.

#include "EngineTestSupport.h"

#include "engine/Engine_zv.h"
#include "library/Track_zv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RadioEngineTest : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override {
        if (!MakeMp3(File(QStringLiteral("tone.mp3")), 4.0, 440))
            GTEST_SKIP() << "the ffmpeg program is needed to make the MP3";
        server_ = std::make_unique<RadioServer>(home.Path());
        ASSERT_GT(server_->Port(), 0) << "the test server (python3) did not start";
    }

    static void WriteText(const QString& path, const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    /// Starts ZevoTool play with args (the WAV output into the test's folder, --events).
    void StartTool(QProcess& tool, const QString& address) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZEVO_OUTPUT_DEVICE"));
        env.remove(QStringLiteral("ZEVO_WAV_OUTPUT"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"),
                   {QStringLiteral("play"), address, QStringLiteral("--wav"),
                    File(QStringLiteral("tool.wav")), QStringLiteral("--events")});
        ASSERT_TRUE(tool.waitForStarted());
    }

    std::unique_ptr<RadioServer> server_;
};

TEST_F(RadioEngineTest, AnAsxFromTheNetworkNeverLeadsToALocalPath) {
    // A local playlist that would play the station's stream if it were read.
    const QString local = File(QStringLiteral("local.asx"));
    WriteText(local, QStringLiteral("<asx><entry><ref href=\"%1\"/></entry></asx>")
                         .arg(server_->Url(QStringLiteral("/stream/tone.mp3"))));
    const QString fifo = File(QStringLiteral("fifo.asx"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"an absolute path", local},
        {"a path without a scheme", QStringLiteral("local.asx")},
        {"a local file URL", QStringLiteral("file://") + local},
        {"a device", QStringLiteral("/dev/zero")},
        {"a FIFO", fifo},
    };
    TzvEngine& engine = TzvEngine::Instance();
    engine.SetNetTimeOut(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString served = File(QStringLiteral("served.asx"));
        WriteText(served, QStringLiteral("<asx><entry><entryref href=\"%1\"/></entry></asx>").arg(c.target));
        std::unique_ptr<TzvTrack> station = TrackOf(server_->Url(QStringLiteral("/file/served.asx")));
        station->SetArtist(QStringLiteral("Hostile Station"));
        const qsizetype logged = LogLines().size();
        engine.LoadTrack(*station);
        const bool ended =
            WaitFor([&] { return !engine.HasState(esLoading) && !engine.HasState(esHasChannel); }, 15000);
        // A reader stuck on the FIFO gets its end of file, so a failure here cannot hang the test.
        const int writer = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(engine.HasState(esPlaying));
        const QStringList log = LogLines().mid(logged - 1);
        EXPECT_FALSE(log.filter(QStringLiteral("not a network stream, not followed: ") + c.target).isEmpty())
            << log.join(u'\n').toStdString();
        EXPECT_TRUE(log.filter(QStringLiteral("redirected to: ")).isEmpty());
        engine.Stop();
    }
}

TEST_F(RadioEngineTest, ToolPrintsTitlesWithoutControlsAndEndsOnCtrlCWhileAReadWaits) {
    // Escape sequences (CSI, OSC ending in BEL, a C1 CSI in UTF-8), BEL, TAB and DEL.
    const QByteArray titles = "Red\x1b[1;31mAlert\x1b[0m|Bell\x07 and \x1b]0;window\x07Title|"
                              "Tab\tDel\x7f"
                              "C1\xc2\x9b"
                              "2JEnd";
    const QString url = server_->Url(QStringLiteral("/stream/tone.mp3?metaint=4000&every=16000&titles=") +
                                     RadioServer::Query(titles));
    QProcess tool;
    StartTool(tool, url);
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The word rules of the playing track decide the case of the letters.
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^Title: "))).join(u'|').toLower(),
              QStringLiteral("title: redalert|title: bell and title|title: tabdelc1end"));

    // A server that takes the request and never answers: the load waits in a read.
    QProcess waiting;
    StartTool(waiting, server_->Url(QStringLiteral("/silent")));
    QByteArray events;
    ASSERT_TRUE(WaitFor(
        [&] {
            events += waiting.readAllStandardOutput();
            return events.contains("esLoading");
        },
        10000));
    ::kill(pid_t(waiting.processId()), SIGINT);
    EXPECT_TRUE(waiting.waitForFinished(3000));
    EXPECT_EQ(waiting.exitCode(), 130);
}

} // namespace
