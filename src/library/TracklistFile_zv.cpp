#include "library/TracklistFile_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/Streams_zv.h"
#include "library/Tracklist_zv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The smallest record on disk (all texts empty, newest layout): the lower bound used to keep a
// garbage Count from reserving memory the data cannot fill.
constexpr qsizetype kMinRecordBytes = 6 * 4 + 4 + 3 * 4 + 4 + 4 + 1 + 4 + 2 * 4 + 8 + 8;

TzvTrackStates ParseStates(QStringView text) {
    quint16 word = 0;
    const qsizetype n = std::min<qsizetype>(text.size(), 16);
    for (qsizetype k = 0; k < n; ++k)
        if (text[k] == u'1') word = quint16(word | (1u << k));
    return TzvTrackStates::FromWord(word);
}

QString StateString(TzvTrackStates states) {
    QString text(10, u'0');
    for (int k = 0; k < 10; ++k)
        if (states.Contains(TzvTrackState(k))) text[k] = u'1';
    return text;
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
    const qint64 version = in.ReadInt64();
    list.fileVersion_ = version;
    const qint32 count = in.ReadInt32();
    if (count <= 0) return;
    const bool wide = version >= kUnicodeVersion;
    const bool states = version >= kStatesVersion;
    const bool vrms = version >= kVRMSVersion;
    auto text = [&] { return wide ? in.ReadWideString() : in.ReadNarrowString(); };

    list.items_.reserve(std::size_t(std::min<qsizetype>(count, data.size() / kMinRecordBytes + 1)));
    list.nameIndex_.reserve(list.items_.capacity());
    for (qint32 i = 0; i < count; ++i) {
        TzvTrack* t = list.AppendLocked(std::make_unique<TzvTrack>(&list));
        list.MarkChangedLocked(kChangeList);
        t->artist_ = text();
        t->album_ = text();
        t->albumArtist_ = text();
        t->genre_ = text();
        t->title_ = text();
        t->StoreFileName(text());
        t->duration_ = in.ReadInt32();
        t->year_ = in.ReadNarrowString();
        t->trackNo_ = in.ReadNarrowString();
        t->bitRate_ = in.ReadNarrowString();
        t->playCounter_ = in.ReadInt32();
        t->format_ = in.ReadNarrowString();
        const quint8 rating = in.ReadByte();
        t->rating_ = rating < kRatingCount ? rating : 0;
        if (states) t->state_ = ParseStates(in.ReadNarrowString());
        t->comment_ = text();
        t->pictureFile_ = text();
        t->fileDate_ = in.ReadDouble();
        if (vrms) t->vrms_ = in.ReadDouble();
        t->UpdateFormat();
    }
}

void TzvTrackListFile::Write(const TzvTrackList& list, QByteArray& out) {
    TzvListReadGuard guard(list);
    const auto& items = list.items_;
    if (items.empty()) return;
    out.reserve(out.size() + qsizetype(items.size()) * 256);
    TzvStreamWriter w(out);
    w.WriteInt64(kVersion);
    w.WriteInt32(qint32(items.size()));
    // The radio list stores no states: a station has no tag to track.
    const bool noStates = list.name_.compare(QLatin1String("Radio"), Qt::CaseInsensitive) == 0;
    for (const TzvTrack* t : items) {
        w.WriteWideString(t->artist_);
        w.WriteWideString(t->album_);
        w.WriteWideString(t->albumArtist_);
        w.WriteWideString(t->genre_);
        w.WriteWideString(t->title_);
        w.WriteWideString(t->fileName_);
        w.WriteInt32(t->duration_);
        w.WriteNarrowString(t->year_);
        w.WriteNarrowString(t->trackNo_);
        w.WriteNarrowString(t->bitRate_);
        w.WriteInt32(t->playCounter_);
        w.WriteNarrowString(t->format_);
        w.WriteByte(t->rating_);
        w.WriteNarrowString(noStates ? QString() : StateString(t->state_));
        w.WriteWideString(t->comment_);
        w.WriteWideString(t->pictureFile_);
        w.WriteDouble(t->fileDate_);
        w.WriteDouble(t->vrms_);
    }
}

void TzvTrackListFile::WriteFileAtomically(const QString& path, QByteArrayView data) {
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot save the library file %1: %2").arg(path, reason));
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    if (file.write(data.data(), data.size()) != data.size()) fail(file.errorString());
    if (!file.flush()) fail(file.errorString());
    // On disk before the rename, so a crash leaves either the old or the new file whole.
    if (::fsync(file.handle()) != 0) fail(QString::fromLocal8Bit(strerror(errno)));
    if (!file.commit()) throw EInOutError(QStringLiteral("Cannot save the library file %1: %2").arg(path, file.errorString()));
}
