/*
 * Turns transport commands into calls on the engine and takes next tracks from the next-track
 * provider, always as copies, because the provider overwrites its record on the next request.
 * Engine messages drive the rest: ZM_CHANNELCREATED records the channel, clears the failure set
 * and updates the history, and ZM_CHANNELENDED continues with the next track. A failure, whether
 * thrown by a load or reported through LoadFailed, goes to GoOnAfter. GoOnAfter asks for the track
 * after the failed one, passing over failedInARow_, until a load succeeds or none is left.
 */
#include "engine/Player_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QFileInfo>

namespace {

const QString kModule = QStringLiteral("Player");

// nullptr when the data module has no list of that name; callers then do nothing.
TzvTrackList* List(const char* name) {
    return TzvPublicDataModule::Instance().ListByName(QString::fromLatin1(name));
}

/// A free-standing copy of record.
std::unique_ptr<TzvTrack> CopyOf(const TzvTrack& record) {
    // The caller owns the new record, so it stays valid after the provider or a list reuses the
    // original.
    auto copy = std::make_unique<TzvTrack>();
    copy->Assign(record);
    return copy;
}

/// The name of a file without its folder; an address as it is.
QString ShownName(const QString& fileName) {
    return fileName.contains(QLatin1String("://")) ? fileName : QFileInfo(fileName).fileName();
}

/// The status bar text of a skipped track.
QString SkippedText(const QString& fileName, const QString& reason) {
    return QStringLiteral("Skipped \"%1\": %2").arg(ShownName(fileName), reason);
}

/// The status bar text of the stop after failures tracks in a row failed, the last one fileName.
QString StoppedText(const QString& fileName, const QString& reason, int failures) {
    // With one failure the text names the file and its reason; with three in a row it gives only
    // the count: "none of the 3 tracks tried".
    if (failures > 1)
        return QStringLiteral("Playback stopped: none of the %1 tracks tried could be played").arg(failures);
    return QStringLiteral("Playback stopped: \"%1\" could not be played: %2")
        .arg(ShownName(fileName), reason);
}

} // namespace

TzvPlayer::TzvPlayer() {
    SetSection(QStringLiteral("Player"));
    SetStoresSettings(true);
    // Direct: the next track is asked for while the engine reports the failure, before anything
    // else can look at the stopped engine.
    connect(&TzvEngine::Instance(), &TzvEngine::LoadFailed, this,
            [this](const TzvTrack& track, const QString& reason) { GoOnAfter(track, reason); });
}

TzvPlayer& TzvPlayer::Instance() {
    return TzvSingleton<TzvPlayer>::Instance();
}

TzvPlayer* TzvPlayer::Existing() {
    return TzvSingleton<TzvPlayer>::Existing();
}

// ---- Transport.

void TzvPlayer::Play() {
    TzvEngine& engine = TzvEngine::Instance();
    if (engine.HasState(esLoading)) return; // pressing play again never starts a second load
    // A paused or stopped channel exists, so the engine resumes or restarts it; only without one
    // is the provider asked, as a user request.
    if (engine.HasState(esHasChannel))
        engine.Play();
    else
        PlayTrack(*NextTrack(true));
}

void TzvPlayer::Pause() {
    TzvEngine::Instance().PauseToggle();
}

void TzvPlayer::PlayPause() {
    if (TzvEngine::Instance().HasState(esPlaying))
        Pause();
    else
        Play();
}

void TzvPlayer::Stop() {
    TzvEngine::Instance().Stop();
}

void TzvPlayer::Next() {
    PlayTrack(*NextTrack(true));
}

void TzvPlayer::Previous() {
    // Record 0 is copied under the read guard, and the guard is released before the load starts.
    TzvTrackList* history = List("History");
    if (!history) return;
    std::unique_ptr<TzvTrack> track;
    {
        TzvListReadGuard guard(*history);
        if (TzvTrack* first = history->Get(0)) track = CopyOf(*first);
    }
    if (!track) return;
    // When this track's channel is created, UpdateHistory removes record 0 instead of inserting
    // the track again.
    goingBack_ = true;
    PlayTrack(*track);
}

