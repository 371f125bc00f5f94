// The player and the playing track: history and Previous, the queue feeding Play and the
// continuation, stop after the current track, title cleaning, the composed title, settings.

#include "EngineTestSupport.h"

#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Channels_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

class PlayerTest : public ::testing::Test, protected EngineFixture {
protected:
    TzvPlayer& Player() { return TzvPlayer::Instance(); }
    TzvEngine& Engine() { return TzvEngine::Instance(); }
    TzvTrackList& List(const char* name) {
        return LoadedList(QString::fromLatin1(name));
    }

    /// A tone file of seconds named name.
    QString Tone(const QString& name, double frequency, double seconds = 2.0) {
        const QString path = File(name);
        WriteToneWav(path, {{frequency, seconds}});
        return path;
    }

    QStringList FileNames(TzvTrackList& list) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }

    void Enqueue(const QString& path) { List("Queue").AddNew()->SetFileName(path); }

    /// Waits for the count-th ZM_CHANNELCREATED and for playing.
    bool WaitForChannel(MessageRecorder& recorder, int count) {
        return WaitFor(
            [&] { return recorder.Count(ZM_CHANNELCREATED) >= count && Engine().HasState(kReadyPlaying); },
            5000);
    }
};

TEST_F(PlayerTest, HistoryHoldsWhatPlaysAndPreviousWalksBack) {
    const QString a = Tone(QStringLiteral("A.wav"), 400, 4);
    const QString b = Tone(QStringLiteral("B.wav"), 800, 4);
    const QString c = Tone(QStringLiteral("C.wav"), 1600, 4);
    MessageRecorder recorder;
    int channels = 0;
    for (const QString& path : {a, b, c}) {
        Player().PlayFile(path);
        ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    }
    TzvTrackList& history = List("History");
    EXPECT_EQ(FileNames(history), (QStringList{"C.wav", "B.wav", "A.wav"}));

    Player().Previous(); // restarts C and takes it off the history
    ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    EXPECT_EQ(QFileInfo(TzvPlayingTrack::Instance().FileName()).fileName(), QStringLiteral("C.wav"));
    EXPECT_EQ(FileNames(history), (QStringList{"B.wav", "A.wav"}));

    Player().Previous(); // plays B and takes it off
    ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    EXPECT_EQ(QFileInfo(TzvPlayingTrack::Instance().FileName()).fileName(), QStringLiteral("B.wav"));
    EXPECT_EQ(FileNames(history), (QStringList{"A.wav"}));
    EXPECT_EQ(Player().ChannelHandle(), Engine().Channels().Current()->Channel());
}

TEST_F(PlayerTest, PreviousWithAnEmptyHistoryDoesNothing) {
    MessageRecorder recorder;
    Player().Previous();
    EXPECT_EQ(Engine().State(), esReady);
    EXPECT_EQ(Engine().RunningLoads(), 0);
}

TEST_F(PlayerTest, PlayTakesTheQueueAndTheTracksFollowEachOther) {
    Enqueue(Tone(QStringLiteral("one.wav"), 400, 0.6));
    Enqueue(Tone(QStringLiteral("two.wav"), 1600, 0.6));
    MessageRecorder recorder;
    Player().Play();
    ASSERT_TRUE(WaitForChannel(recorder, 1));
    EXPECT_EQ(FileNames(List("Queue")), QStringList{"two.wav"});
    Player().Play(); // with a channel: the engine's Play, no new load
    EXPECT_EQ(Engine().RunningLoads(), 0);
    // The end of one starts the next; after the last, nothing is left and playback stops.
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) == 2; }, 5000));
    ASSERT_TRUE(
        WaitFor([&] { return !Engine().HasState(esPlaying) && !Engine().HasState(esLoading); }, 2000));
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 2);
    EXPECT_EQ(List("Queue").Count(), 0);
    const WavData out = FinishAndReadOutput();
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out, 0.05)), (std::vector<int>{400, 1600}));
}

TEST_F(PlayerTest, StopAfterCurrentStopsAtTheEndAndANewLoadClearsIt) {
    Enqueue(Tone(QStringLiteral("one.wav"), 400, 0.6));
    Enqueue(Tone(QStringLiteral("two.wav"), 800, 0.6));
    Enqueue(Tone(QStringLiteral("three.wav"), 1600, 0.6));
    MessageRecorder recorder;
    Player().Play();
    ASSERT_TRUE(WaitForChannel(recorder, 1));
    Player().StopAfterCurrent();
    EXPECT_TRUE(Engine().HasState(esStopAfterCurrent));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) == 1; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return !Engine().HasState(esPlaying); }, 2000));
    EXPECT_FALSE(Engine().HasState(esStopAfterCurrent));
    EXPECT_EQ(FileNames(List("Queue")), (QStringList{"two.wav", "three.wav"}));

    Player().Next();
    ASSERT_TRUE(WaitForChannel(recorder, 2));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELCREATED) == 3; }, 4000)); // continued
}

