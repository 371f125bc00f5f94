/*
 * Checks the pure conversions between Zevo's player state and MPRIS values by calling them
 * directly, with no bus or running player, so the tests need no order. The engine state word
 * becomes a PlaybackStatus, the two repeat flags map to and from a LoopStatus, and rates become
 * clamped speed percentages. A track becomes a Metadata map with MPRIS D-Bus types, and two states
 * give the properties that differ between them. The last test covers which URIs OpenUri accepts.
 * Each test works through a table of cases or a track or state built in place.
 */
#include "automation/MprisState_zv.h"
#include "engine/Engine_zv.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// Each case pairs a state word with the expected status. Only a set playing bit gives Playing, or
// Paused when the paused bit is also set. Ready or loading alone stay Stopped, and the muted or
// overlap bits leave Playing as it is.
TEST(MprisState, PlaybackStatusFromTheEngineStateWord) {
    const struct {
        quint32 state;
        const char* status;
    } cases[] = {
        {0, "Stopped"},
        {esReady, "Stopped"},
        {esReady | esLoading, "Stopped"},
        {kReadyPlaying, "Playing"},
        // esPlaying stays set while paused.
        {kReadyPlaying | esPaused, "Paused"},
        {kReadyPlaying | esMuted | esOverlap, "Playing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackStatusOf(c.state), QLatin1String(c.status)) << c.state;
}

// LoopStatusOf and RepeatModesOf must be inverses for every valid status, so each case is checked
// both ways: the song flag maps to Track and the all flag to Playlist. The wrong strings show that
// parsing is exact and case-sensitive: an empty string, lower-case track and an unknown word all
// yield an empty optional.
TEST(MprisState, LoopStatusAndRepeatModesMapBothWays) {
    const struct {
        bool song, all;
        const char* status;
    } cases[] = {{false, false, "None"}, {true, false, "Track"}, {false, true, "Playlist"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LoopStatusOf(c.song, c.all), QLatin1String(c.status));
        const auto modes = RepeatModesOf(QLatin1String(c.status));
        ASSERT_TRUE(modes.has_value()) << c.status;
        EXPECT_EQ(*modes, std::pair(c.song, c.all)) << c.status;
    }
    for (const char* wrong : {"", "track", "All"})
        EXPECT_FALSE(RepeatModesOf(QLatin1String(wrong))) << wrong;
}

TEST(MprisState, RatesAreClampedToTheSpeedRange) {
    const struct {
        double rate;
        int speed;
    } cases[] = {{1.0, 100}, {0.5, 50}, {3.0, 300}, {1.234, 123}, {0.1, 50}, {7.5, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeedOf(c.rate), c.speed) << c.rate;
    EXPECT_DOUBLE_EQ(RateOf(250), 2.5);
}

// The expected values show each conversion MetadataOf makes. The serial becomes an object path
// under /org/zevo/Zevo/Track, and 215 seconds becomes 215000000 microseconds as a qint64. Artist,
// album artist, genre and comment become one-element string lists, and the track number 03/12
// gives the int 3. The local path becomes a fully encoded file URL, with the space as %20 and the
// percent sign as %25.
TEST(MprisState, MetadataCarriesTheTrackInMprisTypes) {
    TzvMprisTrack track;
    track.Serial = 7;
    track.Title = QStringLiteral("Title");
    track.Artist = QStringLiteral("Artist");
    track.Album = QStringLiteral("Album");
    track.AlbumArtist = QStringLiteral("Various");
    track.Genre = QStringLiteral("Jazz");
    track.TrackNo = QStringLiteral("03/12");
    track.Comment = QStringLiteral("Live");
    track.FileName = QStringLiteral("/music/a b/100%.mp3");
    track.LengthSeconds = 215;
    track.ArtUrl = QStringLiteral("file:///tmp/NowPlaying-7.png");

    const QVariantMap map = MetadataOf(track);
    const QVariant trackId = map.value("mpris:trackid");
    // The id must carry the object-path type, not a plain string, which is why its metaType is
    // asserted before the path is read.
    ASSERT_EQ(trackId.metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_EQ(trackId.value<QDBusObjectPath>().path(), QStringLiteral("/org/zevo/Zevo/Track/7"));
    EXPECT_EQ(map.value("mpris:length").metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 215000000);
    EXPECT_EQ(map.value("xesam:title").toString(), QStringLiteral("Title"));
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{"Artist"});
    EXPECT_EQ(map.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(map.value("xesam:album").toString(), QStringLiteral("Album"));
    EXPECT_EQ(map.value("xesam:albumArtist").toStringList(), QStringList{"Various"});
    EXPECT_EQ(map.value("xesam:genre").toStringList(), QStringList{"Jazz"});
    EXPECT_EQ(map.value("xesam:trackNumber").metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(map.value("xesam:trackNumber").toInt(), 3);
    EXPECT_EQ(map.value("xesam:comment").toStringList(), QStringList{"Live"});
    EXPECT_EQ(map.value("xesam:url").toString(), QStringLiteral("file:///music/a%20b/100%25.mp3"));
    EXPECT_EQ(map.value("mpris:artUrl").toString(), track.ArtUrl);

    // Empty fields are left out; a track without a title shows its file's name; a stream keeps
    // its address as the url.
    TzvMprisTrack stream;
    stream.Serial = 8;
    stream.FileName = QStringLiteral("http://127.0.0.1:8000/live.mp3");
    // The stream has only a serial and an address, so its title falls back to the last path
    // segment without its extension: live.mp3 gives live. The exact key list proves that every
    // empty field is left out.
    const QVariantMap streamMap = MetadataOf(stream);
    EXPECT_EQ(streamMap.value("xesam:title").toString(), QStringLiteral("live"));
    EXPECT_EQ(streamMap.value("xesam:url").toString(), stream.FileName);
    EXPECT_EQ(QStringList(streamMap.keys()), (QStringList{"mpris:trackid", "xesam:title", "xesam:url"}));

    // No track: only the NoTrack id.
    const QVariantMap none = MetadataOf({});
    EXPECT_EQ(none.keys(), QStringList{"mpris:trackid"});
    EXPECT_EQ(none.value("mpris:trackid").value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

// ChangedProperties returns only the properties that differ, with their new values, and identical
// states give an empty map. Changing shuffle and volume yields exactly those two keys. Any track
// change, even of its title alone, appears under the single key Metadata, which holds the new
// metadata map.
TEST(MprisState, ChangedPropertiesNamesExactlyWhatDiffers) {
    const TzvMprisState before;
    EXPECT_TRUE(ChangedProperties(before, before).isEmpty());

    TzvMprisState now = before;
    now.Shuffle = !before.Shuffle;
    now.Volume = 0.4;
    QVariantMap changed = ChangedProperties(before, now);
    EXPECT_EQ(changed.keys(), (QStringList{"Shuffle", "Volume"}));
    EXPECT_EQ(changed.value("Volume").toDouble(), 0.4);

    now = before;
    now.Track.Serial = 1;
    now.Track.FileName = QStringLiteral("/a.mp3");
    changed = ChangedProperties(before, now);
    ASSERT_EQ(changed.keys(), QStringList{"Metadata"});
    EXPECT_EQ(changed.value("Metadata").toMap().value("xesam:url").toString(),
              QStringLiteral("file:///a.mp3"));

    // A new title of the same track (a radio stream's title) is a metadata change too.
    TzvMprisState retitled = now;
    retitled.Track.Title = QStringLiteral("Next song");
    EXPECT_EQ(ChangedProperties(now, retitled).keys(), QStringList{"Metadata"});
}

// A URI is accepted only when FileNameOfUri returns a non-empty name. A file URL of an existing
// file with a playable extension maps to its local path, and an http address passes through
// unchanged. A text file, a missing file, an ftp address, a bare path and an empty string all give
// an empty result. The files are created empty, so the extension and the file's existence decide
// the outcome, not its content.
TEST(MprisState, OpenUriTakesPlayableFilesAndStreamAddressesOnly) {
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("my song.mp3"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    for (const QString& path : {song, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // FullyEncoded turns the space into %20, so this case checks that the encoded URL is decoded
    // back to the plain path.
    const QString songUrl = QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded);
    const struct {
        QString uri;
        QString fileName;
    } cases[] = {
        {songUrl, song},
        {QUrl::fromLocalFile(text).toString(), {}},                     // not a format Zevo plays
        {QUrl::fromLocalFile(dir.filePath("gone.mp3")).toString(), {}}, // no such file
        {QStringLiteral("http://127.0.0.1:8000/stream"), QStringLiteral("http://127.0.0.1:8000/stream")},
        {QStringLiteral("ftp://127.0.0.1/a.mp3"), {}},
        {song, {}}, // a bare path is not a URI
        {QStringLiteral(""), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameOfUri(c.uri), c.fileName) << c.uri.toStdString();
    // Both schemes that FileNameOfUri accepts must also be listed as supported.
    EXPECT_TRUE(SupportedUriSchemes().contains(QStringLiteral("file")));
    EXPECT_TRUE(SupportedUriSchemes().contains(QStringLiteral("http")));
}
