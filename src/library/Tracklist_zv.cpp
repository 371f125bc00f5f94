/*
 * Keeps a list of owned track records and announces its changes. Records live in items_ as raw
 * pointers the list owns. Each record also has an entry in a case-folded file-name hash index and
 * an atomic position hint, which is renumbered lazily. Changing methods run inside a
 * TzvListWriteGuard bracket and record a change kind; Notify posts ZM_TRACKLISTCHANGED once the
 * outermost bracket or update ends. Loading decodes through TzvTrackListFile::Read and keeps
 * whatever was read if that fails. Saving encodes under the read lock, then replaces the file
 * atomically, first keeping a dated copy of a file that was only read in part.
 */
#include "library/Tracklist_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "library/TracklistFile_zv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {
const QString kModule = QStringLiteral("TzvTrackList");
}

TzvTrackList::TzvTrackList() = default;

TzvTrackList::~TzvTrackList() {
    // Set before Clear, so the change mark Clear leaves makes Notify return at once instead of
    // posting from a list being destroyed.
    destroying_ = true;
    Clear();
}

QString TzvTrackList::Name() const {
    TzvReadGuard guard(lock_);
    return name_;
}

void TzvTrackList::SetName(const QString& name) {
    TzvWriteGuard guard(lock_);
    name_ = name;
}

QString TzvTrackList::Caption() const {
    TzvReadGuard guard(lock_);
    return caption_;
}

void TzvTrackList::SetCaption(const QString& caption) {
    TzvWriteGuard guard(lock_);
    caption_ = caption;
}

QString TzvTrackList::FileName() const {
    TzvReadGuard guard(lock_);
    return fileName_;
}

void TzvTrackList::SetFileName(const QString& fileName) {
    // Read through the locking getter before any guard is taken, because SaveToFile takes the
    // locks it needs on its own.
    const QString old = FileName();
    if (fileName == old) return;
    // Unsaved changes go to the old file first. A list without changes is not written: one
    // that was never loaded would otherwise replace the stored list with an empty one.
    if (!old.isEmpty() && Modified()) SaveToFile();
    TzvWriteGuard guard(lock_);
    fileName_ = fileName;
}

quint8 TzvTrackList::ChangeKind() const {
    TzvReadGuard guard(lock_);
    return changeKind_;
}

TzvTrack* TzvTrackList::ChangedTrack() const {
    TzvReadGuard guard(lock_);
    return changedTrack_;
}

// ---- Brackets and notification.

void TzvTrackList::BeginWrite() {
    // The count rises before the lock is taken, so a Notify reached from inside the bracket stays
    // silent.
    ++updateCount_;
    lock_.BeginWrite();
}

void TzvTrackList::EndWrite() {
    // The lock is released before Notify, which takes the write lock itself and posts outside it.
    lock_.EndWrite();
    --updateCount_;
    Notify();
}

void TzvTrackList::BeginUpdate() {
    ++updateCount_;
}

void TzvTrackList::EndUpdate() {
    // An unmatched EndUpdate cannot push the count below zero; it only triggers a Notify.
    if (updateCount_ > 0) --updateCount_;
    Notify();
}

void TzvTrackList::Notify() {
    // Nested brackets and updates pile up one change kind; only the last one to end reports it,
    // and then resets it to none.
    if (destroying_ || updateCount_ > 0) return;
    bool post = false;
    {
        TzvWriteGuard guard(lock_);
        if (changeKind_ != kChangeTrack) changedTrack_ = nullptr;
        if (changeKind_ != kChangeNone) {
            changeRecord_.Kind = changeKind_;
            // Only a single-track change carries an index, for example Kind kChangeTrack with
            // Index 5; every other kind gets Index -1. Unnamed lists clear the change without
            // posting.
            changeRecord_.Index = changedTrack_ ? IndexOfLocked(changedTrack_) : -1;
            post = !name_.isEmpty();
        }
        changedTrack_ = nullptr;
        changeKind_ = kChangeNone;
    }
    // The record is a member, so the pointer posted stays valid after Notify returns; the next
    // Notify overwrites it.
    if (post) PostToAll(ZM_TRACKLISTCHANGED, this, &changeRecord_);
}

