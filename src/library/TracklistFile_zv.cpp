#include "library/TracklistFile_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/Streams_zv.h"
#include "core/Util_zv.h"
#include "library/Tracklist_zv.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The smallest record on disk (all texts empty, newest layout): the lower bound used to keep a
// garbage Count from reserving memory the data cannot fill.
constexpr qsizetype kMinRecordBytes = 6 * 4 + 4 + 3 * 4 + 4 + 4 + 1 + 4 + 2 * 4 + 8 + 8;
// Short texts that repeat all over a library (genres, years, track numbers, bit rates, format
// names) are decoded once and shared between records: fewer allocations, less memory. A small
// direct-mapped cache keeps the look-up cheap; a file of all-different values costs little.
constexpr qsizetype kSharedTextBytes = 128;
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

    QString Narrow() { return Read(false, true); }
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

// Writes into a buffer sized exactly beforehand.
class BlockWriter {
public:
    explicit BlockWriter(char* p) : p_(p) {}
    char* Position() const { return p_; }

    void Int32(qint32 v) {
        qToLittleEndian(v, p_);
        p_ += 4;
    }
    void Int64(qint64 v) {
        qToLittleEndian(v, p_);
        p_ += 8;
    }
    void Byte(quint8 v) { *p_++ = char(v); }
    void Double(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, p_);
        p_ += 8;
    }
    void Wide(const QString& text) {
        Int32(qint32(text.size() * 2));
        qToLittleEndian<quint16>(text.utf16(), text.size(), p_);
        p_ += text.size() * 2;
    }
    // One byte per UTF-16 unit: Windows-1252, "?" for what it cannot hold.
    void Narrow(const QString& text) {
        Int32(qint32(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            *p_++ = c < 0x80 ? char(c) : ToCodePage(QStringView(text).sliced(i, 1)).front();
        }
    }

    // The state string: "0"/"1" for state bits 0 to 9.
    void States(TzvTrackStates states) {
        Int32(10);
        for (int k = 0; k < 10; ++k) *p_++ = states.Contains(TzvTrackState(k)) ? '1' : '0';
    }

    static qsizetype WideSize(const QString& text) { return 4 + text.size() * 2; }
    static qsizetype NarrowSize(const QString& text) { return 4 + text.size(); }

private:
    char* p_;
};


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
    const qint64 version = in.ReadInt64();
    list.fileVersion_ = version;
    const qint32 count = in.ReadInt32();
    if (count <= 0) return;
    const bool wide = version >= kUnicodeVersion;
    const bool states = version >= kStatesVersion;
    const bool vrms = version >= kVRMSVersion;

    const std::size_t expected = std::size_t(std::min<qsizetype>(count, data.size() / kMinRecordBytes + 1));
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
            t->artist_ = texts.Text(wide);
            t->album_ = texts.Text(wide);
            t->albumArtist_ = texts.Text(wide);
            t->genre_ = texts.Text(wide);
            t->title_ = texts.Unique(wide);
            t->fileName_ = texts.Unique(wide);
            // The index slot is fetched into the cache while the other fields are read.
            const std::size_t key = FoldedNameHash(t->fileName_);
            list.nameIndex_.Prefetch(key);
            t->duration_ = in.ReadInt32();
            t->year_ = texts.Narrow();
            t->trackNo_ = texts.Narrow();
            t->bitRate_ = texts.Narrow();
            t->playCounter_ = in.ReadInt32();
            t->format_ = texts.Narrow();
            const quint8 rating = in.ReadByte();
            t->rating_ = rating < kRatingCount ? rating : 0;
            if (states) t->state_ = ParseStates(texts.RawNarrow());
            t->comment_ = texts.Text(wide);
            t->pictureFile_ = texts.Unique(wide);
            t->fileDate_ = in.ReadDouble();
            if (vrms) t->vrms_ = in.ReadDouble();
            list.IndexInsert(t, key);
            indexed = true;
        } catch (...) {
            if (!indexed) list.IndexInsert(t);
            throw;
        }
        t->UpdateFormat();
    }
}

void TzvTrackListFile::Write(const TzvTrackList& list, QByteArray& out) {
    TzvListReadGuard guard(list);
    const auto& items = list.items_;
    if (items.empty()) return;
    // The radio list stores no states: a station has no tag to track.
    const bool noStates = list.name_.compare(QLatin1String("Radio"), Qt::CaseInsensitive) == 0;
    const qsizetype stateBytes = 4 + (noStates ? 0 : 10);
    qsizetype size = 8 + 4;
    for (const TzvTrack* t : items) {
        size += BlockWriter::WideSize(t->artist_) + BlockWriter::WideSize(t->album_) +
                BlockWriter::WideSize(t->albumArtist_) + BlockWriter::WideSize(t->genre_) +
                BlockWriter::WideSize(t->title_) + BlockWriter::WideSize(t->fileName_) + 4 +
                BlockWriter::NarrowSize(t->year_) + BlockWriter::NarrowSize(t->trackNo_) +
                BlockWriter::NarrowSize(t->bitRate_) + 4 + BlockWriter::NarrowSize(t->format_) + 1 +
                stateBytes + BlockWriter::WideSize(t->comment_) + BlockWriter::WideSize(t->pictureFile_) + 8 +
                8;
    }
    const qsizetype start = out.size();
    out.resize(start + size);
    BlockWriter w(out.data() + start);
    w.Int64(kVersion);
    w.Int32(qint32(items.size()));
    for (const TzvTrack* t : items) {
        w.Wide(t->artist_);
        w.Wide(t->album_);
        w.Wide(t->albumArtist_);
        w.Wide(t->genre_);
        w.Wide(t->title_);
        w.Wide(t->fileName_);
        w.Int32(t->duration_);
        w.Narrow(t->year_);
        w.Narrow(t->trackNo_);
        w.Narrow(t->bitRate_);
        w.Int32(t->playCounter_);
        w.Narrow(t->format_);
        w.Byte(t->rating_);
        if (noStates)
            w.Int32(0);
        else
            w.States(t->state_);
        w.Wide(t->comment_);
        w.Wide(t->pictureFile_);
        w.Double(t->fileDate_);
        w.Double(t->vrms_);
    }
    Q_ASSERT(w.Position() == out.data() + out.size());
}

void TzvTrackListFile::WriteFileAtomically(const QString& path, QByteArrayView data) {
    QString reason;
    if (!SaveFileAtomically(path, data, &reason))
        throw EInOutError(QStringLiteral("Cannot save the library file %1: %2").arg(path, reason));
}
