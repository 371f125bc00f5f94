// The player and the playing track: history and Previous, the queue feeding Play and the
// continuation, stop after the current track, tracks that cannot be played, title cleaning, the
// composed title, settings.

#include "EngineTestSupport.h"

#include "core/Dispatcher_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Channels_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

/// The texts that ZM_STATUSTEXT brings to the status bar (not the empty ones that clear it).
class StatusTexts : public QObject {
public:
    // Registration lasts exactly as long as the object; the tests make one per case inside the
    // loop, so texts from an earlier case never reach a later one.
    StatusTexts() { Register(this, QStringLiteral("StatusTexts")); }
    ~StatusTexts() override { Unregister(this); }
    // Texts are kept in arrival order, which is what the tests' first() and last() checks rely on.
    QStringList texts;

protected:
    // Other event types go to QObject; every message event is consumed, whether or not it carries
    // a status text.
    bool event(QEvent* event) override {
        if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
        const TzvMessage& msg = static_cast<TzvMessageEvent*>(event)->Message;
        // lParam holds a pointer to null-terminated UTF-16 text, and a zero lParam is skipped.
        // fromUtf16 without a size reads up to that terminator.
        if (msg.Msg == ZM_STATUSTEXT && msg.lParam) {
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(msg.lParam));
            // Empty texts only clear the status bar; keeping them would make first() a blank
            // instead of the message under test.
            if (!text.isEmpty()) texts << text;
        }
        return true;
    }
};

// File, LoadedList, WaitFor, LogLines, FinishAndReadOutput and home are used unqualified here and
// come from EngineFixture or its support header.
class PlayerTest : public ::testing::Test, protected EngineFixture {
protected:
    // Player and engine are singletons, so their state carries from one step to the next, and
    // Prepare resets it between loop cases.
    TzvPlayer& Player() { return TzvPlayer::Instance(); }
    TzvEngine& Engine() { return TzvEngine::Instance(); }
    // Each call looks the list up by name again, so the reference stays current after lists are
    // cleared.
    TzvTrackList& List(const char* name) {
        return LoadedList(QString::fromLatin1(name));
    }

    /// A tone file of seconds named name.
    QString Tone(const QString& name, double frequency, double seconds = 2.0) {
        // The tone is a single segment of the given frequency and length, written into the test's
        // folder.
        const QString path = File(name);
        WriteToneWav(path, {{frequency, seconds}});
        return path;
    }

    // Only base names are kept, in list order, so expectations do not depend on the temporary
    // folder's path.
    QStringList FileNames(TzvTrackList& list) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << QFileInfo(list.Get(i)->FileName()).fileName();
        return names;
    }

    // Tracks are appended, so the order of Enqueue calls is the play order; Play takes the first
    // one (see the queue check after the first channel).
    void Enqueue(const QString& path) { List("Queue").AddNew()->SetFileName(path); }

    /// A file called name that no decoder opens.
    QString Garbage(const QString& name) {
        const QString path = File(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 100 copies of a 14-byte text line give 1400 bytes with no audio header at all.
        file.write(QByteArray("no sound here\n").repeated(100));
        return path;
    }

    /// Sets the provider's order for a case and empties the lists and the player.
    void Prepare(bool random, bool repeatAll) {
        // The player is reset first and then all three lists are emptied, so a case starts with no
        // queue, library or history left from the previous case.
        Player().Reset();
        for (const char* name : {"Queue", "Database", "History"})
            List(name).Clear();
        TzvNewFileProvider& provider = TzvNewFileProvider::Instance();
        // Random and repeat-all decide which library track the provider picks next; the failure
        // tests set both per case.
        provider.SetRandomPlay(random);
        provider.SetRepeatAll(repeatAll);
    }

    bool Idle() {
        // All three conditions are needed, because a load can still be running after the loading
        // and playing bits have cleared.
        return !Engine().HasState(esLoading) && !Engine().HasState(esPlaying) && Engine().RunningLoads() == 0;
    }

    /// Waits for the count-th ZM_CHANNELCREATED and for playing.
    bool WaitForChannel(MessageRecorder& recorder, int count) {
        // The recorder counts every creation since it was made, so callers raise count by one per
        // file (via ++channels) instead of making a new recorder.
        return WaitFor(
            [&] { return recorder.Count(ZM_CHANNELCREATED) >= count && Engine().HasState(kReadyPlaying); },
            5000);
    }
};

