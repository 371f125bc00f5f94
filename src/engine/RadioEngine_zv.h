#pragma once
// TzvRadioEngine: the stream engine of network sources, the records of the "Radio" list and any
// track whose key is "http", "https", "mms", "mmst", ".pls" or ".asx". It opens the stream; when
// that fails it reads the address as an ASX or PLS playlist (remote or local) and tries the
// entries from the last to the first; it follows the stream's titles into the playing track and
// reports the connection's states in its status text ("Opening stream... please wait",
// "Retrieving playlist... please wait", "Opening stream (entry n)... please wait",
// "Buffering...", "Internet stream stalled..."). A radio stream is never reversed, encoded or
// cross-faded; a stopped one no longer exists, and Play opens it anew.
//
// Thread: as TzvCustomStreamEngine. The metadata and stall callbacks run on the audio layer's
// sync thread and only update the playing track under its lock.

#include "engine/StreamEngines_zv.h"

#include <QString>
#include <QStringList>
#include <optional>

class TzvRadioEngine : public TzvCustomStreamEngine {
    Q_OBJECT
public:
    using TzvCustomStreamEngine::TzvCustomStreamEngine;

    /// Opens the stream, retrying the address as a playlist, then the common part of loading.
    /// Throws EStreamEngineError for purpose Encoding.
    void LoadTrack(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) override;
    /// The base, then source kind 2 (radio), no overlap, and the stream's nominal bit rate
    /// (announced by the server, or the stream's own) in place of the size-by-length figure.
    void ReadInfo() override;
    /// With a channel: the base Play. Without one (stopped): loads the kept track again through
    /// the engine, as a stopped stream no longer exists.
    void Play() override;
    /// The base Stop, then the syncs go and the channel is freed.
    void Stop() override;
    /// The base shutdown, then the metadata and stall syncs go.
    void Shutdown() override;
    bool IsRadio() const override { return true; }
    /// For a station that has no address: the playing track shows the station with the status
    /// text kNoAddressText, and the log says why nothing plays. Thread: main.
    static void ReportNoAddress(const TzvTrack& station);
    static inline const QString kNoAddressText = QStringLiteral("No address (URL) for this station");

    static constexpr uintptr_t kMetaSyncUser = ZM_SYNC_META;
    static constexpr uintptr_t kStallSyncUser = ZM_SYNC_STALL;
    /// Read time-out of a remote playlist.
    static constexpr int kPlaylistTimeoutMs = 4000;
    /// Largest playlist read into memory.
    static constexpr qint64 kMaxPlaylistBytes = 1 << 20;
    /// ASX files that redirect to another ("<entryref") followed in a row at most.
    static constexpr int kMaxAsxRedirects = 5;

protected:
    /// Opens track's FileName as a network stream.
    void CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) override;

private:
    void OpenStream(const QString& address);
    /// Step 4 of loading: the address as a playlist; track's FileName is restored at the end.
    void RetryAsPlaylist(TzvTrack& track);
    QStringList ReadAsx(TzvTrack& track);
    QStringList ReadPlsList(TzvTrack& track);
    /// The playlist text at address (remote or local), fetched once per load; none on failure,
    /// which is logged and (unless cancelled) shown.
    std::optional<QString> PlaylistText(const QString& address, const QString& station, bool asx);
    void SetStatus(const QString& text);
    void RemoveRadioSyncs();

    static void SyncCallback(zv::audio::SyncHandle handle, zv::audio::ChannelHandle channel, uintptr_t data,
                             uintptr_t user);

    zv::audio::SyncHandle metaSync_ = 0;
    zv::audio::SyncHandle stallSync_ = 0;
    // The playlist text fetched during this load.
    QString fetchedAddress_;
    std::optional<QString> fetchedText_;
};
