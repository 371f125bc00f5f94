/*
 * Runs the MPRIS2 service object. It keeps a snapshot of the player's state, refreshes it when
 * Zevo broadcasts a change or on each position tick, and sends the differences as one
 * PropertiesChanged signal. D-Bus requests either change a setting at once and refresh, or are
 * queued through Defer so they run after the call returns, with exceptions shown as an error.
 * Seeked is emitted after a seek made here and also when a tick finds the position far from where
 * playing on would put it. The cover picture of the current track is written as a PNG into the
 * temp folder and removed when the track changes or the service goes. InstallMediaKeys and
 * UninstallMediaKeys create and drop the single service of the process.
 */
#include "automation/Mpris_zv.h"

#include "automation/MprisAdaptors_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Util_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString kModule = QStringLiteral("MPRIS");

/// A position that differs from the one expected by more than this is a seek, not playing on.
constexpr double kSeekToleranceSeconds = 2.5;

} // namespace

TzvMpris::TzvMpris(const QDBusConnection& connection) : connection_(connection) {
    // The adaptors take this object as their parent, so they live with it; the root adaptor needs
    // no pointer, while player_ is kept to emit Seeked.
    new TzvMprisRootAdaptor(this);
    player_ = new TzvMprisPlayerAdaptor(this);
}

TzvMpris::~TzvMpris() {
    // Drops the bus name and object, then deletes the last cover file so it does not stay in the
    // temp folder.
    Unregister();
    RemoveArt();
}

bool TzvMpris::Register() {
    if (registered_) return true;
    // The snapshot is taken before export, so the first reads and the first comparison start from
    // the real values, not from the defaults.
    state_ = Snapshot();
    // The object is exported before the name is taken, so the name never points at a missing
    // object; if the name cannot be taken, the object is unregistered again.
    if (!connection_.registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        WriteLog(QStringLiteral("Error! Cannot export ") + QLatin1String(kObjectPath) + QStringLiteral(": ") +
                     connection_.lastError().message(),
                 kModule);
        return false;
    }
    // Another Zevo on the same bus (another login's copy, a test) keeps the plain name; this
    // one then takes an instance name, as MPRIS asks of players that run more than once.
    serviceName_ = QLatin1String(kServiceName);
    if (!connection_.registerService(serviceName_)) {
        // Example: with pid 4321 the name becomes the plain name followed by ".instance4321".
        serviceName_ += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!connection_.registerService(serviceName_)) {
            WriteLog(QStringLiteral("Error! Cannot own the bus name ") + serviceName_ + QStringLiteral(": ") +
                         connection_.lastError().message(),
                     kModule);
            connection_.unregisterObject(QLatin1String(kObjectPath));
            return false;
        }
    }
    registered_ = true;
    return true;
}

void TzvMpris::Unregister() {
    if (!registered_) return;
    // Cleared first; Refresh checks this flag and stops sending signals once it is false.
    registered_ = false;
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(QLatin1String(kObjectPath));
}

const TzvMprisState& TzvMpris::Current() {
    // A reader that comes before the queued refresh runs it now; the queued call then finds the
    // flag cleared and skips.
    if (refreshPending_) Refresh();
    return state_;
}

qint64 TzvMpris::PositionUs() const {
    const TzvEngine* engine = TzvEngine::Existing();
    // The engine's whole seconds become microseconds, so 83 gives 83000000; 0 when there is no
    // engine.
    return engine ? qint64(engine->Position()) * 1000000 : 0;
}

void TzvMpris::Defer(std::function<void()> request) {
    // The request is queued on this object's thread and runs in a later event-loop pass, after the
    // D-Bus method has returned. Only std::exception is caught.
    QMetaObject::invokeMethod(
        this,
        [request = std::move(request)] {
            try {
                request();
            } catch (const std::exception& e) {
                ShowError(ExceptionText(e));
            }
        },
        Qt::QueuedConnection);
}