void TzvTrackList::MarkChangedLocked(quint8 kind) {
    changeKind_ = kind;
    if (kind != kChangeTrack) changedTrack_ = nullptr;
    modified_ = true;
    // SaveToFile compares this serial before and after writing, so changes made during a save keep
    // the list modified.
    ++changeSerial_;
}

void TzvTrackList::MarkChanged(quint8 kind) {
    TzvListWriteGuard bracket(*this);
    MarkChangedLocked(kind);
}

void TzvTrackList::TrackChanged(TzvTrack* track) {
    TzvListWriteGuard bracket(*this);
    // Track changes are merged: the first one names the track, a second one for another track
    // widens the change to the whole list, and repeats of the same track only mark the list
    // modified.
    if (changeKind_ == kChangeNone) {
        MarkChangedLocked(kChangeTrack);
        changedTrack_ = track;
    } else if (changeKind_ == kChangeTrack) {
        if (changedTrack_ != track)
            MarkChangedLocked(kChangeList);
        else
            modified_ = true;
    } else {
        changedTrack_ = nullptr;
        modified_ = true;
    }
}

void TzvTrackList::ReportChange(std::uint8_t kind) {
    BeginUpdate();
    MarkChanged(kind);
    EndUpdate();
}

// ---- Reading.

int TzvTrackList::Count() const {
    TzvReadGuard guard(lock_);
    return int(items_.size());
}

TzvTrack* TzvTrackList::Get(int index) const {
    TzvReadGuard guard(lock_);
    // An index out of range gives nullptr, not an exception.
    return index >= 0 && index < int(items_.size()) ? items_[std::size_t(index)] : nullptr;
}

TzvTrack* TzvTrackList::FindByFileName(const QString& name) const {
    TzvReadGuard guard(lock_);
    // Records with an empty name are not in the name index, so they are found by a linear scan.
    if (name.isEmpty()) {
        const auto it = std::find_if(items_.begin(), items_.end(),
                                     [](const TzvTrack* track) { return track->fileName_.isEmpty(); });
        return it == items_.end() ? nullptr : *it;
    }
    TzvTrack* best = nullptr;
    int bestIndex = INT_MAX;
    // A hash chain may hold other names with the same hash, so each candidate is compared again
    // without regard to case. Positions are computed only once a second match turns up.
    nameIndex_.ForEach(FoldedNameHash(name), [&](TzvTrack* track) {
        if (track->fileName_.compare(name, Qt::CaseInsensitive) != 0) return;
        if (!best) {
            best = track;
            return;
        }
        // Several records carry the name (lists that allow doubles): the first in list order.
        if (bestIndex == INT_MAX) bestIndex = IndexOfLocked(best);
        const int index = IndexOfLocked(track);
        if (index < bestIndex) {
            best = track;
            bestIndex = index;
        }
    });
    return best;
}

int TzvTrackList::IndexOf(const TzvTrack* track) const {
    TzvReadGuard guard(lock_);
    return IndexOfLocked(track);
}

int TzvTrackList::IndexOfLocked(const TzvTrack* track) const {
    // Gives -1 for null, for records of another list, and for records no longer indexed (deleted
    // or being cleared).
    if (!track || track->owner_ != this || !track->indexed_) return -1;
    int hint = track->posHint_.load(std::memory_order_relaxed);
    if (hint >= 0 && hint < int(items_.size()) && items_[std::size_t(hint)] == track) return hint;
    // The hint is stale after an insert, delete or move before the record: number them all
    // once, so the next look-ups are direct again.
    Renumber();
    hint = track->posHint_.load(std::memory_order_relaxed);
    return hint >= 0 && hint < int(items_.size()) && items_[std::size_t(hint)] == track ? hint : -1;
}

void TzvTrackList::Renumber() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->posHint_.store(int(i), std::memory_order_relaxed);
}

// ---- Changing.

void TzvTrackList::IndexInsert(TzvTrack* track) {
    IndexInsert(track, FoldedNameHash(track->fileName_));
}

// Records without a file name stay out of the name index: thousands of them (new records, the
// library window's artist and album lists) would all share one slot chain, making every insert
// walk it. FindByFileName looks for the empty name in the list itself.
void TzvTrackList::IndexInsert(TzvTrack* track, std::size_t key) {
    // The stored key lets IndexErase find the slot without hashing the name again.
    track->nameKey_ = key;
    if (!track->fileName_.isEmpty()) nameIndex_.Insert(key, track);
    track->indexed_ = true;
}

