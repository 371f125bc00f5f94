/*
 * Implements the two MPRIS adaptors on a TzvMpris object by forwarding. Property reads come from
 * the service's snapshot (Current), from PositionUs or from constants, and setters go to the
 * service. Transport methods go through Defer, so the player acts after the D-Bus call has
 * returned. The root interface's Quit and Raise abilities follow whether the wiring filled the
 * matching hooks.
 */
#include "automation/MprisAdaptors_zv.h"

#include "automation/AutomationHooks_zv.h"
#include "automation/DesktopFiles_zv.h"
#include "automation/Mpris_zv.h"
#include "engine/Player_zv.h"

// ---- org.mpris.MediaPlayer2

TzvMprisRootAdaptor::TzvMprisRootAdaptor(TzvMpris* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

bool TzvMprisRootAdaptor::CanQuit() const {
    // True only when the Exit hook is filled, so clients hide Quit in tests or in a program
    // without a window.
    return bool(AutomationHooks().Exit);
}

bool TzvMprisRootAdaptor::CanRaise() const {
    return bool(AutomationHooks().Raise);
}

QString TzvMprisRootAdaptor::DesktopEntry() const {
    // The id without ".desktop", the form MPRIS's DesktopEntry takes.
    return QString::fromLatin1(kDesktopEntryId);
}

QStringList TzvMprisRootAdaptor::SupportedUriSchemes() const {
    // The :: reaches the free function of MprisState; without it the call would land on this
    // member and recurse.
    return ::SupportedUriSchemes();
}

QStringList TzvMprisRootAdaptor::SupportedMimeTypes() const {
    // The same list as the opener's MimeType line.
    return AudioMimeTypes();
}

void TzvMprisRootAdaptor::Raise() {
    // The hook is looked up again when the deferred call runs, so a hook emptied in the meantime
    // is skipped.
    service_->Defer([] {
        if (const auto& raise = AutomationHooks().Raise) raise();
    });
}

void TzvMprisRootAdaptor::Quit() {
    service_->Defer([] {
        if (const auto& exit = AutomationHooks().Exit) exit();
    });
}

// ---- org.mpris.MediaPlayer2.Player

TzvMprisPlayerAdaptor::TzvMprisPlayerAdaptor(TzvMpris* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString TzvMprisPlayerAdaptor::PlaybackStatus() const {
    // Current runs a pending refresh first, so a read right after a broadcast sees the new value.
    return service_->Current().PlaybackStatus;
}

QString TzvMprisPlayerAdaptor::LoopStatus() const {
    return service_->Current().LoopStatus;
}

void TzvMprisPlayerAdaptor::SetLoopStatus(const QString& status) {
    service_->SetLoopStatus(status);
}

double TzvMprisPlayerAdaptor::Rate() const {
    return service_->Current().Rate;
}

void TzvMprisPlayerAdaptor::SetRate(double rate) {
    service_->SetRate(rate);
}

double TzvMprisPlayerAdaptor::MinimumRate() const {
    // Setters never go past this range, because SpeedOf clamps into it.
    return kMprisMinimumRate;
}

double TzvMprisPlayerAdaptor::MaximumRate() const {
    return kMprisMaximumRate;
}

bool TzvMprisPlayerAdaptor::Shuffle() const {
    return service_->Current().Shuffle;
}

void TzvMprisPlayerAdaptor::SetShuffle(bool on) {
    service_->SetShuffle(on);
}

QVariantMap TzvMprisPlayerAdaptor::Metadata() const {
    // The map is rebuilt on each read from the snapshot's track.
    return MetadataOf(service_->Current().Track);
}

double TzvMprisPlayerAdaptor::Volume() const {
    return service_->Current().Volume;
}

void TzvMprisPlayerAdaptor::SetVolume(double volume) {
    service_->SetVolume(volume);
}

qlonglong TzvMprisPlayerAdaptor::Position() const {
    // Read live from the engine on each request; Position is not in the snapshot and never
    // announced as changed.
    return service_->PositionUs();
}

bool TzvMprisPlayerAdaptor::CanSeek() const {
    return service_->Current().CanSeek;
}

void TzvMprisPlayerAdaptor::Next() {
    // Deferred so that the D-Bus reply goes out first, and an exception from the player becomes an
    // error box.
    service_->Defer([] { TzvPlayer::Instance().Next(); });
}

void TzvMprisPlayerAdaptor::Previous() {
    service_->Defer([] { TzvPlayer::Instance().Previous(); });
}

void TzvMprisPlayerAdaptor::Pause() {
    // The player's Pause toggles; MPRIS's only pauses.
    service_->Defer([] {
        TzvPlayer& player = TzvPlayer::Instance();
        // Checked when the request runs, not when it arrives: if the player is already paused or
        // stopped, nothing happens.
        if (PlaybackStatusOf(player.EngineState()) == QLatin1String("Playing")) player.Pause();
    });
}

void TzvMprisPlayerAdaptor::PlayPause() {
    service_->Defer([] { TzvPlayer::Instance().PlayPause(); });
}

void TzvMprisPlayerAdaptor::Stop() {
    service_->Defer([] { TzvPlayer::Instance().Stop(); });
}

void TzvMprisPlayerAdaptor::Play() {
    service_->Defer([] { TzvPlayer::Instance().Play(); });
}

void TzvMprisPlayerAdaptor::Seek(qlonglong offset) {
    // Seek, SetPosition and OpenUri pass straight to the service, which does its own checks and
    // deferring.
    service_->Seek(offset);
}

void TzvMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    service_->SetPosition(trackId.path(), position);
}

void TzvMprisPlayerAdaptor::OpenUri(const QString& uri) {
    service_->OpenUri(uri);
}