void TzvMpris::Seek(qint64 offsetUs) {
    Defer([this, offsetUs] {
        // Refreshes inside the queued body, so the checks use the state at the time the seek runs.
        Refresh();
        if (!state_.CanSeek) return;
        TzvPlayer& player = TzvPlayer::Instance();
        // The offset is in microseconds: at 60 s, an offset of -5000000 gives 55.
        const double target = player.Position() + double(offsetUs) / 1e6;
        // A target past the length goes to the next track instead of seeking.
        if (target > double(state_.Track.LengthSeconds)) {
            player.Next();
            return;
        }
        // A negative target is clamped to 0, then rounded to whole seconds: -3.2 gives 0 and 55.6
        // gives 56.
        player.SetPosition(int(std::lround(std::max(target, 0.0))));
        // Also resets the tick baseline, so CheckPosition does not report the same jump again.
        EmitSeeked();
    });
}

void TzvMpris::SetPosition(const QString& trackId, qint64 positionUs) {
    Defer([this, trackId, positionUs] {
        Refresh();
        // A trackId naming an earlier track is ignored, so a late request cannot move the new
        // track.
        if (!state_.CanSeek || trackId != TrackIdOf(state_.Track.Serial)) return;
        // For a length of 200 s, positions from 0 to 200000000 are accepted; anything outside is
        // ignored.
        if (positionUs < 0 || positionUs > state_.Track.LengthSeconds * 1000000) return;
        // Rounded to the nearest second: 12600000 gives 13.
        TzvPlayer::Instance().SetPosition(int(std::llround(double(positionUs) / 1e6)));
        EmitSeeked();
    });
}

bool TzvMpris::OpenUri(const QString& uri) {
    const QString fileName = FileNameOfUri(uri);
    if (fileName.isEmpty()) {
        // The error reply goes out only while a D-Bus call is being served; a direct call just
        // gets false.
        if (calledFromDBus())
            sendErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("Cannot play \"%1\": it is neither an existing file of a format Zevo "
                               "plays nor a stream address")
                    .arg(uri));
        return false;
    }
    // The checked file name is captured by value and played on a later pass.
    Defer([fileName] { TzvPlayer::Instance().PlayFile(fileName); });
    return true;
}

void TzvMpris::SetLoopStatus(const QString& status) {
    const auto modes = RepeatModesOf(status);
    if (!modes) {
        WriteLog(QStringLiteral("Warning! Unknown loop status ignored: ") + status, kModule);
        return;
    }
    TzvPlayer& player = TzvPlayer::Instance();
    // Turning one repeat mode on turns the other off; None turns both off.
    if (modes->first) {
        player.SetRepeatSong(true);
    } else if (modes->second) {
        player.SetRepeatAll(true);
    } else {
        player.SetRepeatSong(false);
        player.SetRepeatAll(false);
    }
    // Refreshes at once so LoopStatus is announced; an unknown status returns before this and
    // changes nothing.
    Refresh();
}

void TzvMpris::SetShuffle(bool on) {
    // Shuffle maps to the new-file provider's random play.
    TzvNewFileProvider::Instance().SetRandomPlay(on);
    Refresh();
}

void TzvMpris::SetRate(double rate) {
    // NaN and infinity are ignored.
    if (!std::isfinite(rate)) return;
    // A rate of 0 asks for a pause.
    if (rate <= 0) {
        // A rate of 0 or below never changes the speed; it pauses only while playing, because the
        // player's Pause toggles.
        if (Current().PlaybackStatus == QLatin1String("Playing"))
            Defer([] { TzvPlayer::Instance().Pause(); });
        return;
    }
    // Example: 1.25 gives 125 %, and 5 gives 300 %.
    TzvPlayer::Instance().SetSpeed(SpeedOf(rate));
    Refresh();
}

