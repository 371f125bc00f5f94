#pragma once
// TzvTrackList: the owning, lockable container of TzvTrack records: the music library
// ("Database"), the queue, the radio stations, the CD tracks, the history, the encoder and burner
// lists, and short-lived unnamed scratch lists.
//
// A list guards its records with a re-entrant reader/writer lock, coalesces all changes made
// inside a bracket of writes into one posted ZM_TRACKLISTCHANGED (named lists only; kind 1 with
// the changed record's index when one record changed, kind 2 with -1 otherwise), keeps a
// case-folded file-name index so that FindByFileName costs no linear walk, and reads and writes
// the library file format ".zvd" (see TracklistFile_zv.h).
//
// Thread-safe: every public operation takes the list's lock (readers shared, modifiers
// exclusive). Callers that need a consistent view across calls take BeginRead/BeginWrite around
// the sequence. Notifications are posted, never sent, so they are safe on worker threads.

#include "core/RWLock_zv.h"
#include "core/TaskThread_zv.h"
#include "library/NameIndex_zv.h"
#include "library/Track_zv.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// The lParam of ZM_TRACKLISTCHANGED: lives as long as its list; a receiver reads the latest
/// kind and index when it handles the message.
struct TzvChangeRecord {
    quint8 Kind = 0;   ///< 1 one record changed, 2 the list changed
    qint32 Index = -1; ///< the changed record's index for kind 1, else -1
};

/// Change kinds.
inline constexpr quint8 kChangeNone = 0;
inline constexpr quint8 kChangeTrack = 1;
inline constexpr quint8 kChangeList = 2;

/// What a list asks of the grid data source that shows it (implemented by the data source).
class IzvTrackListView {
public:
    virtual ~IzvTrackListView() = default;
    /// The records of the rows that pass the grid's filter, in displayed order.
    virtual std::vector<TzvTrack*> FilteredTracks() const = 0;
    /// The list changed: kind 1 with the changed record's index, kind 2 with -1.
    /// Thread: main (called from the public data module's message handler).
    virtual void ListChanged(int kind, int index) = 0;
    /// True while a grid shows the rows (not only a program-side view of the list).
    virtual bool ShownInGrid() const { return true; }
};

class TzvTrackList : public IzvChangeReporter {
public:
    TzvTrackList();
    /// Sets Destroying (no notification is posted any more), then frees every record.
    ~TzvTrackList() override;
    TzvTrackList(const TzvTrackList&) = delete;
    TzvTrackList& operator=(const TzvTrackList&) = delete;

    // ---- Identity and flags. Name, Caption, Unique and ConsumeOnPlay are set right after
    // creation by the owner and not changed afterwards.
    /// Key of the list ("Database", "Queue", ...); empty for scratch lists, which never post.
    QString Name() const;
    void SetName(const QString& name);
    QString Caption() const;
    void SetCaption(const QString& caption);
    /// AddTracks and the file-adding routines skip a record whose FileName is already listed.
    bool Unique() const { return unique_; }
    void SetUnique(bool unique) { unique_ = unique; }
    /// The queue: records leave the list when the player takes them; no RatedPool.
    bool ConsumeOnPlay() const { return consumeOnPlay_; }
    void SetConsumeOnPlay(bool consume) { consumeOnPlay_ = consume; }
    /// The library file; empty for lists that are not stored.
    QString FileName() const;
    /// When the name differs and the list had a file name, first saves to the old file
    /// (SaveToFile; throws as it does), then stores the name.
    void SetFileName(const QString& fileName);
    /// Version number of the last library file read (0 before).
    qint64 FileVersion() const { return fileVersion_; }
    /// Changed since the last load or save.
    bool Modified() const { return modified_; }
    /// True while a library file is read: record setters store texts unprocessed.
    bool Loading() const { return loading_; }
    bool Destroying() const { return destroying_; }
    /// Nesting depth of write and update brackets.
    int UpdateCount() const { return updateCount_; }
    /// The grid data source showing this list, or nullptr; set and cleared by the data source.
    IzvTrackListView* DataSource() const { return dataSource_; }
    void SetDataSource(IzvTrackListView* source) { dataSource_ = source; }
    /// The change record whose address is the lParam of ZM_TRACKLISTCHANGED.
    const TzvChangeRecord* ChangeRecord() const { return &changeRecord_; }
    /// Grows with every change of the list or of one of its records (views compare it to see
    /// whether what they show is still current).
    quint64 ChangeSerial() const { return changeSerial_; }
    /// The pending change kind and the single changed record (kind 1 only).
    quint8 ChangeKind() const;
    TzvTrack* ChangedTrack() const;