// Each PlayFile pushes the file onto the front of the history, so after A, B and C the list reads
// newest first.
TEST_F(PlayerTest, HistoryHoldsWhatPlaysAndPreviousWalksBack) {
    const QString a = Tone(QStringLiteral("A.wav"), 400, 4);
    const QString b = Tone(QStringLiteral("B.wav"), 800, 4);
    const QString c = Tone(QStringLiteral("C.wav"), 1600, 4);
    MessageRecorder recorder;
    int channels = 0;
    for (const QString& path : {a, b, c}) {
        Player().PlayFile(path);
        // The nth wait needs n creations in total, so a file that fails to start cannot be hidden
        // by an earlier one.
        ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    }
    TzvTrackList& history = List("History");
    EXPECT_EQ(FileNames(history), (QStringList{"C.wav", "B.wav", "A.wav"}));

    // The first Previous restarts the current track (C) rather than going back to B; only the
    // second Previous reaches B.
    Player().Previous(); // restarts C and takes it off the history
    ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    EXPECT_EQ(QFileInfo(TzvPlayingTrack::Instance().FileName()).fileName(), QStringLiteral("C.wav"));
    EXPECT_EQ(FileNames(history), (QStringList{"B.wav", "A.wav"}));

    Player().Previous(); // plays B and takes it off
    ASSERT_TRUE(WaitForChannel(recorder, ++channels));
    EXPECT_EQ(QFileInfo(TzvPlayingTrack::Instance().FileName()).fileName(), QStringLiteral("B.wav"));
    EXPECT_EQ(FileNames(history), (QStringList{"A.wav"}));
    // After Previous the player's handle follows the engine's current channel rather than an
    // earlier one.
    EXPECT_EQ(Player().ChannelHandle(), Engine().Channels().Current()->Channel());
}

// With nothing in the history, no load starts and the engine stays exactly esReady.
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
    // Play with a channel already open goes to the engine. RunningLoads staying 0 proves that
    // two.wav was not loaded early.
    Player().Play(); // with a channel: the engine's Play, no new load
    EXPECT_EQ(Engine().RunningLoads(), 0);
    // The end of one starts the next; after the last, nothing is left and playback stops.
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) == 2; }, 5000));
    ASSERT_TRUE(
        WaitFor([&] { return !Engine().HasState(esPlaying) && !Engine().HasState(esLoading); }, 2000));
    EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 2);
    // Both Play and the continuation remove what they take, so the queue ends empty.
    EXPECT_EQ(List("Queue").Count(), 0);
    const WavData out = FinishAndReadOutput();
    // The rendered output must contain the two queued frequencies, which shows both files were
    // actually heard, not just opened.
    EXPECT_PRED2(SameTones, DistinctTones(ToneSequence(out, 0.05)), (std::vector<int>{400, 1600}));
}

// StopAfterCurrent sets a flag; the end of one.wav stops playback and clears the flag, leaving
// two.wav and three.wav queued. Next then starts two.wav, and three.wav follows on its own, which
// proves the flag did not survive.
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
    // The flag lasts for one track only; if it stayed set, the continuation checked after Next
    // would stop again.
    EXPECT_FALSE(Engine().HasState(esStopAfterCurrent));
    EXPECT_EQ(FileNames(List("Queue")), (QStringList{"two.wav", "three.wav"}));

    Player().Next();
    ASSERT_TRUE(WaitForChannel(recorder, 2));
    // A third creation without any further call shows that continuation works again after Next.
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELCREATED) == 3; }, 4000)); // continued
}

// One run of a failure test: the list to fill and the provider's random and repeat-all settings,
// all passed to Prepare.
struct ListCase {
    const char* list;
    bool random;
    bool repeatAll;
};