void TzvTrackList::IndexErase(TzvTrack* track) {
    if (!track->fileName_.isEmpty()) nameIndex_.Erase(track->nameKey_, track);
    track->indexed_ = false;
}

void TzvTrackList::DropFromPools(const TzvTrack* track) {
    std::erase(playPool_, track);
    std::erase(ratedPool_, track);
}

TzvTrack* TzvTrackList::AppendLocked(std::unique_ptr<TzvTrack> track) {
    const std::size_t key = FoldedNameHash(track->fileName_);
    return AppendLocked(std::move(track), key);
}

TzvTrack* TzvTrackList::AppendLocked(std::unique_ptr<TzvTrack> track, std::size_t nameKey) {
    // From here on the list owns the record; Delete, RemoveTracks and Clear are what free it.
    TzvTrack* raw = track.release();
    raw->owner_ = this;
    items_.push_back(raw);
    raw->posHint_.store(int(items_.size() - 1), std::memory_order_relaxed);
    IndexInsert(raw, nameKey);
    return raw;
}

TzvTrack* TzvTrackList::AddNew() {
    TzvListWriteGuard bracket(*this);
    TzvTrack* track = AppendLocked(std::make_unique<TzvTrack>(this));
    MarkChangedLocked(kChangeList);
    return track;
}

int TzvTrackList::Add(std::unique_ptr<TzvTrack> track) {
    if (!track) return -1;
    TzvListWriteGuard bracket(*this);
    AppendLocked(std::move(track));
    MarkChangedLocked(kChangeList);
    return int(items_.size() - 1);
}

void TzvTrackList::Insert(int index, std::unique_ptr<TzvTrack> track) {
    if (!track) return;
    TzvListWriteGuard bracket(*this);
    // A negative index inserts at the front and one past the end appends. The hints of the records
    // after it go stale and are renumbered on their next look-up.
    index = std::clamp(index, 0, int(items_.size()));
    TzvTrack* raw = track.release();
    raw->owner_ = this;
    items_.insert(items_.begin() + index, raw);
    raw->posHint_.store(index, std::memory_order_relaxed);
    IndexInsert(raw);
    MarkChangedLocked(kChangeList);
}

void TzvTrackList::AddTracks(const std::vector<TzvTrack*>& source) {
    TzvListWriteGuard bracket(*this);
    items_.reserve(items_.size() + source.size());
    nameIndex_.Reserve(items_.size() + source.size());
    bool added = false;
    for (const TzvTrack* from : source) {
        if (!from) continue;
        // In a unique list, a name already present is skipped. Earlier records of the same run are
        // appended first, so doubles within source are skipped too.
        if (unique_ && FindByFileName(from->fileName_)) continue;
        // Filled before it joins the list: indexed once under its name (whose hash an indexed
        // source record already holds), no write bracket per field, one change mark for the
        // whole run.
        auto track = std::make_unique<TzvTrack>();
        track->Assign(*from);
        const std::size_t key = from->indexed_ ? from->nameKey_ : FoldedNameHash(from->fileName_);
        AppendLocked(std::move(track), key);
        added = true;
    }
    if (added) MarkChangedLocked(kChangeList);
    // Releases any capacity the reserve left unused, for example when unique skipped records.
    items_.shrink_to_fit();
}

void TzvTrackList::Delete(int index) {
    TzvListWriteGuard bracket(*this);
    if (index < 0 || index >= int(items_.size())) return;
    TzvTrack* track = items_[std::size_t(index)];
    // Pools, index and changed-track pointer drop the record before it is erased and deleted, so
    // nothing keeps a dangling pointer.
    DropFromPools(track);
    IndexErase(track);
    if (changedTrack_ == track) changedTrack_ = nullptr;
    items_.erase(items_.begin() + index);
    delete track;
    // Trim the spare capacity, but not on every single delete of a long run.
    if (items_.capacity() > 64 && items_.capacity() > items_.size() + items_.size() / 4)
        items_.shrink_to_fit();
    MarkChangedLocked(kChangeList);
}

