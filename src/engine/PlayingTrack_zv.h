#pragma once
// TzvPlayingTrack: what plays now. A copy of the track record, the stream information of its
// stream and a status text ("Buffering...", "Timeout while loading", a library error). Every
// change ends in one deferred ZM_PLAYINGTRACKCHANGED (1537) to all; writers that change several
// things bracket them with BeginUpdate/EndUpdate.
//
// Thread-safe: loader threads and audio-layer callbacks write, the main thread reads. One
// re-entrant lock guards every field; Track() returns the record, which callers read while
// holding Lock() (or they take TrackCopy()). The deferred Changed runs on the main thread.

#include "core/Classes_zv.h"
#include "library/Track_zv.h"

#include <QString>
#include <mutex>

/// The stream information a stream engine reads from its channel.
struct TzvStreamInfo {
    int SourceKind = 1;         ///< 1 file, 2 radio, 3 CD
    int SampleRate = 0;         ///< Hz
    int BitRate = 0;            ///< kbit/s
    qint64 LengthSeconds = 0;   ///< whole seconds
    qint64 LengthBytes = 0;     ///< of the channel's data
    qint64 FileSize = 0;        ///< bytes
    quint32 Reserved = 0;       ///< always 0
    bool OverlapAllowed = true; ///< files only
    int ChannelCount = 0;
};

class TzvPlayingTrack : public TZevoObject {
    Q_OBJECT
public:
    static constexpr int kSourceFile = 1;
    static constexpr int kSourceRadio = 2;
    static constexpr int kSourceCD = 3;

    TzvPlayingTrack();
    /// The one playing track (created on first use on the main thread).
    static TzvPlayingTrack& Instance();
    /// The playing track if it exists; nullptr once it is gone (a loader thread must never
    /// create it).
    static TzvPlayingTrack* Existing();

    /// The lock every access takes; hold it while reading the fields of Track().
    std::recursive_mutex& Lock() const { return lock_; }
    /// The record being played (no owner). Read it under Lock().
    TzvTrack& Track();
    /// A free-standing copy of the record, taken under the lock. The caller owns it.
    std::unique_ptr<TzvTrack> TrackCopy() const;

    QString FileName() const;
    QString Artist() const;
    QString Title() const;
    QString StatusText() const;
    TzvStreamInfo Info() const;
    int SourceKind() const;
    int SampleRate() const;
    int BitRate() const;
    qint64 LengthSeconds() const;
    bool OverlapAllowed() const;

    /// Copies track into the record (Assign), then Change.
    void SetTrack(const TzvTrack& track);
    /// Takes every stream-information field, then Change.
    void SetInfo(const TzvStreamInfo& info);
    void SetSourceKind(int kind);
    /// Store through the record's setter and Change, only when the text differs (exactly).
    void SetFileName(const QString& text);
    void SetArtist(const QString& text);
    /// When the text differs: stores it through the record's setter (word rules), cleans it
    /// (CleanTitle), clears the status text, then Change.
    void SetTitle(const QString& text);
    void SetStatusText(const QString& text);
    /// Takes Artist, Title (through SetTitle) and FileName of a changed library record.
    void UpdateFromRecord(const TzvTrack& record);
    /// In one change: Reset, then the record and the stream information of a stream that is
    /// ready (stream engines call it from their loader thread).
    void Fill(const TzvTrack& track, const TzvStreamInfo& info);
    /// In one change: the source kind, the artist (through the record's setter) and the status
    /// text of a stream that starts to open (the radio engine calls it from its loader thread).
    void BeginStream(int sourceKind, const QString& artist, const QString& statusText);
    /// Source kind 1, overlap allowed, every other number 0, record cleared, no status text;
    /// then Change.
    void Reset();

    /// " 3 - Artist - Title ": track number, artist and title joined by " - ", with one space
    /// before and after; empty when all three are empty.
    QString ComposedTitle() const;

    /// The entity and markup clean-up of radio titles: "&apos;", "&amp;", "&lt;", "&gt;"
    /// decoded in this order, then "<br />", "<br>", "<i>", "</i>", "<b>", "</b>" removed,
    /// each on every occurrence and without regard to case.
    static QString CleanTitle(const QString& title);

    /// Reads the tags of the record's file when it still carries tsTagNotRead, then posts
    /// ZM_PLAYINGTRACKCHANGED to all.
    void Changed() override;

private:
    void ResetLocked();

    mutable std::recursive_mutex lock_;
    TzvTrack track_;
    TzvStreamInfo info_;
    QString statusText_;
};