TEST_F(PlayerTest, PlayPauseTogglesAndMuteGoesThroughTheEngine) {
    MessageRecorder recorder;
    Player().PlayFile(Tone(QStringLiteral("A.wav"), 400, 3));
    ASSERT_TRUE(WaitForChannel(recorder, 1));
    Player().PlayPause();
    EXPECT_TRUE(Engine().HasState(esPaused));
    Player().PlayPause();
    EXPECT_FALSE(Engine().HasState(esPaused));
    Player().Mute();
    EXPECT_TRUE(Engine().HasState(esMuted));
    EXPECT_EQ(Player().EngineState(), Engine().State());
    Player().Reset();
    EXPECT_EQ(Engine().State(), esReady | esMuted);
    EXPECT_TRUE(TzvPlayingTrack::Instance().FileName().isEmpty());
}

TEST_F(PlayerTest, DisplaySettingsLiveInThePlayerSection) {
    Player().setProperty("GraphicDisplay", QVariant::fromValue(zv::gdVUMeter));
    Player().setProperty("PeakHold", false);
    TzvSingletons::FreeAll();
    auto settings = OpenSettings();
    EXPECT_EQ(settings->value(QStringLiteral("Player/GraphicDisplay")).toString(),
              QStringLiteral("gdVUMeter"));
    EXPECT_EQ(settings->value(QStringLiteral("Player/TimeDisplay")).toString(),
              QStringLiteral("tdPlayedTime"));
    EXPECT_EQ(settings->value(QStringLiteral("Player/BarWidth")).toString(), QStringLiteral("bwTwo"));
    EXPECT_EQ(settings->value(QStringLiteral("Player/PeakHold")).toString(), QStringLiteral("False"));
    EXPECT_EQ(Player().property("GraphicDisplay").value<zv::TzvGraphicDisplay>(), zv::gdVUMeter);
}

// ---- Playing track.

struct TitleCase {
    const char* given;
    const char* shown;
};

TEST_F(PlayerTest, TitlesAreCleanedOfEntitiesAndMarkup) {
    const TitleCase cases[] = {
        {"Rock &amp; Roll&lt;br&gt;", "Rock & Roll"},
        {"&amp;apos;", "&apos;"},
        {"Don&APOS;t <I>Stop</i> <B>Now</B>", "Don't Stop Now"},
        {"A &lt;B&gt;Side", "A Side"},
        {"First Line<br />", "First Line"},
        {"Plain", "Plain"},
    };
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    for (const TitleCase& c : cases) {
        playing.SetStatusText(QStringLiteral("Buffering..."));
        playing.SetTitle(QString::fromUtf8(c.given));
        EXPECT_EQ(playing.Title(), QString::fromUtf8(c.shown)) << c.given;
        EXPECT_TRUE(playing.StatusText().isEmpty()) << c.given;
    }
}

struct ComposedCase {
    const char* trackNo;
    const char* artist;
    const char* title;
    const char* composed;
};

TEST_F(PlayerTest, ComposedTitleJoinsNumberArtistAndTitle) {
    const ComposedCase cases[] = {
        {"3", "", "Intro", " 3 - Intro "},
        {"", "Artist", "Song", " Artist - Song "},
        {"7", "Artist", "Song", " 7 - Artist - Song "},
        {"", "", "Song", " Song "},
        {"", "", "", ""},
    };
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    for (const ComposedCase& c : cases) {
        TzvTrack track;
        track.SetTrackNo(QString::fromUtf8(c.trackNo));
        track.SetArtist(QString::fromUtf8(c.artist));
        track.SetTitle(QString::fromUtf8(c.title));
        playing.SetTrack(track);
        EXPECT_EQ(playing.ComposedTitle(), QString::fromUtf8(c.composed)) << c.trackNo << "|" << c.artist;
    }
}

TEST_F(PlayerTest, ChangesAreAnnouncedOncePerUpdate) {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    WaitFor([] { return false; }, 50);
    MessageRecorder recorder;
    playing.BeginUpdate();
    playing.SetArtist(QStringLiteral("Artist"));
    playing.SetTitle(QStringLiteral("Title"));
    playing.SetStatusText(QStringLiteral("Buffering..."));
    playing.EndUpdate();
    playing.SetArtist(QStringLiteral("Artist")); // unchanged: no notification
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(recorder.Count(ZM_PLAYINGTRACKCHANGED), 1);
    playing.Reset();
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(recorder.Count(ZM_PLAYINGTRACKCHANGED), 2);
    EXPECT_EQ(playing.SourceKind(), TzvPlayingTrack::kSourceFile);
    EXPECT_TRUE(playing.OverlapAllowed());
    EXPECT_TRUE(playing.Artist().isEmpty());
}

} // namespace