int TzvTrackList::Remove(TzvTrack* track) {
    TzvListWriteGuard bracket(*this);
    const int index = IndexOfLocked(track);
    // Delete opens a nested bracket, so the removal still notifies only once, when the outer
    // bracket ends.
    if (index >= 0) Delete(index);
    return index;
}

void TzvTrackList::RemoveTracks(std::vector<TzvTrack*>& records) {
    TzvListWriteGuard bracket(*this);
    std::unordered_set<const TzvTrack*> doomed;
    // Only this list's indexed records count; repeated pointers collapse in the set, and records
    // is emptied even when nothing matches.
    for (const TzvTrack* track : records)
        if (track && track->owner_ == this && track->indexed_) doomed.insert(track);
    records.clear();
    if (doomed.empty()) return;
    auto gone = [&](const TzvTrack* track) { return doomed.count(track) != 0; };
    std::erase_if(playPool_, gone);
    std::erase_if(ratedPool_, gone);
    if (changedTrack_ && gone(changedTrack_)) changedTrack_ = nullptr;
    // One pass over the list, so removing many records costs O(n) rather than one erase each.
    std::erase_if(items_, [&](TzvTrack* track) {
        if (!gone(track)) return false;
        IndexErase(track);
        delete track;
        return true;
    });
    items_.shrink_to_fit();
    MarkChangedLocked(kChangeList);
}

void TzvTrackList::Move(int from, int to) {
    TzvListWriteGuard bracket(*this);
    const int count = int(items_.size());
    if (from < 0 || from >= count) return;
    // A target past the end means the last slot. For [A,B,C,D], Move(1,3) gives [A,C,D,B] and
    // Move(3,1) gives [A,D,B,C]; the hints are renumbered lazily.
    to = std::clamp(to, 0, count - 1);
    if (from < to)
        std::rotate(items_.begin() + from, items_.begin() + from + 1, items_.begin() + to + 1);
    else if (to < from)
        std::rotate(items_.begin() + to, items_.begin() + from, items_.begin() + from + 1);
    MarkChangedLocked(kChangeList);
}

void TzvTrackList::Clear() {
    TzvListWriteGuard bracket(*this);
    playPool_.clear();
    ratedPool_.clear();
    changedTrack_ = nullptr;
    nameIndex_.Clear();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        (*it)->indexed_ = false;
        delete *it;
    }
    items_.clear();
    items_.shrink_to_fit();
    MarkChangedLocked(kChangeList);
}

// ---- Files.

void TzvTrackList::LoadFromFile() {
    TzvListWriteGuard bracket(*this);
    // Stays set for the whole load, so setters run while decoding leave the stored texts raw.
    loading_ = true;
    const QString path = fileName_;
    QString error;
    try {
        // A missing file or an empty name gives an empty list, not an error.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
            const QByteArray data = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
            ReadFromStream(data);
            // Only a complete read clears modified_. After a partial read the list stays modified,
            // so the records read can be saved once the damaged copy is kept.
            modified_ = false;
        } else {
            Clear();
        }
    } catch (const std::exception& e) {
        error = ExceptionText(e);
    }
    // The change is set after the catch, so the bracket always ends with a list-change
    // notification, failed or not.
    changeKind_ = kChangeList;
    changedTrack_ = nullptr;
    loading_ = false;
    {
        std::lock_guard state(loadState_);
        // Remembering the path makes the next save of the same file keep a copy before overwriting
        // it; a complete read clears it.
        damagedPath_ = error.isEmpty() ? QString() : path;
        loadError_ = error;
    }
    if (!error.isEmpty())
        WriteLog(QStringLiteral("Error! The library file %1 could only be read in part (%2 records): %3")
                     .arg(path)
                     .arg(items_.size())
                     .arg(error),
                 kModule);
}

bool TzvTrackList::LoadedInPart() const {
    std::lock_guard state(loadState_);
    return !loadError_.isEmpty();
}

QString TzvTrackList::LoadError() const {
    std::lock_guard state(loadState_);
    return loadError_;
}

