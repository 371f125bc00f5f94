#include "library/NameIndex_zv.h"

#include <QChar>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value;
    hash *= kMul;
    return hash ^ (hash >> 32);
}

// Four UTF-16 units of ASCII in one word, lower-cased: each 16-bit lane holding 'A'-'Z' gets
// bit 5 set. Lanes stay below 0x100 while adding, so no carry reaches the next lane.
inline std::uint64_t LowerAscii4(std::uint64_t w) {
    constexpr std::uint64_t kLanes = 0x0001000100010001ull;
    const std::uint64_t ge = w + kLanes * (0x80 - 'A');     // bit 7 set where c >= 'A'
    const std::uint64_t gt = w + kLanes * (0x80 - 'Z' - 1); // bit 7 set where c > 'Z'
    const std::uint64_t upper = (ge ^ gt) & (kLanes * 0x80);
    return w | (upper >> 2);
}

// The next code point of name at i, folded to one case; n receives the units it took.
inline char32_t FoldedAt(QStringView name, qsizetype i, qsizetype& n) {
    char32_t c = name[i].unicode();
    n = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(char16_t(c), name[i + 1].unicode());
        n = 2;
    }
    return c < 0x80 ? (c >= u'A' && c <= u'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
}

} // namespace

std::size_t FoldedNameHash(QStringView name) {
    // The hash of the sequence of case-folded code points, the way QString::compare(...,
    // Qt::CaseInsensitive) folds them, so names equal without regard to case hash alike. Runs of
    // four ASCII code points are mixed as one word (the common case, four at a time); any other
    // code point alone. The grouping depends only on the folded sequence: a non-ASCII unit that
    // folds to ASCII (the Kelvin sign) groups as its ASCII twin would.
    std::uint64_t hash = 0x243F6A8885A308D3ull;
    const qsizetype size = name.size();
    const char16_t* units = name.utf16();
    qsizetype i = 0;
    while (i < size) {
        if (i + 4 <= size) {
            std::uint64_t w;
            std::memcpy(&w, units + i, 8);
            if ((w & 0xFF80FF80FF80FF80ull) == 0) { // four ASCII units
                hash = Mix(hash, LowerAscii4(w));
                i += 4;
                continue;
            }
        }
        // Look at the next four folded code points: all ASCII -> one word, as above.
        std::uint64_t word = 0;
        qsizetype at = i, firstUnits = 0;
        int ascii = 0;
        char32_t first = 0;
        for (; ascii < 4 && at < size; ++ascii) {
            qsizetype n;
            const char32_t c = FoldedAt(name, at, n);
            if (ascii == 0) {
                first = c;
                firstUnits = n;
            }
            if (c >= 0x80) break;
            word |= std::uint64_t(c) << (16 * ascii);
            at += n;
        }
        if (ascii == 4) {
            hash = Mix(hash, word);
            i = at;
        } else {
            hash = Mix(hash, (std::uint64_t(1) << 63) | first); // never equal to an ASCII word
            i += firstUnits;
        }
    }
    hash *= 0xbf58476d1ce4e5b9ull;
    return std::size_t(hash ^ (hash >> 31));
}

void TzvNameIndex::Prefetch(std::size_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[key & mask_]);
}

void TzvNameIndex::Insert(std::size_t key, TzvTrack* track) {
    if ((used_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(16, std::bit_ceil((size_ + 1) * 4)));
    for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (!s.track || s.track == Tombstone()) {
            if (!s.track) ++used_;
            s = {key, track};
            ++size_;
            return;
        }
    }
}

void TzvNameIndex::Erase(std::size_t key, TzvTrack* track) {
    if (slots_.empty()) return;
    for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (!s.track) return;
        if (s.track == track && s.key == key) {
            s.track = Tombstone();
            --size_;
            return;
        }
    }
}

void TzvNameIndex::Reserve(std::size_t count) {
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, count * 2 + 2));
    if (capacity > slots_.size()) Rehash(capacity);
}

void TzvNameIndex::Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = size_ = used_ = 0;
}

void TzvNameIndex::Rehash(std::size_t capacity) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    size_ = used_ = 0;
    for (const Slot& s : old)
        if (s.track && s.track != Tombstone()) Insert(s.key, s.track);
}
