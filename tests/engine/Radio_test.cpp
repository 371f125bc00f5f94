// Internet radio end to end against a small ICY server on 127.0.0.1 (tests/data/radio_server.py):
// titles from the stream's metadata, stall reports, PLS and ASX playlists, and servers that
// never answer, send garbage, announce 5 GB or redirect forever. Audio goes to the WAV output.

#include "EngineTestSupport.h"

#include "core/Singletons_zv.h"
#include "engine/Channels_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/RadioEngine_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The server is started at the test's home folder, so "/file/..." URLs serve files written there
// through File(). A failed start shows up as a port of 0.
class RadioTest : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override {
        if (!MakeMp3(File(QStringLiteral("tone.mp3")), kSeconds, 440))
            GTEST_SKIP() << "the ffmpeg program is needed to make the MP3";
        server_ = std::make_unique<RadioServer>(home.Path());
        ASSERT_GT(server_->Port(), 0) << "the test server (python3) did not start";
    }

    // Every call sets the network time-out and buffer to 1000, so tests that go through Engine()
    // always get these short settings before a load.
    TzvEngine& Engine() {
        TzvEngine& engine = TzvEngine::Instance();
        engine.SetNetTimeOut(1000);
        engine.SetNetBuffer(1000);
        return engine;
    }
    static TzvPlayingTrack& Playing() { return TzvPlayingTrack::Instance(); }

    // The station name becomes the track's artist, and the log lines checked below name the
    // station by it.
    void Load(const QString& address, const QString& station = QStringLiteral("Test Station")) {
        std::unique_ptr<TzvTrack> track = TrackOf(address);
        track->SetArtist(station);
        Engine().LoadTrack(*track);
    }

    /// Runs the event loop until condition, noting every new status text of the playing track.
    bool WatchStatus(const std::function<bool()>& condition, int timeoutMs) {
        return WaitFor(
            [&] {
                const QString status = Playing().StatusText();
                if (statuses_.isEmpty() || statuses_.last() != status) statuses_ << status;
                return condition();
            },
            timeoutMs);
    }

    /// The loads that ended: the engine is neither loading nor holding a channel.
    bool LoadFailed() { return !Engine().HasState(esLoading) && !Engine().HasState(esHasChannel); }

    QStringList LogWith(const QString& part) const { return LogLines().filter(part); }

    static constexpr double kSeconds = 4.0;
    std::unique_ptr<RadioServer> server_;
    QStringList statuses_;
};