    // ---- Locking and brackets.
    void BeginRead() const { lock_.BeginRead(); }
    void EndRead() const { lock_.EndRead(); }
    /// UpdateCount + 1, then the exclusive lock (re-entrant for its holder).
    void BeginWrite();
    /// Releases the lock, UpdateCount - 1, then posts the pending change when it was the
    /// outermost bracket.
    void EndWrite();
    /// UpdateCount + 1 without the lock: defers notifications around loops.
    void BeginUpdate();
    void EndUpdate();

    // ---- Reading (each under the shared lock).
    int Count() const;
    /// The record at index, or nullptr when index is outside 0..Count-1.
    TzvTrack* Get(int index) const;
    /// The records in list order, for walks over many records: valid only while the caller
    /// holds the lock (BeginRead or BeginWrite), which Get would otherwise take per record.
    const std::vector<TzvTrack*>& Records() const { return items_; }
    /// The first record in list order whose FileName equals name without regard to case, or
    /// nullptr. Uses the file-name index: no walk over the list.
    TzvTrack* FindByFileName(const QString& name) const;
    /// The record's position, or -1 when it is not in this list.
    int IndexOf(const TzvTrack* track) const;

    // ---- Changing (each inside its own write bracket).
    /// Makes a record owned by this list, appends it and returns it.
    TzvTrack* AddNew();
    /// Takes the record, sets its Owner, appends it; returns its index.
    int Add(std::unique_ptr<TzvTrack> track);
    /// Takes the record, sets its Owner and inserts it at index (clamped to 0..Count).
    void Insert(int index, std::unique_ptr<TzvTrack> track);
    /// Appends a copy (Assign) of each source record in order; in a Unique list a record whose
    /// file name is already listed (without regard to case) is skipped. The source records are
    /// only read.
    void AddTracks(const std::vector<TzvTrack*>& source);
    /// Frees the record at index (removing it from both pools); a bad index does nothing.
    void Delete(int index);
    /// Deletes the record when it is in the list; returns its former index or -1.
    int Remove(TzvTrack* track);
    /// Deletes each given record that is in the list, then empties records.
    void RemoveTracks(std::vector<TzvTrack*>& records);
    /// Moves the record at from to to (clamped to 0..Count-1); a bad from does nothing.
    void Move(int from, int to);
    /// Frees every record (last first) and empties the pools.
    void Clear();
    /// Under the write lock: the pending kind := kind, Modified := true.
    void MarkChanged(quint8 kind);
    /// Called by a record's NotifyChange: one record changed -> kind 1; another one -> kind 2.
    void TrackChanged(TzvTrack* track);
    /// For background tasks: begin update, set the kind, mark modified, end update.
    void ReportChange(std::uint8_t kind) override;

    // ---- Files.
    /// Reads FileName (when the file exists; otherwise the list is emptied and stays
    /// modified). A file that can be read only in part, or is not a well-formed list at all,
    /// keeps the records read so far (the record being read keeps the fields read), writes a log
    /// line and marks the list as read in part: the next SaveToFile first keeps a copy of that
    /// file ("<name>.damaged-YYYYMMDD-hhmmss").
    /// Never throws for a bad file. Posts one kind-2 notification.
    void LoadFromFile();
    /// When FileName is set: encodes the list and replaces the file atomically (a temporary file
    /// in the same folder, flushed to disk, renamed over the old one), creating the folder when
    /// missing; then Modified := false unless the list changed meanwhile. A failed save leaves the
    /// old file as it was. Throws EInOutError with the reason.
    void SaveToFile();
    /// Replaces the records by those decoded from data (every layout of the format). Throws
    /// EStreamReadError when data ends early; the records read so far stay.
    void ReadFromStream(QByteArrayView data);
    /// Appends the encoded list to out: nothing at all for an empty list.
    void WriteToStream(QByteArray& out) const;
    /// Runs fill inside one write bracket with Loading set, the way stored records are read:
    /// record setters then store values unprocessed and the state rules of NotifyChange stay
    /// out of the way. For importers that rebuild records from stored data.
    void LoadWith(const std::function<void()>& fill);
    /// True when the last LoadFromFile stopped at a read error; LoadError() says why.
    bool LoadedInPart() const;
    QString LoadError() const;

