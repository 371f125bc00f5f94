#include "library/TracklistFile_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/Streams_zv.h"
#include "core/Util_zv.h"
#include "library/TrackFields_zv.h"
#include "library/Tracklist_zv.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Short texts that repeat all over a library (genres, years, track numbers, bit rates, format
// names) are decoded once and shared between records: fewer allocations, less memory. A small
// direct-mapped cache keeps the look-up cheap; a file of all-different values costs little.
constexpr qsizetype kSharedTextBytes = 48;
constexpr std::size_t kSharedSlots = 1024;

// The state string: a "1" at position k (0 to 15) sets state bit k; other characters count
// for nothing.
TzvTrackStates ParseStates(QByteArrayView text) {
    quint16 word = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 16);
    for (qsizetype k = 0; k < n; ++k)
        if (text[k] == '1') word = quint16(word | (1u << k));
    return TzvTrackStates::FromWord(word);
}

// Decodes the texts of one file: U-strings (UTF-16LE) and A-strings (Windows-1252), with short
// texts decoded once and shared.
class TextReader {
public:
    explicit TextReader(TzvStreamReader& in) : in_(in), wideCache_(kSharedSlots), narrowCache_(kSharedSlots) {}

    QString Text(bool wide) { return Read(wide, true); }
    QString Unique(bool wide) { return Read(wide, false); }
    /// The bytes of an A-string, undecoded.
    QByteArrayView RawNarrow() { return Raw(false); }

private:
    struct Slot {
        QByteArrayView key;
        QString text;
    };

    QByteArrayView Raw(bool wide) {
        const qsizetype start = in_.Position();
        const qint32 count = in_.ReadInt32();
        if (count < 0)
            throw EStreamReadError(
                QStringLiteral("Stream read error at byte %1: negative length").arg(start));
        // A wide string's odd last byte is not part of it (the count is halved).
        return in_.ReadBytes(wide ? qsizetype(count / 2) * 2 : qsizetype(count));
    }

    QString Read(bool wide, bool share) {
        const QByteArrayView raw = Raw(wide);
        if (raw.isEmpty()) return {};
        if (!share || raw.size() > kSharedTextBytes) return Decode(raw, wide);
        Slot& slot = (wide ? wideCache_ : narrowCache_)[qHashBits(raw.data(), std::size_t(raw.size())) %
                                                         kSharedSlots];
        if (slot.key != raw) slot = {raw, Decode(raw, wide)};
        return slot.text;
    }

    static QString Decode(QByteArrayView raw, bool wide) {
        if (!wide) return FromCodePage(raw);
        QString text(raw.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<quint16>(raw.data(), text.size(), text.data());
        return text;
    }

    TzvStreamReader& in_;
    std::vector<Slot> wideCache_;   // keys point into the file's bytes, alive while it is read
    std::vector<Slot> narrowCache_;
};

// Writes into a buffer sized beforehand by SizeCounter walking the same record encoder: every
// write is checked against the end of the buffer, so sizes that ever disagreed would be an error,
// never memory corruption.
class BlockWriter {
public:
    BlockWriter(char* begin, char* end) : p_(begin), end_(end) {}
    bool AtEnd() const { return p_ == end_; }

    void Int32(qint32 v) { qToLittleEndian(v, Take(4)); }
    void Int64(qint64 v) { qToLittleEndian(v, Take(8)); }
    void Byte(quint8 v) { *Take(1) = char(v); }
    void Double(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, Take(8));
    }
    void Wide(const QString& text) {
        Int32(qint32(text.size() * 2));
        qToLittleEndian<quint16>(text.utf16(), text.size(), Take(text.size() * 2));
    }
    // One byte per UTF-16 unit: Windows-1252, "?" for what it cannot hold.
    void Narrow(const QString& text) {
        Int32(qint32(text.size()));
        char* p = Take(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            p[i] = c < 0x80 ? char(c) : ToCodePage(QStringView(text).sliced(i, 1)).front();
        }
    }

    // The state string: "0"/"1" for state bits 0 to 9.
    void States(TzvTrackStates states) {
        Int32(10);
        char* p = Take(10);
        for (int k = 0; k < 10; ++k)
            p[k] = states.Contains(TzvTrackState(k)) ? '1' : '0';
    }

private:
    char* Take(qsizetype n) {
        if (end_ - p_ < n)
            throw EInOutError(QStringLiteral("The list encoder ran past its buffer; nothing was written."));
        return std::exchange(p_, p_ + n);
    }

    char* p_;
    char* end_;
};

// Counts the bytes BlockWriter would write.
class SizeCounter {
public:
    qsizetype Size() const { return size_; }
    void Int32(qint32) { size_ += 4; }
    void Int64(qint64) { size_ += 8; }
    void Byte(quint8) { size_ += 1; }
    void Double(double) { size_ += 8; }
    void Wide(const QString& text) { size_ += 4 + text.size() * 2; }
    void Narrow(const QString& text) { size_ += 4 + text.size(); }
    void States(TzvTrackStates) { size_ += 4 + 10; }

private:
    qsizetype size_ = 0;
};

template <class Field> using FieldType = typename std::decay_t<Field>::Type;

