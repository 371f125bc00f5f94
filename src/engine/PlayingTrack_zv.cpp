/*
 * Holds the playing track's record, stream information and status text behind one recursive mutex,
 * shared by loader threads and the main thread. Each setter changes fields under the lock,
 * releases it, then calls Change. The deferred Changed reads tags the record still lacks and posts
 * ZM_PLAYINGTRACKCHANGED.
 */
#include "engine/PlayingTrack_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "library/TrackTags_zv.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

/// Fills the record's tag fields from its file. The one place the playing track reads tags.
void ReadTrackTags(TzvTrack& track) {
    ReadTags(nullptr, track);
}

} // namespace

TzvPlayingTrack::TzvPlayingTrack() : TZevoObject(/*noRegistration=*/true) {
    ResetLocked();
}

TzvPlayingTrack& TzvPlayingTrack::Instance() {
    return TzvSingleton<TzvPlayingTrack>::Instance();
}

TzvPlayingTrack* TzvPlayingTrack::Existing() {
    return TzvSingleton<TzvPlayingTrack>::Existing();
}

TzvTrack& TzvPlayingTrack::Track() {
    Guard guard(lock_);
    return track_;
}

// The record is created before the lock is taken, so only the Assign runs under it.
std::unique_ptr<TzvTrack> TzvPlayingTrack::TrackCopy() const {
    auto copy = std::make_unique<TzvTrack>();
    Guard guard(lock_);
    copy->Assign(track_);
    return copy;
}

QString TzvPlayingTrack::FileName() const {
    Guard guard(lock_);
    return track_.FileName();
}

QString TzvPlayingTrack::Artist() const {
    Guard guard(lock_);
    return track_.Artist();
}

QString TzvPlayingTrack::Title() const {
    Guard guard(lock_);
    return track_.Title();
}

QString TzvPlayingTrack::StatusText() const {
    Guard guard(lock_);
    return statusText_;
}

TzvStreamInfo TzvPlayingTrack::Info() const {
    Guard guard(lock_);
    return info_;
}

// Each of these copies the whole structure under the lock for one field, so two calls may see
// different streams; read Info() once when fields must agree.
int TzvPlayingTrack::SourceKind() const {
    return Info().SourceKind;
}
int TzvPlayingTrack::SampleRate() const {
    return Info().SampleRate;
}
int TzvPlayingTrack::BitRate() const {
    return Info().BitRate;
}
qint64 TzvPlayingTrack::LengthSeconds() const {
    return Info().LengthSeconds;
}
bool TzvPlayingTrack::OverlapAllowed() const {
    return Info().OverlapAllowed;
}

void TzvPlayingTrack::SetTrack(const TzvTrack& track) {
    {
        Guard guard(lock_);
        track_.Assign(track);
    }
    // Change runs after the guard's scope ends, so the notification never holds the lock; the
    // setters below keep this order.
    Change();
}

void TzvPlayingTrack::SetInfo(const TzvStreamInfo& info) {
    {
        Guard guard(lock_);
        info_ = info;
    }
    Change();
}

void TzvPlayingTrack::SetSourceKind(int kind) {
    {
        Guard guard(lock_);
        info_.SourceKind = kind;
    }
    Change();
}

void TzvPlayingTrack::SetFileName(const QString& text) {
    {
        Guard guard(lock_);
        // Track() locks again, which the recursive mutex allows, and returning inside the block
        // skips Change when nothing differs.
        if (Track().FileName() == text) return;
        track_.SetFileName(text);
    }
    Change();
}

void TzvPlayingTrack::SetArtist(const QString& text) {
    {
        Guard guard(lock_);
        if (Track().Artist() == text) return;
        track_.SetArtist(text);
    }
    Change();
}

void TzvPlayingTrack::SetTitle(const QString& text) {
    {
        Guard guard(lock_);
        if (Track().Title() == text) return;
        track_.SetTitle(text);
        // The setter's result is cleaned again, so the markup that CleanTitle removes never stays
        // in the stored title.
        track_.SetTitle(CleanTitle(track_.Title()));
        statusText_.clear();
    }
    Change();
}

void TzvPlayingTrack::SetStatusText(const QString& text) {
    {
        Guard guard(lock_);
        if (statusText_ == text) return;
        statusText_ = text;
    }
    Change();
}

void TzvPlayingTrack::UpdateFromRecord(const TzvTrack& record) {
    BeginUpdate();
    SetArtist(record.Artist());
    SetTitle(record.Title());
    SetFileName(record.FileName());
    EndUpdate();
}

void TzvPlayingTrack::Fill(const TzvTrack& track, const TzvStreamInfo& info) {
    {
        Guard guard(lock_);
        // ResetLocked takes the lock itself, which the recursive mutex allows while this guard
        // holds it.
        ResetLocked();
        track_.Assign(track);
        info_ = info;
    }
    Change();
}

void TzvPlayingTrack::BeginStream(int sourceKind, const QString& artist, const QString& statusText) {
    {
        Guard guard(lock_);
        info_.SourceKind = sourceKind;
        track_.SetArtist(artist);
        statusText_ = statusText;
    }
    Change();
}

void TzvPlayingTrack::Reset() {
    ResetLocked();
    Change();
}

void TzvPlayingTrack::ResetLocked() {
    Guard guard(lock_);
    info_ = TzvStreamInfo();
    track_.Clear();
    statusText_.clear();
}

QString TzvPlayingTrack::ComposedTitle() const {
    Guard guard(lock_);
    // Empty parts are skipped before the separator is added: track "3", no artist and title "Song"
    // give " 3 - Song ".
    QString text = track_.TrackNo();
    for (const QString& part : {track_.Artist(), track_.Title()}) {
        if (part.isEmpty()) continue;
        if (!text.isEmpty()) text += QLatin1String(" - ");
        text += part;
    }
    if (!text.isEmpty()) text = u' ' + text + u' ';
    return text;
}

QString TzvPlayingTrack::CleanTitle(const QString& title) {
    static const struct {
        const char* from;
        const char* to;
    } kSteps[] = {
        {"&apos;", "'"}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"<br />", ""},
        {"<br>", ""},    {"<i>", ""},    {"</i>", ""},  {"<b>", ""},   {"</b>", ""},
    };
    QString text = title;
    // Steps run in table order: "Tom &amp; Jerry<BR />" becomes "Tom & Jerry".
    for (const auto& step : kSteps)
        text.replace(QLatin1String(step.from), QLatin1String(step.to), Qt::CaseInsensitive);
    return text;
}

void TzvPlayingTrack::Changed() {
    std::unique_ptr<TzvTrack> copy;
    {
        Guard guard(lock_);
        // Only a record that has a file and still carries tsTagNotRead is copied; otherwise only
        // the message is posted.
        if (track_.State().Contains(tsTagNotRead) && !track_.FileName().isEmpty()) {
            copy = std::make_unique<TzvTrack>();
            copy->Assign(track_);
        }
    }
    if (copy) {
        // The file is read without the lock, so loader threads and callbacks never wait on it.
        ReadTrackTags(*copy);
        // Taking the flag off the copy lets the Assign below clear it on the record, so a later
        // Changed does not read the file again.
        copy->SetState(copy->State() - tsTagNotRead);
        Guard guard(lock_);
        // The tags are dropped if, while the file was read, the record got another file or already
        // had its tags filled.
        if (track_.FileName() == copy->FileName() && track_.State().Contains(tsTagNotRead)) {
            // The stream information stays; only the record's tag fields come from the file.
            track_.Assign(*copy);
        }
    }
    PostToAll(ZM_PLAYINGTRACKCHANGED);
}