void TzvTrackList::KeepDamagedCopy(const QString& path) {
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString copy = base;
    // When the dated name is taken, "-2", "-3" and so on are added until a free name is found.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = base + QStringLiteral("-%1").arg(n);
    // Throwing here stops SaveToFile before WriteFileAtomically, so the damaged file is never
    // overwritten without its copy.
    if (!QFile::copy(path, copy))
        throw EInOutError(QStringLiteral("The library file %1 could only be read in part, and a copy of it "
                                         "could not be kept as %2. The file was not overwritten.")
                              .arg(path, copy));
    WriteLog(QStringLiteral("Warning! The library file %1 could only be read in part; it was kept as %2 "
                            "before being saved anew.")
                 .arg(path, copy),
             kModule);
}

void TzvTrackList::SaveToFile() {
    // Saves run one at a time. The list is encoded under the read lock, and the file is written
    // after that lock is released.
    std::lock_guard saving(saveMutex_);
    QByteArray data;
    QString path;
    quint64 serial = 0;
    {
        TzvReadGuard guard(lock_);
        path = fileName_;
        if (path.isEmpty()) return;
        WriteToStream(data);
        serial = changeSerial_;
    }
    QString damaged;
    {
        std::lock_guard state(loadState_);
        damaged = damagedPath_;
    }
    // The copy is kept once, only for the same path and only while the file still exists;
    // afterwards damagedPath_ is cleared.
    if (!damaged.isEmpty() && damaged == path && QFileInfo(path).isFile()) {
        KeepDamagedCopy(path);
        std::lock_guard state(loadState_);
        damagedPath_.clear();
    }
    TzvTrackListFile::WriteFileAtomically(path, data);
    // If the write throws, or the list changed after it was encoded, modified_ stays set.
    if (changeSerial_ == serial) modified_ = false;
}

void TzvTrackList::ReadFromStream(QByteArrayView data) {
    TzvTrackListFile::Read(*this, data);
}

void TzvTrackList::WriteToStream(QByteArray& out) const {
    TzvTrackListFile::Write(*this, out);
}

void TzvTrackList::LoadWith(const std::function<void()>& fill) {
    TzvListWriteGuard bracket(*this);
    // The previous flag is restored on both the normal and the exception path, so a nested
    // LoadWith keeps the outer loading state.
    const bool was = loading_.exchange(true);
    try {
        fill();
    } catch (...) {
        loading_ = was;
        throw;
    }
    loading_ = was;
}

// ---- Queries.

bool TzvTrackList::HasUnsavedTags() const {
    TzvReadGuard guard(lock_);
    return std::any_of(items_.begin(), items_.end(), [](const TzvTrack* track) {
        const TzvTrackStates s = track->state_;
        // Counts only tags that are waiting to be saved and can still be written: the file is
        // present, the tag is supported and it is not read-only.
        return s.Contains(tsTagNotSaved) && !s.Contains(tsFileNotFound) && !s.Contains(tsTagNotSupported) &&
               !s.Contains(tsTagReadOnly);
    });
}

void TzvTrackList::BuildPools(TzvRatingTypes ratings) {
    // The pools change, so the exclusive lock (without a change notification).
    TzvWriteGuard guard(lock_);
    playPool_.clear();
    ratedPool_.clear();
    // Random choice itself (and its generator) belongs to the next-track provider.
    const std::vector<TzvTrack*> order = dataSource_ ? dataSource_->FilteredTracks() : items_;
    for (TzvTrack* track : order) {
        if (!track || track->owner_ != this || track->state_.Contains(tsFileNotFound)) continue;
        playPool_.push_back(track);
        // Records of other lists and missing files are skipped; with consumeOnPlay_ the rated pool
        // stays empty.
        if (!consumeOnPlay_ && ratings.Contains(track->rating_)) ratedPool_.push_back(track);
    }
}

void TzvTrackList::RemoveFromPlayPool(std::size_t at) {
    TzvWriteGuard guard(lock_);
    // Positions out of range are ignored without an error.
    if (at < playPool_.size()) playPool_.erase(playPool_.begin() + std::ptrdiff_t(at));
}

void TzvTrackList::RemoveFromRatedPool(std::size_t at) {
    TzvWriteGuard guard(lock_);
    if (at < ratedPool_.size()) ratedPool_.erase(ratedPool_.begin() + std::ptrdiff_t(at));
}