void TzvMpris::SetVolume(double volume) {
    if (!std::isfinite(volume)) return;
    // Clamped to 0..1 and scaled to percent: 0.333 gives 33, and 1.7 gives 100.
    TzvPlayer::Instance().SetVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
    Refresh();
}

void TzvMpris::Refresh() {
    // Cleared first, so a refresh already queued by ScheduleRefresh skips itself.
    refreshPending_ = false;
    const TzvMprisState now = Snapshot();
    const QVariantMap changed = ChangedProperties(state_, now);
    // state_ is updated even when unregistered, so the next comparison starts from this snapshot.
    state_ = now;
    if (changed.isEmpty() || !registered_) return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The body is the interface name, the changed map and an empty list of invalidated properties.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    connection_.send(signal);
}

void TzvMpris::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
    case ZM_ENGINESTATECHANGED:
    case ZM_VOLUMECHANGED:
    case ZM_NEXTTRACKSETTINGSCHANGED:
        // Several broadcasts in one pass add up to a single queued refresh.
        ScheduleRefresh();
        break;
    case ZM_POSITIONTICK:
        // The tick also picks up what changes without a broadcast (repeat modes, speed).
        Refresh();
        // wParam carries the position in whole seconds.
        CheckPosition(int(msg.wParam));
        break;
    default:
        break;
    }
    // The base handler runs for every message, after the cases above.
    TZevoObject::WndProc(msg);
}

TzvMprisState TzvMpris::Snapshot() {
    TzvMprisState now;
    const TzvEngine* engine = TzvEngine::Existing();
    // Without an engine the state word is 0, so the status is Stopped and rate and volume keep
    // their default of 1.0.
    const quint32 engineState = engine ? engine->State() : 0;
    now.PlaybackStatus = PlaybackStatusOf(engineState);
    if (engine) {
        now.Rate = RateOf(engine->Speed());
        // Percent becomes a fraction: 80 gives 0.8.
        now.Volume = engine->Volume() / 100.0;
    }
    const TzvPlayer& player = TzvPlayer::Instance();
    now.LoopStatus = LoopStatusOf(player.RepeatSong(), player.RepeatAll());
    now.Shuffle = TzvNewFileProvider::Instance().RandomPlay();

    TzvPlayingTrack* playing = TzvPlayingTrack::Existing();
    // With no playing track, or an empty file name below, Track keeps Serial 0 and CanSeek stays
    // false.
    if (!playing) return now;
    const std::unique_ptr<TzvTrack> track = playing->TrackCopy();
    const TzvStreamInfo info = playing->Info();
    TzvMprisTrack& out = now.Track;
    out.FileName = track->FileName();
    if (out.FileName.isEmpty()) return now;
    out.Title = track->Title();
    out.Artist = track->Artist();
    out.Album = track->Album();
    out.AlbumArtist = track->AlbumArtist();
    out.Genre = track->Genre();
    out.TrackNo = track->TrackNo();
    out.Comment = track->Comment();
    // The stream info's length is used when known; otherwise the track's duration, with a negative
    // duration taken as 0.
    out.LengthSeconds = info.LengthSeconds > 0 ? info.LengthSeconds : qMax(track->Duration(), 0);
    // The same file with a nonzero serial keeps its serial and picture, so refreshes do not change
    // Metadata or write the picture again; a new file gets the next serial and a new picture.
    if (out.FileName == state_.Track.FileName && state_.Track.Serial != 0) {
        out.Serial = state_.Track.Serial;
        out.ArtUrl = state_.Track.ArtUrl;
    } else {
        out.Serial = ++serial_;
        out.ArtUrl = WriteArt(*track, out.Serial);
    }
    // Seeking needs an engine channel, a source that is not radio and a known length.
    now.CanSeek = (engineState & esHasChannel) && info.SourceKind != TzvPlayingTrack::kSourceRadio &&
                  out.LengthSeconds > 0;
    return now;
}

