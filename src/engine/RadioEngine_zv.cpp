/*
 * Plays internet radio. LoadTrack opens the address as a network stream. When no channel results,
 * RetryAsPlaylist reads the address as ASX text, then as PLS text, and opens the listed entries
 * from last to first until one yields a channel. PlaylistText fetches that text once per load,
 * either remotely with time-outs and a size cap or from a regular local file. It caches the result
 * in fetchedAddress_ and fetchedText_, so the ASX and PLS readers share one download. Once a
 * channel exists, metadata and stall syncs feed SyncCallback, which writes titles and status into
 * the playing track; Stop frees the channel, so Play reloads the kept track through the engine.
 */
#include "engine/RadioEngine_zv.h"

#include "core/CodePage_zv.h"
#include "core/HttpClient_zv.h"
#include "core/Log_zv.h"
#include "core/RegularFile_zv.h"
#include "engine/Engine_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/RadioPlaylist_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/Track_zv.h"

#include <QFile>

namespace audio = zv::audio;

namespace {

// Tag passed with every WriteLog line of this engine.
const QString kModule = QStringLiteral("RadioEngine");

/// An address fetched over the network (anything else is read as a local file).
bool IsRemote(const QString& address) {
    return address.contains(QLatin1String("://"));
}

} // namespace

void TzvRadioEngine::SetStatus(const QString& text) {
    // With no playing track the text is dropped, so callers need not check first.
    if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing()) playing->SetStatusText(text);
}

// Purpose and reverse are ignored, so a stream is always opened the same way; this class's own
// LoadTrack calls OpenStream directly, and only the base LoadTrack comes through here.
void TzvRadioEngine::CreateChannel(const TzvTrack& track, TzvLoadPurpose, bool) {
    OpenStream(track.FileName());
}

void TzvRadioEngine::OpenStream(const QString& address) {
    // The previous channel is freed first, so a failed open leaves channel_ at zero rather than
    // the old handle.
    FreeChannel();
    channel_ = audio::StreamCreateURL(address, audio::kSampleFloat | audio::kStreamStatus);
    // Read right after the open, before another library call can replace it; LoadCommon turns it
    // into the logged error text.
    lastError_ = audio::ErrorGetCode();
}

void TzvRadioEngine::LoadTrack(const TzvTrack& track, TzvLoadPurpose purpose, bool) {
    // Encoding is refused before anything is touched, so the playing track keeps its current
    // state.
    if (purpose == TzvLoadPurpose::Encoding)
        throw EStreamEngineError(
            QStringLiteral("Unable to encode file (%1)\n\nRipping radio streams is not supported")
                .arg(track.FileName()));
    if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing())
        playing->BeginStream(TzvPlayingTrack::kSourceRadio, track.Artist(),
                             QStringLiteral("Opening stream... please wait"));
    // The playlist may name the title; the address is restored before the copy is kept.
    TzvTrack work;
    // The working copy may receive a title from the playlist; RetryAsPlaylist puts its FileName
    // back, so the track kept by LoadCommon holds the station's own address.
    work.Assign(track);
    // Clearing the cache makes each load fetch the playlist afresh instead of reusing the text of
    // an earlier load.
    fetchedAddress_.clear();
    fetchedText_.reset();
    OpenStream(work.FileName());
    // Only a failed direct open falls back to playlists, and a cancellation during the open skips
    // that fallback.
    if (!cancelled_ && channel_ == 0) RetryAsPlaylist(work);
    if (!cancelled_ && channel_ != 0) {
        // Both syncs share SyncCallback and are told apart by their user value; LoadCommon adds
        // the end sync later for playback.
        metaSync_ = audio::ChannelSetSync(channel_, audio::kSyncMeta, 0, &SyncCallback, kMetaSyncUser);
        stallSync_ = audio::ChannelSetSync(channel_, audio::kSyncStall, 0, &SyncCallback, kStallSyncUser);
        SetStatus(QStringLiteral("Buffering..."));
    }
    // A radio stream is never reversed.
    if (!cancelled_) LoadCommon(work, purpose, false);
}

void TzvRadioEngine::RetryAsPlaylist(TzvTrack& track) {
    const QString station = track.Artist();
    WriteLog(QStringLiteral("Warning! ") + station +
                 QStringLiteral(" couldn't be loaded, retrying as playlist"),
             kModule);
    // Saved because ReadAsx rewrites the track's FileName as it follows redirects.
    const QString address = track.FileName();
    SetStatus(QStringLiteral("Retrieving playlist... please wait"));
    // ASX is read first. PLS is tried only when ASX gave no entries but text was fetched, and it
    // reads the cached text of the same address without a second download.
    QStringList entries = ReadAsx(track);
    // A playlist that could not be fetched ends the attempt.
    if (entries.isEmpty() && fetchedText_) entries = ReadPlsList(track);
    // The last entry first.
    while (!cancelled_ && channel_ == 0 && !entries.isEmpty()) {
        // The number shown is the index of the entry being tried: with 3 entries the first attempt
        // shows "entry 2".
        SetStatus(QStringLiteral("Opening stream (entry %1)... please wait").arg(entries.size() - 1));
        WriteLog(station + QStringLiteral(" redirected to: ") + entries.last(), kModule);
        // takeLast shrinks the list, so the loop ends once the entries run out even if every open
        // fails.
        OpenStream(entries.takeLast());
    }
    track.SetFileName(address); // the ASX reader may have followed a redirection
}