void TzvPlayer::StopAfterCurrent() {
    TzvEngine::Instance().ToggleStopAfterCurrent();
}

void TzvPlayer::Mute() {
    TzvEngine::Instance().ToggleMute();
}

void TzvPlayer::Reset() {
    TzvEngine::Instance().Close();
}

void TzvPlayer::PlayFile(const QString& path) {
    PlayTrack(*TrackForFile(path));
}

void TzvPlayer::PlayTrack(const TzvTrack& track) {
    // A new request starts a fresh failure row, and the status text is cleared only when the
    // player put it there; exceptions from LoadTrack reach the caller, unlike in Continue.
    failedInARow_.clear();
    if (statusShown_) ShowStatus(QString());
    TzvEngine::Instance().LoadTrack(track, 0, false);
}

void TzvPlayer::PlayNextOverlapped() {
    // false marks the automatic continuation; a load that throws goes through the same skipping as
    // an asynchronous failure.
    const std::unique_ptr<TzvTrack> next = NextTrack(false);
    try {
        TzvEngine::Instance().LoadOverlapped(*next);
    } catch (const std::exception& e) {
        GoOnAfter(*next, ExceptionText(e));
    }
}

void TzvPlayer::Continue(const TzvTrack& track) {
    try {
        TzvEngine::Instance().LoadTrack(track, 0, false);
    } catch (const std::exception& e) {
        GoOnAfter(track, ExceptionText(e));
    }
}

// ---- Tracks that cannot be played.

void TzvPlayer::GoOnAfter(const TzvTrack& failed, QString reason) {
    goingBack_ = false; // the track Previous asked for never played
    // Trace with A, B and C all failing: the set grows to {A}, then {A, B}, then {A, B, C}, and
    // the provider returns an empty track, giving the text "3 tracks". A later LoadFailed
    // re-enters here with the set still filled, since only ZM_CHANNELCREATED or PlayTrack clears
    // it.
    std::unique_ptr<TzvTrack> track = CopyOf(failed);
    for (;;) {
        const QString file = track->FileName();
        failedInARow_.insert(file);
        emit TrackFailed(file, reason);
        // Every file of this row counts as missing, so the choice comes to an end even when
        // every track fails and the lists repeat.
        std::unique_ptr<TzvTrack> next =
            CopyOf(TzvNewFileProvider::Instance().TrackAfterFailure(file, failedInARow_));
        // An empty file name means nothing is left, and the engine is stopped after the message.
        if (next->FileName().isEmpty()) {
            const QString text = StoppedText(file, reason, int(failedInARow_.size()));
            WriteLog(QStringLiteral("Error! ") + text, kModule);
            ShowStatus(text);
            TzvEngine::Instance().Stop();
            return;
        }
        WriteLog(QStringLiteral("Warning! Skipped %1: %2").arg(file, reason), kModule);
        ShowStatus(SkippedText(file, reason));
        try {
            TzvEngine::Instance().LoadTrack(*next, 0, false);
            return;
        } catch (const std::exception& e) {
            reason = ExceptionText(e);
            track = std::move(next);
        }
    }
}

void TzvPlayer::ShowStatus(const QString& text) {
    // An empty text sends 0 instead of a pointer and marks that nothing of the player's is shown.
    statusShown_ = !text.isEmpty();
    SendToAll(ZM_STATUSTEXT, 0, statusShown_ ? LPARAM(text.utf16()) : 0);
}

// ---- Engine properties.