// A file that does not decode is skipped, named in the status bar and the log, and the player
// goes on after it: in the queue, and in the library in grid order (from the bad file's row, not
// from the top) or at random.
TEST_F(PlayerTest, ATrackThatCannotBePlayedIsSkipped) {
    const QString one = Tone(QStringLiteral("one.wav"), 400, 0.5);
    // The bad file sits between two good tones, so the player has to go past it to reach two.wav.
    const QString bad = Garbage(QStringLiteral("bad.mp3"));
    const QString two = Tone(QStringLiteral("two.wav"), 1600, 0.5);
    const ListCase cases[] = {{"Queue", false, false}, {"Database", false, false}, {"Database", true, false}};
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.list) + (c.random ? " random" : " in order"));
        // Each case starts from empty lists, so History ends up holding only this case's tracks.
        Prepare(c.random, c.repeatAll);
        for (const QString& path : {one, bad, two})
            List(c.list).AddNew()->SetFileName(path);
        // The random pool is refilled when the change of the list is announced: not halfway.
        if (c.random) ASSERT_TRUE(WaitFor([&] { return List(c.list).PlayPool().size() == 3; }));
        MessageRecorder recorder;
        StatusTexts status;
        QStringList failed;
        // Using status as the connection's context means Qt drops the connection when status is
        // destroyed at the end of the iteration, so later cases don't append to a dead list.
        QObject::connect(&Player(), &TzvPlayer::TrackFailed, &status,
                         [&](const QString& file, const QString&) { failed << file; });
        Player().Play();
        ASSERT_TRUE(WaitFor(
            [&] { return recorder.Count(ZM_CHANNELENDED) == 2 && failed.size() == 1 && Idle(); }, 8000));
        EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 2);
        QStringList played = FileNames(List("History")); // the last first
        if (c.random) played.sort();                     // in either order
        // In order, one.wav plays before two.wav, and History is newest first, so two.wav comes
        // first. At random only the set of files is checked.
        EXPECT_EQ(played, (c.random ? QStringList{"one.wav", "two.wav"} : QStringList{"two.wav", "one.wav"}));
        EXPECT_EQ(failed, QStringList{bad});
        ASSERT_FALSE(status.texts.isEmpty());
        // At random the bad file may come last: then nothing is left and the player says it stopped.
        EXPECT_TRUE(status.texts.first().startsWith(QStringLiteral("Skipped \"bad.mp3\": Library error: ")) ||
                    (c.random && status.texts.first().startsWith(
                                     QStringLiteral("Playback stopped: \"bad.mp3\" could not be played: "))))
            << status.texts.first().toStdString();
        // The failure must also be in the log as a [Player] line that names bad.mp3, not only in
        // the status bar.
        const QStringList log = LogLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
            return line.contains(QLatin1String("[Player]")) && line.contains(QLatin1String("bad.mp3"));
        })) << log.join(u'\n').toStdString();
    }
}

// When every track fails the player stops and says so, having tried each once, even where the
// lists would repeat for ever.
TEST_F(PlayerTest, WhenEveryTrackFailsThePlayerStopsAndSaysSo) {
    QStringList bad;
    // Every file is undecodable, so no case has any track that plays.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        bad << Garbage(QString::fromLatin1(name));
    // The count in the text is the number of tracks tried, 3 here.
    const QString stopped = QStringLiteral("Playback stopped: none of the 3 tracks tried could be played");
    // The two library cases set repeat-all, where the list would otherwise start over without end.
    const ListCase cases[] = {{"Queue", false, false}, {"Database", false, true}, {"Database", true, true}};
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.list) + (c.random ? " random" : " in order"));
        Prepare(c.random, c.repeatAll);
        for (const QString& path : bad)
            List(c.list).AddNew()->SetFileName(path);
        MessageRecorder recorder;
        StatusTexts status;
        QStringList failed;
        QObject::connect(&Player(), &TzvPlayer::TrackFailed, &status,
                         [&](const QString& file, const QString&) { failed << file; });
        Player().Play();
        ASSERT_TRUE(WaitFor([&] { return status.texts.contains(stopped); }, 8000))
            << status.texts.join(u'\n').toStdString();
        EXPECT_TRUE(Idle());
        // No channel is ever created; each failure happens before a channel opens.
        EXPECT_EQ(recorder.Count(ZM_CHANNELCREATED), 0);
        // Sorting removes the random order. bad was built as a, b, c and is already sorted, so
        // equality proves that each file failed exactly once.
        failed.sort();
        EXPECT_EQ(failed, bad);
        // The stop text comes last; no later skip message replaces it.
        EXPECT_EQ(status.texts.last(), stopped);
        const QStringList log = LogLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
            // The log line ends with the same text, after an "Error! " prefix.
            return line.endsWith(QStringLiteral("Error! ") + stopped);
        }));
    }
}