QStringList TzvRadioEngine::ReadAsx(TzvTrack& track) {
    QStringList visited;
    // redirects counts entryrefs already followed; the refusal at redirects 5 means at most
    // kMaxAsxRedirects (5) are followed in a row.
    for (int redirects = 0;; ++redirects) {
        // The final argument only selects the log wording for an ASX read.
        const std::optional<QString> text = PlaylistText(track.FileName(), track.Artist(), true);
        if (!text) return {};
        const TzvRadioPlaylist playlist = ReadAsxRefs(*text);
        // Ref entries win over an entryref in the same file, and the title is taken only when
        // entries were found.
        if (!playlist.Entries.isEmpty()) {
            if (playlist.Title) track.SetTitle(*playlist.Title);
            return playlist.Entries;
        }
        // An ASX that names another: followed unless it names itself, an address seen before,
        // or the chain grows too long. One from the network leads only to the network.
        visited << track.FileName();
        const QString next = AsxEntryRef(*text);
        if (next.isEmpty() || visited.contains(next) || redirects >= kMaxAsxRedirects || cancelled_)
            return {};
        if (IsRemote(track.FileName()) && !IsRadioEntry(next)) {
            WriteLog(QStringLiteral("Warning! Online .asx file redirects to something that is not a network "
                                    "stream, not followed: ") +
                         next,
                     kModule);
            return {};
        }
        // FileName now holds the redirect target for the next pass; RetryAsPlaylist restores the
        // original afterwards.
        track.SetFileName(next);
        WriteLog(QStringLiteral("Online .asx file redirected to: ") + next, kModule);
    }
}

QStringList TzvRadioEngine::ReadPlsList(TzvTrack& track) {
    const std::optional<QString> text = PlaylistText(track.FileName(), track.Artist(), false);
    if (!text) return {};
    const TzvRadioPlaylist playlist = ReadPls(*text);
    // ReadPls names a title only when it accepted at least one entry, so an empty playlist leaves
    // the track's title alone.
    if (playlist.Title) track.SetTitle(*playlist.Title);
    return playlist.Entries;
}

std::optional<QString> TzvRadioEngine::PlaylistText(const QString& address, const QString& station,
                                                    bool asx) {
    // Cache check: a second call for the same address, as ReadPlsList makes after ReadAsx, reuses
    // the text or the earlier failure without fetching or logging the error again.
    if (address != fetchedAddress_) {
        // The address is recorded before the fetch, so a failed or cancelled fetch is remembered
        // and not retried within this load.
        fetchedAddress_ = address;
        fetchedText_.reset();
        QString reason;
        try {
            QByteArray bytes;
            if (IsRemote(address)) {
                zv::http::Options options;
                options.connectTimeoutMs = kPlaylistTimeoutMs;
                options.readTimeoutMs = kPlaylistTimeoutMs;
                options.maxBodyBytes = kMaxPlaylistBytes;
                options.proxy = audio::GetConfigText(audio::kConfigNetProxy);
                const zv::http::Response response =
                    zv::http::Get(address, options, [this] { return cancelled_.load(); });
                // Any status from 400 up is a failure; the thrown message becomes reason through
                // the catch below.
                if (response.status >= 400)
                    throw zv::http::EHttpError(
                        QStringLiteral("%1: HTTP status %2").arg(address).arg(response.status));
                bytes = response.body;
            } else {
                // The user's own playlist file; a FIFO or device never blocks or floods the load.
                QFile file;
                QString why;
                if (!OpenRegularFile(file, address, &why))
                    throw EInOutError(QStringLiteral("%1: %2").arg(address, why));
                // A file over the limit is refused outright rather than cut short, and the read
                // below is capped at the same size.
                if (file.size() > kMaxPlaylistBytes)
                    throw EInOutError(
                        QStringLiteral("%1: larger than %2 bytes").arg(address).arg(kMaxPlaylistBytes));
                bytes = file.read(kMaxPlaylistBytes);
            }
            // Reached only when bytes were read; an exception anywhere above leaves fetchedText_
            // empty, which the check below turns into a logged failure.
            fetchedText_ = FromUtf8OrCodePage(bytes);
        } catch (const EAbort&) {
            return std::nullopt; // cancelled: nothing to show
        } catch (const std::exception& e) {
            // Kept so the cause is logged on an indented second line under the error.
            reason = ExceptionText(e);
        }
        if (!fetchedText_) {
            // A cancelled load shows nothing on screen but still logs the failure.
            if (!cancelled_) SetStatus(QStringLiteral("Error retrieving remote playlist"));
            WriteLog(QStringLiteral("Error! Could not retrieve remote playlist from URL: ") + address,
                     kModule);
            if (!reason.isEmpty()) WriteLog(QStringLiteral("       ") + reason, kModule);
            return std::nullopt;
        }
    }
    // Reached on a cache hit: an earlier failure for this address returns none without a second
    // error log.
    if (!fetchedText_) return std::nullopt;
    // Success is logged on every call, cache hits included, so a PLS read after an ASX read logs
    // twice.
    WriteLog(asx ? QStringLiteral("Online playlist loaded for ") + station
                 : QStringLiteral("Succes! Online playlist loaded for ") + station,
             kModule);
    return fetchedText_;
}

