#include "engine/Player_zv.h"

#include "core/Singletons_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/Engine_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

namespace {

TzvTrackList* List(const char* name) {
    return TzvPublicDataModule::Instance().ListByName(QString::fromLatin1(name));
}

/// A free-standing copy of record.
std::unique_ptr<TzvTrack> CopyOf(const TzvTrack& record) {
    auto copy = std::make_unique<TzvTrack>();
    copy->Assign(record);
    return copy;
}

} // namespace

TzvPlayer::TzvPlayer() {
    SetSection(QStringLiteral("Player"));
    SetStoresSettings(true);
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
    TzvTrackList* history = List("History");
    if (!history) return;
    std::unique_ptr<TzvTrack> track;
    {
        TzvListReadGuard guard(*history);
        if (TzvTrack* first = history->Get(0)) track = CopyOf(*first);
    }
    if (!track) return;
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
    TzvEngine::Instance().LoadTrack(track, 0, false);
}

void TzvPlayer::PlayNextOverlapped() {
    TzvEngine::Instance().LoadOverlapped(*NextTrack(false));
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
        channel_ = zv::audio::ChannelHandle(msg.wParam);
        UpdateHistory();
        break;
    case ZM_CHANNELENDED:
        if (channel_ == 0 || zv::audio::ChannelHandle(msg.wParam) != channel_) break;
        if (TzvEngine::Instance().HasState(esStopAfterCurrent))
            Stop();
        else
            PlayTrack(*NextTrack(false));
        break;
    default:
        TZevoObject::WndProc(msg);
        break;
    }
}

void TzvPlayer::UpdateHistory() {
    TzvTrackList* history = List("History");
    if (history) {
        if (goingBack_) {
            history->Delete(0);
        } else {
            history->Insert(0, TzvPlayingTrack::Instance().TrackCopy());
        }
    }
    goingBack_ = false;
}

// ---- Smart volume.

namespace {

/// The smart-volume processor; nullptr while it does not exist.
TzvSmartVolume* SmartVolumeProcessor() {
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