    // ---- Queries for the player.
    /// True when a record has tsTagNotSaved and none of tsFileNotFound, tsTagNotSupported,
    /// tsTagReadOnly.
    bool HasUnsavedTags() const;
    /// Rebuilds PlayPool (records without tsFileNotFound, in the grid's displayed order when a
    /// data source is attached, else in list order) and RatedPool (those of PlayPool whose rating
    /// is in ratings; none for ConsumeOnPlay lists).
    void BuildPools(TzvRatingTypes ratings);
    /// The pools; read them under BeginRead.
    const std::vector<TzvTrack*>& PlayPool() const { return playPool_; }
    const std::vector<TzvTrack*>& RatedPool() const { return ratedPool_; }
    /// Takes the entry at position at out of PlayPool / RatedPool (the record stays in the
    /// list); a bad position does nothing.
    void RemoveFromPlayPool(std::size_t at);
    void RemoveFromRatedPool(std::size_t at);

private:
    friend class TzvTrack;
    friend class TzvTrackListFile;

    void Notify();
    void MarkChangedLocked(quint8 kind);
    int IndexOfLocked(const TzvTrack* track) const;
    void Renumber() const;
    TzvTrack* AppendLocked(std::unique_ptr<TzvTrack> track);
    TzvTrack* AppendLocked(std::unique_ptr<TzvTrack> track, std::size_t nameKey);
    void IndexInsert(TzvTrack* track);
    void IndexInsert(TzvTrack* track, std::size_t key);
    void IndexErase(TzvTrack* track);
    void DropFromPools(const TzvTrack* track);
    void KeepDamagedCopy(const QString& path);

    mutable TzvRWLock lock_;
    std::vector<TzvTrack*> items_; // owned
    std::vector<TzvTrack*> playPool_;
    std::vector<TzvTrack*> ratedPool_;
    TzvNameIndex nameIndex_;
    TzvTrack* changedTrack_ = nullptr;
    quint8 changeKind_ = kChangeNone;
    bool unique_ = false;
    bool consumeOnPlay_ = false;
    IzvTrackListView* dataSource_ = nullptr;
    QString name_;
    QString caption_;
    QString fileName_;
    std::atomic<qint64> fileVersion_{0};
    std::atomic<bool> modified_{false};
    std::atomic<quint64> changeSerial_{0};
    std::atomic<bool> loading_{false};
    std::atomic<bool> destroying_{false};
    std::atomic<int> updateCount_{0};
    TzvChangeRecord changeRecord_;

    std::mutex saveMutex_;         // one save at a time
    mutable std::mutex loadState_; // guards the two fields below
    QString damagedPath_;          // the file last read only in part
    QString loadError_;
};

/// Holds a list's shared lock in a scope.
class TzvListReadGuard {
public:
    explicit TzvListReadGuard(const TzvTrackList& list) : list_(list) { list_.BeginRead(); }
    ~TzvListReadGuard() { list_.EndRead(); }
    TzvListReadGuard(const TzvListReadGuard&) = delete;
    TzvListReadGuard& operator=(const TzvListReadGuard&) = delete;

private:
    const TzvTrackList& list_;
};

/// Holds a list's write bracket in a scope (the notification follows at its end).
class TzvListWriteGuard {
public:
    explicit TzvListWriteGuard(TzvTrackList& list) : list_(list) { list_.BeginWrite(); }
    ~TzvListWriteGuard() { list_.EndWrite(); }
    TzvListWriteGuard(const TzvListWriteGuard&) = delete;
    TzvListWriteGuard& operator=(const TzvListWriteGuard&) = delete;

private:
    TzvTrackList& list_;
};