void TzvRadioEngine::ReportNoAddress(const TzvTrack& station) {
    WriteLog(QStringLiteral("Error! ") + station.Artist() + QStringLiteral(" has no address (URL) to play"),
             kModule);
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    TzvStreamInfo info;
    info.SourceKind = TzvPlayingTrack::kSourceRadio;
    info.OverlapAllowed = false;
    playing.BeginUpdate(); // one change: the station and its message together
    playing.Fill(station, info);
    playing.SetStatusText(kNoAddressText);
    playing.EndUpdate();
}

void TzvRadioEngine::ReadInfo() {
    // When the base finds no length, it leaves BitRate at 0, which triggers the fallback below.
    TzvCustomStreamEngine::ReadInfo();
    info_.SourceKind = TzvPlayingTrack::kSourceRadio;
    info_.OverlapAllowed = false;
    // A stream has no size and no length to divide: its nominal rate is what the server
    // announced, or else what the stream itself carries.
    if (info_.BitRate == 0) {
        audio::ChannelInfo channelInfo;
        // BitRate stays 0 when the library gives no channel info.
        if (audio::ChannelGetInfo(channel_, channelInfo)) info_.BitRate = int(channelInfo.bitrate);
    }
}

void TzvRadioEngine::Play() {
    if (channel_ != 0) {
        TzvCustomStreamEngine::Play();
        return;
    }
    // A stopped stream was freed: open it again from the start.
    TzvEngine* engine = TzvEngine::Existing();
    // Nothing happens without an engine or a kept track; LoadCommon keeps track_ even after a
    // failed open, so a failed station can be retried.
    if (engine && track_) engine->LoadTrack(*track_, 0, false);
}

void TzvRadioEngine::Stop() {
    // The base fades and stops while the channel still exists; the syncs are then removed from it
    // and it is freed, leaving channel_ at zero so the next Play reloads.
    TzvCustomStreamEngine::Stop();
    RemoveRadioSyncs();
    // Removed here because FreeChannel only zeroes the handle.
    if (channel_ != 0 && endSync_ != 0) audio::ChannelRemoveSync(channel_, endSync_);
    FreeChannel();
}

void TzvRadioEngine::Shutdown() {
    if (IsShutDown()) return;
    // The base Shutdown calls Stop, which is this class's override, so the channel is already
    // freed; RemoveRadioSyncs then only clears the handles.
    TzvCustomStreamEngine::Shutdown();
    RemoveRadioSyncs();
}

// The handles are zeroed even without a channel, so a later load never removes stale ones.
void TzvRadioEngine::RemoveRadioSyncs() {
    if (channel_ != 0) {
        if (metaSync_ != 0) audio::ChannelRemoveSync(channel_, metaSync_);
        if (stallSync_ != 0) audio::ChannelRemoveSync(channel_, stallSync_);
    }
    metaSync_ = 0;
    stallSync_ = 0;
}

void TzvRadioEngine::SyncCallback(audio::SyncHandle handle, audio::ChannelHandle channel, uintptr_t data,
                                  uintptr_t user) {
    // Any other user value goes to the base end handler, which acts only on kEndSyncUser.
    if (user != kMetaSyncUser && user != kStallSyncUser) {
        EndSyncCallback(handle, channel, data, user);
        return;
    }
    try {
        TzvPlayingTrack* playing = TzvPlayingTrack::Existing();
        if (!playing) return;
        if (user == kStallSyncUser) {
            // A zero data value shows the stalled text; any other value shows the buffering text.
            playing->SetStatusText(data == 0 ? QStringLiteral("Internet stream stalled...")
                                             : QStringLiteral("Buffering..."));
            return;
        }
        // Most stations send UTF-8 today; older ones the Windows code page.
        const auto* text = reinterpret_cast<const char*>(data);
        if (!text) return;
        // For example, "StreamTitle='Artist - Song';StreamUrl='';" yields "Artist - Song"; an
        // empty result leaves the current title in place.
        const QString title = StreamTitleOf(FromUtf8OrCodePage(QByteArrayView(text)));
        if (!title.isEmpty()) playing->SetTitle(title);
    } catch (...) {
        // A bad title is not worth stopping the audio layer's sync thread for.
    }
}