// One record in the newest layout, field by field as the field table stores them.
template <class Out> void EncodeRecord(Out& out, const TzvTrack& t, bool noStates) {
    ForEachTrackField([&](const auto& field) {
        using T = FieldType<decltype(field)>;
        const T& value = t.*field.member;
        if constexpr (std::is_same_v<T, QString>) {
            if (field.store == TzvFieldStore::Text)
                out.Wide(value);
            else if (field.store == TzvFieldStore::Narrow)
                out.Narrow(value);
        } else if (field.store == TzvFieldStore::None) {
            return;
        } else if constexpr (std::is_same_v<T, TzvTrackStates>) {
            if (noStates)
                out.Int32(0);
            else
                out.States(value);
        } else if constexpr (std::is_same_v<T, quint8>) {
            out.Byte(value);
        } else if constexpr (std::is_same_v<T, qint32>) {
            out.Int32(value);
        } else {
            static_assert(std::is_same_v<T, double>);
            out.Double(value);
        }
    });
}

// The whole list: version, count, records.
template <class Out> void EncodeList(Out& out, const std::vector<TzvTrack*>& items, bool noStates) {
    out.Int64(TzvTrackListFile::kVersion);
    out.Int32(qint32(items.size()));
    for (const TzvTrack* t : items)
        EncodeRecord(out, *t, noStates);
}

} // namespace

void TzvTrackListFile::Read(TzvTrackList& list, QByteArrayView data) {
    TzvListWriteGuard bracket(list);
    // Records are read as stored: setters run by UpdateFormat must not process them.
    struct LoadingScope {
        TzvTrackList& list;
        bool was;
        ~LoadingScope() { list.loading_ = was; }
    } loading{list, list.loading_.exchange(true)};
    list.Clear();
    if (data.isEmpty()) return;
    TzvStreamReader in(data);
    TextReader texts(in);
    // A file that is not a well-formed list fails like a truncated one, so that its owner keeps
    // a copy of it before anything overwrites it.
    auto malformed = [](qsizetype at, const QString& what) {
        return EStreamReadError(QStringLiteral("Stream read error at byte %1: %2").arg(at).arg(what));
    };
    const qint64 version = in.ReadInt64();
    if (version < 1) throw malformed(0, QStringLiteral("%1 is not a list file version").arg(version));
    const qint32 count = in.ReadInt32();
    if (count < 0) throw malformed(8, QStringLiteral("negative record count %1").arg(count));
    list.fileVersion_ = version;
    const bool wide = version >= kUnicodeVersion;

    // A garbage count must not reserve memory the data cannot fill: no record is smaller than
    // an empty one without states.
    static const qsizetype minRecordBytes = [] {
        SizeCounter size;
        EncodeRecord(size, TzvTrack(), true);
        return size.Size();
    }();
    const std::size_t expected = std::size_t(std::min<qsizetype>(count, data.size() / minRecordBytes + 1));
    list.items_.reserve(expected);
    list.nameIndex_.Reserve(expected);
    for (qint32 i = 0; i < count; ++i) {
        // The record joins the list first, so a record cut short by the end of the data stays
        // with the fields read; it joins the file-name index once its name is known.
        auto owned = std::make_unique<TzvTrack>(&list);
        TzvTrack* t = owned.get();
        list.items_.push_back(owned.release());
        t->posHint_.store(int(list.items_.size() - 1), std::memory_order_relaxed);
        bool indexed = false;
        try {
            std::size_t key = 0;
            ForEachTrackField([&](const auto& field) {
                using T = FieldType<decltype(field)>;
                if (field.store == TzvFieldStore::None || version < field.since) return;
                T& value = t->*field.member;
                if constexpr (std::is_same_v<T, QString>) {
                    const bool wideText = wide && field.store == TzvFieldStore::Text;
                    value = field.Has(kFieldRepeats) ? texts.Text(wideText) : texts.Unique(wideText);
                    if (field.Has(kFieldKey)) {
                        // The index slot is fetched into the cache while the other fields are read.
                        key = FoldedNameHash(value);
                        list.nameIndex_.Prefetch(key);
                    }
                } else if constexpr (std::is_same_v<T, TzvTrackStates>) {
                    value = ParseStates(texts.RawNarrow());
                } else if constexpr (std::is_same_v<T, quint8>) {
                    const quint8 rating = in.ReadByte();
                    value = rating < kRatingCount ? rating : 0;
                } else if constexpr (std::is_same_v<T, qint32>) {
                    value = in.ReadInt32();
                } else {
                    static_assert(std::is_same_v<T, double>);
                    value = in.ReadDouble();
                }
            });
            list.IndexInsert(t, key);
            indexed = true;
        } catch (...) {
            if (!indexed) list.IndexInsert(t);
            throw;
        }
        t->UpdateFormat();
    }
    if (const qsizetype rest = in.Size() - in.Position(); rest > 0)
        throw malformed(in.Position(),
                        QStringLiteral("%1 byte%2 after the last record").arg(rest).arg(rest > 1 ? "s" : ""));
}

void TzvTrackListFile::Write(const TzvTrackList& list, QByteArray& out) {
    TzvListReadGuard guard(list);
    const auto& items = list.items_;
    if (items.empty()) return;
    // The radio list stores no states: a station has no tag to track.
    const bool noStates = list.name_.compare(QLatin1String("Radio"), Qt::CaseInsensitive) == 0;
    SizeCounter size;
    EncodeList(size, items, noStates);
    const qsizetype start = out.size();
    out.resize(start + size.Size());
    BlockWriter w(out.data() + start, out.data() + out.size());
    EncodeList(w, items, noStates);
    if (!w.AtEnd()) {
        out.resize(start);
        throw EInOutError(
            QStringLiteral("The list encoder wrote less than it measured; nothing was written."));
    }
}

void TzvTrackListFile::WriteFileAtomically(const QString& path, QByteArrayView data) {
    QString reason;
    if (!SaveFileAtomically(path, data, &reason))
        throw EInOutError(QStringLiteral("Cannot save the library file %1: %2").arg(path, reason));
}