TEST_F(PlayerTest, PlayPauseTogglesAndMuteGoesThroughTheEngine) {
    MessageRecorder recorder;
    Player().PlayFile(Tone(QStringLiteral("A.wav"), 400, 3));
    ASSERT_TRUE(WaitForChannel(recorder, 1));
    // PlayPause toggles: the first call pauses the playing channel and the second resumes it.
    Player().PlayPause();
    EXPECT_TRUE(Engine().HasState(esPaused));
    Player().PlayPause();
    EXPECT_FALSE(Engine().HasState(esPaused));
    Player().Mute();
    EXPECT_TRUE(Engine().HasState(esMuted));
    EXPECT_EQ(Player().EngineState(), Engine().State());
    Player().Reset();
    // Reset keeps mute on while returning the engine to ready, and empties the playing track's
    // file name.
    EXPECT_EQ(Engine().State(), esReady | esMuted);
    EXPECT_TRUE(TzvPlayingTrack::Instance().FileName().isEmpty());
}

TEST_F(PlayerTest, DisplaySettingsLiveInThePlayerSection) {
    // Only two values are set. The other display settings checked below are written anyway, so
    // freeing writes every display setting.
    Player().setProperty("GraphicDisplay", QVariant::fromValue(zv::gdVUMeter));
    Player().setProperty("PeakHold", false);
    // Freeing the singletons is what writes the settings file that OpenSettings reads.
    TzvSingletons::FreeAll();
    auto settings = OpenSettings();
    EXPECT_EQ(settings->value(QStringLiteral("Player/GraphicDisplay")).toString(),
              QStringLiteral("gdVUMeter"));
    EXPECT_EQ(settings->value(QStringLiteral("Player/TimeDisplay")).toString(),
              QStringLiteral("tdPlayedTime"));
    EXPECT_EQ(settings->value(QStringLiteral("Player/BarWidth")).toString(), QStringLiteral("bwTwo"));
    // Enum values and booleans are stored by name, so false is stored as "False".
    EXPECT_EQ(settings->value(QStringLiteral("Player/PeakHold")).toString(), QStringLiteral("False"));
    // Player() after FreeAll returns the singleton again, and it still reports the value that was
    // stored.
    EXPECT_EQ(Player().property("GraphicDisplay").value<zv::TzvGraphicDisplay>(), zv::gdVUMeter);
}

// ---- Playing track.

struct TitleCase {
    const char* given;
    const char* shown;
};

TEST_F(PlayerTest, TitlesAreCleanedOfEntitiesAndMarkup) {
    // Entities are decoded only once (&amp;apos; becomes &apos;). Entity and tag names are
    // case-insensitive. Markup that arrives escaped is decoded and then stripped (A &lt;B&gt;Side
    // gives A Side).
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
        // A status text is set before each title because SetTitle must clear it, which is checked
        // below.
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

// Present parts are joined by " - " inside one leading and one trailing space, and empty parts are
// left out. With no parts at all the result is empty, without the spaces.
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
        // A new track per case, so no field from the previous case can carry over.
        TzvTrack track;
        track.SetTrackNo(QString::fromUtf8(c.trackNo));
        track.SetArtist(QString::fromUtf8(c.artist));
        track.SetTitle(QString::fromUtf8(c.title));
        playing.SetTrack(track);
        EXPECT_EQ(playing.ComposedTitle(), QString::fromUtf8(c.composed)) << c.trackNo << "|" << c.artist;
    }
}

// Setters between BeginUpdate and EndUpdate give one ZM_PLAYINGTRACKCHANGED in total, and setting
// an unchanged value gives none. Reset sends one more and restores the defaults checked at the
// end.
TEST_F(PlayerTest, ChangesAreAnnouncedOncePerUpdate) {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    // Running the loop briefly before the recorder exists lets notifications left from earlier
    // steps go by uncounted.
    WaitFor([] { return false; }, 50);
    MessageRecorder recorder;
    playing.BeginUpdate();
    playing.SetArtist(QStringLiteral("Artist"));
    playing.SetTitle(QStringLiteral("Title"));
    playing.SetStatusText(QStringLiteral("Buffering..."));
    playing.EndUpdate();
    playing.SetArtist(QStringLiteral("Artist")); // unchanged: no notification
    // A condition that never holds just runs the loop for 100 ms, so any posted notification has
    // time to arrive before counting.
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
