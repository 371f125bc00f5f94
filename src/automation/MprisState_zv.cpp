/*
 * Converts between Zevo's engine and player values and MPRIS strings and numbers, builds the
 * Metadata map of a track snapshot, and maps OpenUri addresses to file names Zevo can play.
 * ChangedProperties compares two snapshots field by field and returns the PropertiesChanged map
 * that the service sends. The functions depend only on their inputs, except those that read the
 * stream-format table or check the file system.
 */
#include "automation/MprisState_zv.h"

#include "core/RegularFile_zv.h"
#include "engine/Engine_zv.h"
#include "library/StreamFormats_zv.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

QString PlaybackStatusOf(quint32 engineState) {
    // Paused is tested first because esPlaying stays set while paused; a state of 0 gives Stopped.
    if (engineState & esPaused) return QStringLiteral("Paused");
    if (engineState & esPlaying) return QStringLiteral("Playing");
    return QStringLiteral("Stopped");
}

QString LoopStatusOf(bool repeatSong, bool repeatAll) {
    // Repeat-song wins when both flags are set.
    if (repeatSong) return QStringLiteral("Track");
    if (repeatAll) return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

std::optional<std::pair<bool, bool>> RepeatModesOf(const QString& loopStatus) {
    // An exact, case-sensitive match: "track" gives nullopt.
    if (loopStatus == QLatin1String("None")) return std::pair{false, false};
    if (loopStatus == QLatin1String("Track")) return std::pair{true, false};
    if (loopStatus == QLatin1String("Playlist")) return std::pair{false, true};
    return std::nullopt;
}

double RateOf(int speedPercent) {
    // Example: 100 gives 1.0, 150 gives 1.5.
    return speedPercent / 100.0;
}

int SpeedOf(double rate) {
    // Example: 1.234 gives 123; 10 is clamped to 3.0 and gives 300; 0.1 is clamped and gives 50.
    return int(std::lround(std::clamp(rate, kMprisMinimumRate, kMprisMaximumRate) * 100.0));
}

QString TrackIdOf(quint64 serial) {
    // Serial 0 is the no-track marker; any other serial gives its own path, so 7 gives
    // /org/zevo/Zevo/Track/7.
    if (serial == 0) return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QStringLiteral("/org/zevo/Zevo/Track/%1").arg(serial);
}

QString UrlOf(const QString& fileName) {
    bool isScheme = false;
    // Only the isScheme flag is used: a stream address comes back unchanged.
    StreamKeyView(fileName, &isScheme);
    if (isScheme) return fileName;
    return QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded);
}

namespace {

/// The leading number of a track number text ("03/12" -> 3); 0 when there is none.
int LeadingNumber(const QString& text) {
    int value = 0;
    for (QChar c : text.trimmed()) {
        // Stops at the first non-digit: "03/12" gives 3 and "A1" gives 0. Once value passes 100000
        // no further digit is added, so the int cannot overflow.
        if (!c.isDigit() || value > 100000) break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

void PutList(QVariantMap& map, const char* key, const QString& text) {
    // Empty text is left out; the others go out as a one-element string list, the type MPRIS uses
    // for these keys.
    if (!text.isEmpty()) map.insert(QLatin1String(key), QStringList{text});
}

void PutText(QVariantMap& map, const char* key, const QString& text) {
    if (!text.isEmpty()) map.insert(QLatin1String(key), text);
}

} // namespace

QVariantMap MetadataOf(const TzvMprisTrack& track) {
    QVariantMap map;
    // The track id is always present, even when there is no track.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(TrackIdOf(track.Serial))));
    if (track.Serial == 0) return map;
    if (track.LengthSeconds > 0)
        map.insert(QStringLiteral("mpris:length"), qint64(track.LengthSeconds * 1000000));
    // Without a title, players show the file's name rather than nothing.
    QString title = track.Title;
    // Example: "/m/Song.live.mp3" gives the title "Song.live".
    if (title.isEmpty()) title = QFileInfo(track.FileName).completeBaseName();
    PutText(map, "xesam:title", title);
    PutList(map, "xesam:artist", track.Artist);
    PutText(map, "xesam:album", track.Album);
    PutList(map, "xesam:albumArtist", track.AlbumArtist);
    PutList(map, "xesam:genre", track.Genre);
    if (const int number = LeadingNumber(track.TrackNo); number > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), number);
    if (!track.FileName.isEmpty()) map.insert(QStringLiteral("xesam:url"), UrlOf(track.FileName));
    PutList(map, "xesam:comment", track.Comment);
    PutText(map, "mpris:artUrl", track.ArtUrl);
    return map;
}

QString FileNameOfUri(const QString& uri) {
    // The address is trimmed and must carry a scheme, so a bare path such as "/m/x.mp3" is
    // rejected.
    const QUrl url(uri.trimmed());
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    const TzvStreamFormats& formats = TzvStreamFormats::Instance();
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // A local file must pass RegularFileProblem (an empty result) and have an extension the
        // format table supports.
        if (RegularFileProblem(path) || !formats.IsSupported(StreamKeyOf(path))) return {};
        return path;
    }
    // Other schemes are taken when their lowercase form is a key of the format table; the URL's
    // own string is returned.
    return formats.IsSupported(url.scheme().toLower()) ? url.toString() : QString();
}

QStringList SupportedUriSchemes() {
    // "file" always comes first, then the stream schemes in table order.
    QStringList schemes{QStringLiteral("file")};
    for (const TzvStreamFormat& format : TzvStreamFormats::Instance().Formats())
        if (!format.Key.startsWith(QLatin1Char('.'))) schemes << format.Key;
    return schemes;
}

QVariantMap ChangedProperties(const TzvMprisState& before, const TzvMprisState& now) {
    QVariantMap changed;
    // Each property is compared on its own, and only the ones that differ are added.
    if (before.PlaybackStatus != now.PlaybackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), now.PlaybackStatus);
    if (before.LoopStatus != now.LoopStatus) changed.insert(QStringLiteral("LoopStatus"), now.LoopStatus);
    if (before.Shuffle != now.Shuffle) changed.insert(QStringLiteral("Shuffle"), now.Shuffle);
    if (before.Rate != now.Rate) changed.insert(QStringLiteral("Rate"), now.Rate);
    if (before.Volume != now.Volume) changed.insert(QStringLiteral("Volume"), now.Volume);
    if (before.CanSeek != now.CanSeek) changed.insert(QStringLiteral("CanSeek"), now.CanSeek);
    // The whole Metadata map goes out when any track field differs, Serial and ArtUrl included.
    if (!(before.Track == now.Track)) changed.insert(QStringLiteral("Metadata"), MetadataOf(now.Track));
    return changed;
}
