#pragma once
// What Zevo shows of itself on the MPRIS2 player interface, as plain values: the snapshot that
// the MPRIS service takes of the player and the playing track, the conversions between Zevo's
// settings and MPRIS values, and the one comparison that decides which properties changed.
//
// Thread: any (plain values and pure functions).

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

/// The playing track as MPRIS metadata sees it.
struct TzvMprisTrack {
    /// Grows by one for every new playing file; 0 means no track.
    quint64 Serial = 0;
    QString Title;
    QString Artist;
    QString Album;
    QString AlbumArtist;
    QString Genre;
    QString TrackNo; ///< as stored ("3", "03/12")
    QString Comment;
    QString FileName; ///< a local path or a stream address
    qint64 LengthSeconds = 0;
    QString ArtUrl; ///< file:// URL of the picture written for this track, or empty

    bool operator==(const TzvMprisTrack&) const = default;
};

/// The player properties that announce their changes (Position never does).
struct TzvMprisState {
    QString PlaybackStatus = QStringLiteral("Stopped");
    QString LoopStatus = QStringLiteral("None");
    bool Shuffle = false;
    double Rate = 1.0;
    double Volume = 1.0;
    bool CanSeek = false;
    TzvMprisTrack Track;

    bool operator==(const TzvMprisState&) const = default;
};

/// Lowest and highest playback rate: the engine's speed range, 50 % to 300 %.
inline constexpr double kMprisMinimumRate = 0.5;
inline constexpr double kMprisMaximumRate = 3.0;

/// "Playing", "Paused" or "Stopped" from the engine state word (esPlaying stays set while
/// paused, so the paused bit wins).
QString PlaybackStatusOf(quint32 engineState);
/// "Track" for repeat-song, "Playlist" for repeat-all, otherwise "None".
QString LoopStatusOf(bool repeatSong, bool repeatAll);
/// The repeat modes (song, all) for a loop status; none for a text that is not one.
std::optional<std::pair<bool, bool>> RepeatModesOf(const QString& loopStatus);
/// Speed percent -> rate, and a rate (clamped to the range) -> the nearest speed percent.
double RateOf(int speedPercent);
int SpeedOf(double rate);

/// The object path that names a track: /org/zevo/Zevo/Track/<serial>, or MPRIS's NoTrack path
/// for serial 0.
QString TrackIdOf(quint64 serial);
/// The Metadata map (a{sv}) of a track: only mpris:trackid without a track. Lists of names go
/// out as string lists; the track number as its leading number; xesam:url as a URL.
QVariantMap MetadataOf(const TzvMprisTrack& track);
/// The url of a file name: a file:// URL for a local path, the address itself for a stream.
QString UrlOf(const QString& fileName);
/// The file name an OpenUri address stands for: the local path of a file:// URL, the address of
/// a stream; empty when Zevo cannot open it (no file, unknown scheme or extension).
QString FileNameOfUri(const QString& uri);
/// The URI schemes OpenUri takes: "file" and the stream schemes of the format table.
QStringList SupportedUriSchemes();

/// The properties (by MPRIS name, with their D-Bus values) whose value differs between before
/// and now; empty when nothing changed.
QVariantMap ChangedProperties(const TzvMprisState& before, const TzvMprisState& now);