int TzvPlayer::Volume() const {
    return TzvEngine::Instance().Volume();
}
void TzvPlayer::SetVolume(int volume) {
    TzvEngine::Instance().SetVolume(volume);
}
int TzvPlayer::Position() const {
    return TzvEngine::Instance().Position();
}
void TzvPlayer::SetPosition(int seconds) {
    TzvEngine::Instance().Seek(seconds);
}
int TzvPlayer::Speed() const {
    return TzvEngine::Instance().Speed();
}
void TzvPlayer::SetSpeed(int percent) {
    TzvEngine::Instance().SetSpeed(percent);
}
bool TzvPlayer::BackWards() const {
    return TzvEngine::Instance().BackWards();
}
void TzvPlayer::SetBackWards(bool on) {
    TzvEngine::Instance().SetBackWards(on);
}
quint32 TzvPlayer::EngineState() const {
    return TzvEngine::Instance().State();
}
quint32 TzvPlayer::Levels() const {
    return TzvEngine::Instance().GetLevel();
}
TzvDisplayData::Spectrum TzvPlayer::FFTData() const {
    return TzvEngine::Instance().GetFFT();
}

// ---- Next track.

std::unique_ptr<TzvTrack> TzvPlayer::NextTrack(bool userRequest) {
    return CopyOf(TzvNewFileProvider::Instance().NextTrack(userRequest));
}

std::unique_ptr<TzvTrack> TzvPlayer::TrackForFile(const QString& path) {
    return CopyOf(TzvNewFileProvider::Instance().TrackForFile(path));
}

bool TzvPlayer::RepeatSong() const {
    return TzvNewFileProvider::Instance().RepeatSong();
}
void TzvPlayer::SetRepeatSong(bool on) {
    TzvNewFileProvider::Instance().SetRepeatSong(on);
}
bool TzvPlayer::RepeatAll() const {
    return TzvNewFileProvider::Instance().RepeatAll();
}
void TzvPlayer::SetRepeatAll(bool on) {
    TzvNewFileProvider::Instance().SetRepeatAll(on);
}

// ---- Messages.

void TzvPlayer::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_CHANNELCREATED:
        // A track now plays, so the failures before it no longer count.
        channel_ = zv::audio::ChannelHandle(msg.wParam);
        failedInARow_.clear();
        UpdateHistory();
        break;
    case ZM_CHANNELENDED:
        // An end of any channel but the last one created, such as an older channel ending after an
        // overlapped load, starts no second continuation; nor does any end before the first
        // channel.
        if (channel_ == 0 || zv::audio::ChannelHandle(msg.wParam) != channel_) break;
        if (TzvEngine::Instance().HasState(esStopAfterCurrent))
            Stop();
        else
            Continue(*NextTrack(false));
        break;
    default:
        TZevoObject::WndProc(msg);
        break;
    }
}

void TzvPlayer::UpdateHistory() {
    TzvTrackList* history = List("History");
    if (history) {
        // After Previous, record 0 is removed; otherwise a copy of the playing track goes in
        // front.
        if (goingBack_) {
            history->Delete(0);
        } else {
            history->Insert(0, TzvPlayingTrack::Instance().TrackCopy());
        }
    }
    // Cleared in both cases, so only the one load that Previous started counts as going back.
    goingBack_ = false;
}

// ---- Smart volume.

namespace {

/// The smart-volume processor; nullptr while it does not exist.
TzvSmartVolume* SmartVolumeProcessor() {
    // DSP items may not exist, so the result can be nullptr, which the accessors below treat as
    // off or ignore.
    TzvDSPItems* items = TzvDSPItems::Existing();
    return items ? items->FindProcessor<TzvSmartVolume>() : nullptr;
}

} // namespace

bool TzvPlayer::SmartVolume() const {
    const TzvSmartVolume* smart = SmartVolumeProcessor();
    return smart && smart->Active();
}

void TzvPlayer::SetSmartVolume(bool on) {
    if (TzvSmartVolume* smart = SmartVolumeProcessor()) smart->SetActive(on);
}