QString TzvMpris::WriteArt(TzvTrack& track, quint64 serial) {
    // The old picture goes first, even when the new track has none, so at most one file exists.
    RemoveArt();
    const QImage picture = track.GetPicture();
    if (picture.isNull()) return {};
    // Named by serial, so the picture's URL differs from the previous track's.
    const QString path = TempFolder() + QStringLiteral("NowPlaying-%1.png").arg(serial);
    QSaveFile file(path);
    // QSaveFile writes the whole PNG or nothing; on failure the track goes out without art.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        WriteLog(QStringLiteral("Warning! Cannot write the cover picture ") + path + QStringLiteral(": ") +
                     file.errorString(),
                 kModule);
        return {};
    }
    // Remembered only after a successful write, so RemoveArt deletes only files this object made.
    artFile_ = path;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

void TzvMpris::RemoveArt() {
    if (artFile_.isEmpty()) return;
    QFile::remove(artFile_);
    artFile_.clear();
}

void TzvMpris::ScheduleRefresh() {
    // At most one refresh is queued at a time.
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Skips when a refresh has already run through Current or a tick before the queued
            // call.
            if (refreshPending_) Refresh();
        },
        Qt::QueuedConnection);
}

void TzvMpris::CheckPosition(int seconds) {
    // The baseline belongs to a track; after a track change the first tick only sets a new
    // baseline and emits nothing.
    const bool sameTrack = positionSerial_ == state_.Track.Serial;
    if (sinceTick_.isValid() && sameTrack && state_.Track.Serial != 0) {
        const double elapsed = sinceTick_.elapsed() / 1000.0;
        const bool playing = state_.PlaybackStatus == QLatin1String("Playing");
        // Example: the last tick was at 40 s, 1.0 s has passed at rate 1.5, so 41.5 is expected; a
        // tick at 60 is 18.5 away, more than 2.5, so Seeked(60000000) is emitted. While paused, 40
        // stays the expectation.
        const double expected = lastSeconds_ + (playing ? elapsed * state_.Rate : 0.0);
        if (std::abs(seconds - expected) > kSeekToleranceSeconds)
            emit player_->Seeked(qlonglong(seconds) * 1000000);
    }
    // The baseline moves on every tick, jump or not.
    lastSeconds_ = seconds;
    positionSerial_ = state_.Track.Serial;
    sinceTick_.start();
}

void TzvMpris::EmitSeeked() {
    // Reads the engine's position after the change and announces it in microseconds.
    const qint64 position = PositionUs();
    emit player_->Seeked(position);
    lastSeconds_ = int(position / 1000000);
    positionSerial_ = state_.Track.Serial;
    sinceTick_.start();
}

// ---- The switch of the KeyboardHook setting.

namespace {

TzvObjectPtr<TzvMpris>& Service() {
    // The one slot of the process that InstallMediaKeys fills.
    static TzvObjectPtr<TzvMpris> service;
    return service;
}

} // namespace

bool InstallMediaKeys() {
    TzvObjectPtr<TzvMpris>& service = Service();
    // A second call does nothing.
    if (service) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        WriteLog(QStringLiteral("Error! No session bus, media keys stay off: ") + bus.lastError().message(),
                 kModule);
        return false;
    }
    TzvObjectPtr<TzvMpris> created = MakeZevoObject<TzvMpris>(bus);
    // If registration fails the slot stays empty, so a later call tries again.
    if (!created->Register()) return false;
    service = std::move(created);
    // The service must go while the application and the bus still exist.
    static bool connected = false;
    // Connected once per process, even across repeated uninstall and install; skipped while no
    // application exists.
    if (!connected && QCoreApplication::instance()) {
        connected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { UninstallMediaKeys(); });
    }
    return true;
}

void UninstallMediaKeys() {
    // Empties the slot: MediaKeysInstalled turns false, and the next InstallMediaKeys creates a
    // new service.
    Service().reset();
}

bool MediaKeysInstalled() {
    return Service() != nullptr;
}