// Without --events the tool's output is only the "Playing:" line and one "Title:" line for each
// new title, which the exact list comparison relies on.
TEST_F(RadioTest, ToolPrintsEachNewCleanedTitleOfAnIcyStream) {
    // Four titles, one a second; the third in UTF-8 with markup, the fourth in Windows-1252.
    const QByteArray titles = QByteArray("First Song|It''s Second|Caf\xC3\xA9 &amp; More<br>|Caf\xE9 Four");
    const QString url = server_->Url(QStringLiteral("/stream/tone.mp3?metaint=4000&every=16000&titles=") +
                                     RadioServer::Query(titles));
    QProcess tool;
    // The two output variables are removed so that settings inherited from the environment cannot
    // change where the tool sends its audio.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZEVO_OUTPUT_DEVICE"));
    env.remove(QStringLiteral("ZEVO_WAV_OUTPUT"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"),
               {QStringLiteral("play"), url, QStringLiteral("--wav"), File(QStringLiteral("tool.wav"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The doubled quote becomes a single one, and the &amp; and <br> in the third title are
    // cleaned.
    EXPECT_EQ(out, (QStringList{QStringLiteral("Playing: ") + url, QStringLiteral("Title: First Song"),
                                QStringLiteral("Title: It's Second"), QStringLiteral("Title: Café & More"),
                                QStringLiteral("Title: Café Four")}));
    // The stream itself was heard, about as long as it is.
    const WavData wav = ReadWav(File(QStringLiteral("tool.wav")));
    // A tolerance of one second around the stream's length.
    EXPECT_NEAR(wav.Seconds(), kSeconds, 1.0);
    EXPECT_TRUE(HasTone(ToneSequence(wav), 440));
}

TEST_F(RadioTest, AServerThatPausesIsReportedStalledThenBuffering) {
    MessageRecorder recorder;
    // About 1.5 s of audio, then 3 s of nothing, then the rest.
    Load(server_->Url(QStringLiteral("/stream/tone.mp3?pause_at=24000&pause=3")));
    ASSERT_TRUE(WatchStatus([&] { return recorder.Count(ZM_CHANNELENDED) > 0; }, 20000));
    const qsizetype stalled = statuses_.indexOf(QStringLiteral("Internet stream stalled..."));
    ASSERT_GE(stalled, 0) << statuses_.join(u'|').toStdString();
    // The status right after the stall must be "Buffering...", with no other change in between.
    EXPECT_EQ(statuses_.indexOf(QStringLiteral("Buffering..."), stalled), stalled + 1)
        << statuses_.join(u'|').toStdString();
    EXPECT_EQ(Playing().SourceKind(), TzvPlayingTrack::kSourceRadio);
    EXPECT_EQ(Playing().Artist(), QStringLiteral("Test Station"));
    // All of the stream was played, the gap as silence between.
    const WavData wav = FinishAndReadOutput();
    // Longer than the stream itself, because the gap is played as silence.
    EXPECT_GT(wav.Seconds(), kSeconds + 0.5);
    EXPECT_TRUE(HasTone(ToneSequence(wav), 440));
}

TEST_F(RadioTest, APlsPlaylistIsTriedFromItsLastAcceptedEntry) {
    // No usable service is expected on port 9, so this entry fails, and a file playing it would
    // still leave the stream entry to try.
    const QString mms = QStringLiteral("mms://127.0.0.1:9/nothing");
    const QString stream = server_->Url(QStringLiteral("/stream/tone.mp3"));
    {
        QFile pls(File(QStringLiteral("station.pls")));
        ASSERT_TRUE(pls.open(QIODevice::WriteOnly));
        // The accepted entries are the stream (File1) and mms (File3); the local path in File2 is
        // dropped. Starting from the last, mms is tried first and fails, then the stream plays. So
        // exactly two redirections are logged, in that order.
        pls.write(QStringLiteral("[playlist]\nNumberOfEntries=3\nFile1=%1\nTitle1=Tone Station\n"
                                 "File2=%2\nFile3=%3\nVersion=2\n")
                      .arg(stream, File(QStringLiteral("tone.mp3")), mms)
                      .toUtf8());
    }
    // A station of the "Radio" list, played by the player.
    const QString address = server_->Url(QStringLiteral("/file/station.pls"));
    TzvTrack* station = LoadedList(QStringLiteral("Radio")).AddNew();
    station->SetFileName(address);
    station->SetArtist(QStringLiteral("Test Station"));
    // Called only to apply the short network settings, since PlayTrack reaches the engine
    // directly.
    Engine();
    MessageRecorder recorder;
    TzvPlayer::Instance().PlayTrack(*station);
    ASSERT_TRUE(WatchStatus([&] { return Engine().HasState(kReadyPlaying); }, 30000))
        << statuses_.join(u'|').toStdString();

    const QStringList redirected = LogWith(QStringLiteral("Test Station redirected to: "));
    ASSERT_EQ(redirected.size(), 2) << LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(redirected[0].endsWith(mms));
    EXPECT_TRUE(redirected[1].endsWith(stream));
    EXPECT_EQ(
        LogWith(QStringLiteral("Warning! Test Station couldn't be loaded, retrying as playlist")).size(), 1);
    EXPECT_EQ(LogWith(QStringLiteral("Succes! Online playlist loaded for Test Station")).size(), 1);
    // The record keeps the playlist's address and takes its title.
    EXPECT_EQ(Playing().FileName(), address);
    EXPECT_EQ(Playing().Title(), QStringLiteral("Tone Station"));
    EXPECT_EQ(Playing().SourceKind(), TzvPlayingTrack::kSourceRadio);
    // The history also holds the playlist's address, at its front.
    EXPECT_EQ(TzvPublicDataModule::Instance().ListByName(QStringLiteral("History"))->Get(0)->FileName(),
              address);

    // Reverse play is refused for a radio stream, which plays on.
    Engine().SetBackWards(true);
    EXPECT_EQ(boxes.Texts().filter(QStringLiteral("Reverse playing radio streams is not supported")).size(),
              1);
    EXPECT_TRUE(Engine().HasState(kReadyPlaying));
    // Stop frees the stream; play opens it anew, the whole way again.
    Engine().Stop();
    // After Stop the current channel handle is 0, so Play must open the stream again.
    EXPECT_EQ(Engine().Channels().Current()->Channel(), 0u);
    Engine().Play();
    ASSERT_TRUE(WaitFor(
        [&] { return recorder.Count(ZM_CHANNELCREATED) >= 2 && Engine().HasState(kReadyPlaying); }, 30000));
    // Play goes through the whole chain again, which doubles each count: 2 warnings and 4
    // redirections.
    EXPECT_EQ(
        LogWith(QStringLiteral("Warning! Test Station couldn't be loaded, retrying as playlist")).size(), 2);
    EXPECT_EQ(LogWith(QStringLiteral("Test Station redirected to: ")).size(), 4);
}

// The .invalid domain never resolves, so only the proxy can serve both the playlist and its
// stream.
TEST_F(RadioTest, TheProxyCarriesPlaylistAndStreamWithItsCredentials) {
    // The station's host does not exist: only the proxy (the test server) reaches it.
    {
        QFile pls(File(QStringLiteral("proxied.pls")));
        ASSERT_TRUE(pls.open(QIODevice::WriteOnly));
        pls.write("[playlist]\nNumberOfEntries=1\nFile1=http://radio.invalid/stream/tone.mp3\n");
    }
    TzvEngine& engine = Engine();
    engine.SetProxyServer(QStringLiteral("127.0.0.1"));
    engine.SetProxyPort(QString::number(server_->Port()));
    engine.SetProxyUser(QStringLiteral("user"));
    engine.SetProxyPassword(QStringLiteral("secret"));
    engine.SetUseProxy(true);
    Load(QStringLiteral("http://radio.invalid/file/proxied.pls"));
    ASSERT_TRUE(WaitFor([&] { return engine.HasState(kReadyPlaying); }, 30000))
        << LogLines().join(u'\n').toStdString();
    // Exactly one redirection, to the stream named in the proxied playlist.
    EXPECT_EQ(LogWith(QStringLiteral("redirected to: http://radio.invalid/stream/tone.mp3")).size(), 1);
    // The password never reaches the log.
    EXPECT_TRUE(LogWith(QStringLiteral("secret")).isEmpty());
}

// The only entryref points back to the same file, so no entries are found and no redirection
// happens. The status is left at the fetching text, and the log reports that text as the load's
// error.
TEST_F(RadioTest, AnAsxThatOnlyRefersToItselfGivesNoEntries) {
    const QString address = server_->Url(QStringLiteral("/file/self.asx"));
    {
        QFile asx(File(QStringLiteral("self.asx")));
        ASSERT_TRUE(asx.open(QIODevice::WriteOnly));
        asx.write(QStringLiteral("<asx version=\"3.0\"><title>Loop</title><entryref href=\"%1\"/></asx>")
                      .arg(address)
                      .toUtf8());
    }
    Load(address);
    ASSERT_TRUE(WatchStatus([&] { return LoadFailed(); }, 30000));
    EXPECT_EQ(Playing().StatusText(), QStringLiteral("Retrieving playlist... please wait"));
    EXPECT_FALSE(
        LogWith(QStringLiteral("Warning! Test Station couldn't be loaded, retrying as playlist")).isEmpty());
    EXPECT_FALSE(LogWith(QStringLiteral("Online playlist loaded for Test Station")).isEmpty());
    EXPECT_TRUE(LogWith(QStringLiteral("redirected to")).isEmpty()) << LogLines().join(u'\n').toStdString();
    EXPECT_FALSE(LogWith(QStringLiteral("Error! Loading stream failed for file: ") + address).isEmpty());
    EXPECT_FALSE(
        LogWith(QStringLiteral("       Reported error: Retrieving playlist... please wait")).isEmpty());
}

// Each server fails in a different way: it never answers, sends non-audio, announces a huge size,
// or redirects without end. The fetch limits show in the log as 4000 ms, 1048576 bytes and 5
// redirects.
TEST_F(RadioTest, HostileOrSilentServersFailClearlyAndInTime) {
    struct Case {
        const char* path;
        const char* streamError; // the audio layer's error of the stream attempt, as logged
        const char* fetchError;  // why the playlist could not be fetched
    };
    const Case cases[] = {
        {"/silent", "Connection timed out", "no answer within 4000 ms"},
        {"/garbage", "Unsupported file format", "larger than 1048576 bytes"},
        {"/huge", "Unsupported file format", "larger than 1048576 bytes"},
        {"/loop", "Can't open the file", "more than 5 redirects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString address = server_->Url(QString::fromLatin1(c.path));
        QElapsedTimer clock;
        clock.start();
        Load(address);
        // The wait allows 40 s, while the check below requires under 30 s, so a slow failure is
        // reported as too slow rather than as a time-out.
        ASSERT_TRUE(WatchStatus([&] { return LoadFailed(); }, 40000));
        EXPECT_LT(clock.elapsed(), 30000);
        // Every case ends with the same status text, whatever the cause.
        EXPECT_EQ(Playing().StatusText(), QStringLiteral("Error retrieving remote playlist"));
        EXPECT_FALSE(LogWith(QStringLiteral("Error! Could not retrieve remote playlist from URL: ") + address)
                         .isEmpty());
        EXPECT_FALSE(LogWith(QString::fromLatin1(c.fetchError)).isEmpty())
            << LogLines().join(u'\n').toStdString();
        EXPECT_FALSE(
            LogWith(QStringLiteral("Library error: ") + QString::fromLatin1(c.streamError)).isEmpty())
            << LogLines().join(u'\n').toStdString();
    }
}

// The first case has the server announce 96; the second has no announcement, so the MP3's own rate
// is used.
TEST_F(RadioTest, APlayingStationShowsItsNominalBitRateAndItsLevels) {
    // The server's "icy-br" wins; without it the stream's own bit rate (a 128 kbit/s MP3).
    const struct {
        const char* path;
        int kbps;
    } cases[] = {{"/stream/tone.mp3?br=96", 96}, {"/stream/tone.mp3", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Load(server_->Url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(WaitFor([&] { return Engine().HasState(kReadyPlaying); }, 20000))
            << LogLines().join(u'\n').toStdString();
        EXPECT_EQ(Playing().BitRate(), c.kbps);
        EXPECT_EQ(Playing().SourceKind(), TzvPlayingTrack::kSourceRadio);
        // The displays see the station's sound: both channels' levels move.
        EXPECT_TRUE(WaitFor(
            [&] {
                const quint32 level = Engine().GetLevel();
                // The level packs two channels into 32 bits, one in the low 16 bits and one in the
                // high 16. Both must go above 1000, so silence or a single channel fails.
                return (level & 0xFFFF) > 1000 && (level >> 16) > 1000;
            },
            5000));
        // Stopped between cases so the next load starts without a channel.
        Engine().Stop();
    }
}

TEST_F(RadioTest, AStationWithoutAnAddressSaysSoInsteadOfTheLastText) {
    // Something played before and left its texts on show.
    Load(server_->Url(QStringLiteral("/stream/tone.mp3")), QStringLiteral("Earlier Station"));
    ASSERT_TRUE(WaitFor([&] { return Engine().HasState(kReadyPlaying); }, 20000));
    // A left-over status text that the next station must replace.
    Playing().SetStatusText(QStringLiteral("Internet stream stalled..."));

    TzvTrack* station = LoadedList(QStringLiteral("Radio")).AddNew();
    station->SetArtist(QStringLiteral("Nameless Address"));
    MessageRecorder recorder;
    TzvPlayer::Instance().PlayTrack(*station);
    // With no address nothing is loaded, and the engine opens no channel.
    EXPECT_FALSE(Engine().HasState(esHasChannel));
    EXPECT_FALSE(Engine().HasState(esPlaying));
    EXPECT_EQ(Playing().Artist(), QStringLiteral("Nameless Address"));
    EXPECT_EQ(Playing().StatusText(), TzvRadioEngine::kNoAddressText);
    EXPECT_EQ(Playing().SourceKind(), TzvPlayingTrack::kSourceRadio);
    EXPECT_EQ(LogWith(QStringLiteral("Error! Nameless Address has no address (URL) to play")).size(), 1);
    // The change is still announced, so displays show the new artist and text.
    EXPECT_TRUE(WaitFor([&] { return recorder.Count(ZM_PLAYINGTRACKCHANGED) > 0; }));
    // A record without a name either is simply nothing to play.
    TzvTrack nothing;
    TzvPlayer::Instance().PlayTrack(nothing);
    // The count stays at one: a record with neither address nor name logs nothing new.
    EXPECT_EQ(LogWith(QStringLiteral("has no address")).size(), 1);
}

TEST_F(RadioTest, EncodingARadioStreamIsRefused) {
    // A radio engine made on its own, outside the singleton engine, so a refused load does not
    // touch the player.
    TzvObjectPtr<TzvRadioEngine> engine(ZevoCreate<TzvRadioEngine>(false));
    std::unique_ptr<TzvTrack> track = TrackOf(server_->Url(QStringLiteral("/stream/tone.mp3")));
    try {
        // Loading for encoding must throw before any stream is opened; FAIL marks the case where
        // it returns instead.
        engine->LoadTrack(*track, TzvLoadPurpose::Encoding, false);
        FAIL() << "no error";
    } catch (const EStreamEngineError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Unable to encode file (%1)\n\nRipping radio streams is not supported")
                      .arg(track->FileName()));
    }
    // The refusal leaves no channel open.
    EXPECT_EQ(engine->Channel(), 0u);
}

} // namespace
