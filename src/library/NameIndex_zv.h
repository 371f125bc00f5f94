#pragma once
// TzvNameIndex: the case-folded file-name index of a track list: hash of the folded name ->
// records, doubles allowed. An open-addressing table (linear probing, tombstones) of 16-byte
// slots: no allocation per record, few cache misses on lists of 100,000 records.
//
// Thread: not synchronised; the owning list guards it with its lock (readers may search at the
// same time, writers are exclusive).

#include <QStringView>
#include <cstddef>
#include <vector>

class TzvTrack;

/// The hash of a name folded to one case: names equal without regard to case hash alike.
std::size_t FoldedNameHash(QStringView name);

class TzvNameIndex {
public:
    /// Adds track under key (a FoldedNameHash).
    void Insert(std::size_t key, TzvTrack* track);
    /// Removes track from under key; nothing when it is not there.
    void Erase(std::size_t key, TzvTrack* track);
    /// Calls visit(track) for every record under key.
    template <class Visit> void ForEach(std::size_t key, Visit visit) const {
        if (slots_.empty()) return;
        for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.track) return;
            if (s.key == key && s.track != Tombstone()) visit(s.track);
        }
    }
    /// Starts loading the slot of key into the cache (for a later Insert of many records).
    void Prefetch(std::size_t key) const;
    /// Makes room for count records without growing.
    void Reserve(std::size_t count);
    void Clear();
    std::size_t Size() const { return size_; }

private:
    struct Slot {
        std::size_t key = 0;
        TzvTrack* track = nullptr; // nullptr: empty; Tombstone(): removed
    };
    static TzvTrack* Tombstone() { return reinterpret_cast<TzvTrack*>(alignof(std::max_align_t)); }
    void Rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0; // live entries
    std::size_t used_ = 0; // live entries and tombstones
};
