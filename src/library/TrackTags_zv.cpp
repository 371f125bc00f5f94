#include "library/TrackTags_zv.h"

#include "core/MessageBox_zv.h"
#include "core/Util_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/TrackFields_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/GenericTags_zv.h"
#include "tags/TagPicture_zv.h"
#include "tags/Tags_zv.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// The owner's write bracket around a group of changes, when there is an owner.
class TzvOptionalWriteGuard {
public:
    explicit TzvOptionalWriteGuard(TzvTrackList* list) : list_(list) {
        if (list_) list_->BeginWrite();
    }
    ~TzvOptionalWriteGuard() {
        if (list_) list_->EndWrite();
    }
    TzvOptionalWriteGuard(const TzvOptionalWriteGuard&) = delete;
    TzvOptionalWriteGuard& operator=(const TzvOptionalWriteGuard&) = delete;

private:
    TzvTrackList* list_;
};

// The given tag object, or one of our own for this call.
class TzvTagsLease {
public:
    explicit TzvTagsLease(TzvTags* given) {
        if (!given) own_ = std::make_unique<TzvTags>();
        tags_ = given ? given : own_.get();
    }
    TzvTags& operator*() const { return *tags_; }
    TzvTags* operator->() const { return tags_; }

private:
    std::unique_ptr<TzvTags> own_;
    TzvTags* tags_;
};

void ChangeStates(TzvTrack& track, std::initializer_list<TzvTrackState> remove,
                  std::initializer_list<TzvTrackState> add = {}) {
    TzvTrackStates states = track.State();
    for (TzvTrackState s : remove) states.Exclude(s);
    for (TzvTrackState s : add) states.Include(s);
    track.SetState(states);
}

void MarkFileNotFound(TzvTrackList* list, TzvTrack& track) {
    TzvOptionalWriteGuard guard(list);
    ChangeStates(track, {}, {tsFileNotFound});
}

// Sets every tag field of the record from the tag set, through the record's setters.
void TakeTagFields(TzvTrack& track, const TzvTags& tags) {
    ForEachTrackField([&](const auto& field) {
        if constexpr (std::decay_t<decltype(field)>::kTagged) (track.*field.set)((tags.*field.tag.get)());
    });
}

// What a read found, gathered before the record is changed in one group.
struct TzvReadOutcome {
    std::optional<TzvStreamFacts> facts;
    bool id3v2 = false;
    std::optional<TzvGenericTags> generic;
};

void ApplyReadOutcome(TzvTrack& track, const TzvReadOutcome& read, TzvTags& tags) {
    if (read.facts) {
        track.SetDuration(read.facts->duration);
        track.SetBitRate(QString::number(read.facts->bitRate));
    }
    if (read.id3v2) {
        TakeTagFields(track, tags);
        if (tags.HasPicture()) ChangeStates(track, {}, {tsTagHasImage});
    } else if (read.generic) {
        track.SetArtist(FormatGenericTags(*read.generic, QStringLiteral("%ARTI")));
        track.SetTitle(FormatGenericTags(*read.generic, QStringLiteral("%TITL")));
        track.SetAlbum(FormatGenericTags(*read.generic, QStringLiteral("%ALBM")));
        track.SetGenre(FormatGenericTags(*read.generic, QStringLiteral("%GNRE")));
        track.SetTrackNo(FormatGenericTags(*read.generic, QStringLiteral("%TRCK")));
        track.SetYear(FormatGenericTags(*read.generic, QStringLiteral("%YEAR")));
        track.SetComment(FormatGenericTags(*read.generic, QStringLiteral("%CMNT")));
    } else {
        ChangeStates(track, {}, {tsTagNotFound});
    }
    const bool incomplete = track.Artist().isEmpty() || track.Title().isEmpty();
    if (track.Title().isEmpty()) track.SetTitle(FileNameWithoutExt(track.FileName()));
    track.SetFileDate(GetFileDate(track.FileName()));
    // The setters above keep their own rules for the states; the read decides the end result:
    // a tag that was found but lacks artist or title is not valid, and nothing is unsaved.
    TzvTrackStates states = track.State();
    states.Exclude(tsTagNotSaved);
    if (incomplete && !states.Contains(tsTagNotFound))
        states.Include(tsTagNotValid);
    else
        states.Exclude(tsTagNotValid);
    track.SetState(states);
}

void ReadTagsUnguarded(TzvTrackList* list, TzvTrack& track, TzvTags& tags) {
    const TzvTrackStates states = track.State();
    if (states.Contains(tsTagNotSaved) || states.Contains(tsTagNotSupported)) return;
    const QString fileName = track.FileName();
    if (!QFile::exists(fileName)) {
        MarkFileNotFound(list, track);
        return;
    }
    {
        TzvOptionalWriteGuard guard(list);
        if (!track.State().Contains(tsTagNotFound)) {
            track.SetArtist(QString());
            track.SetTitle(QString());
            track.SetAlbum(QString());
            track.SetGenre(QString());
            track.SetTrackNo(QString());
            track.SetYear(QString());
            track.SetComment(QString());
        }
        // Emptying the fields is no edit: were it left marked unsaved and the read below failed,
        // a later tag save would write the empty fields over the file's tags.
        ChangeStates(track,
                     {tsFileNotFound, tsTagNotRead, tsTagNotFound, tsTagNotValid, tsTagHasImage, tsTagNotSaved});
    }

    // The file is read outside the list's lock; the record changes in one group afterwards.
    TzvReadOutcome read;
    read.facts = ReadStreamFacts(track);
    read.id3v2 = tags.ReadFromFile(fileName, false);
    // Files of formats the program plays are read by TagLib when Zevo's reader found no tag.
    if (!read.id3v2 && TzvStreamFormats::Instance().IsSupported(track.FileExt()))
        read.generic = ReadGenericTags(fileName);

    TzvOptionalWriteGuard guard(list);
    ApplyReadOutcome(track, read, tags);
}

// The picture SaveTags puts into the tag: the new one from PictureFile, none for the clear
// marker; otherwise the tag keeps the picture it has.
void TakePicture(const TzvTrack& track, TzvTags& tags) {
    const QString pictureFile = track.PictureFile();
    if (pictureFile == QStringView(kClearPictureMarker)) {
        tags.SetPicture(QImage());
    } else if (!pictureFile.isEmpty() && QFile::exists(pictureFile)) {
        const QImage picture(pictureFile);
        // A picture file that does not decode must not remove the picture the file has.
        if (!picture.isNull()) tags.SetPicture(ScaleToTagPicture(picture));
    }
}

void SaveTagsUnguarded(TzvTrackList* list, TzvTrack& track, TzvTags& tags) {
    const TzvTrackStates states = track.State();
    if (!states.Contains(tsTagNotSaved) || states.Contains(tsTagNotSupported) || states.Contains(tsTagReadOnly))
        return;
    const QString fileName = track.FileName();
    if (!QFile::exists(fileName)) {
        MarkFileNotFound(list, track);
        return;
    }
    tags.ReadFromFile(fileName, true);
    {
        std::optional<TzvListReadGuard> guard;
        if (list) guard.emplace(*list);
        ForEachTrackField([&](const auto& field) {
            if constexpr (std::decay_t<decltype(field)>::kTagged) (tags.*field.tag.set)(track.*field.member);
        });
        TakePicture(track, tags);
    }
    tags.SaveToFile();

    // The save may have changed values (word rules, track-number padding): the record takes
    // what the tag now holds.
    TzvOptionalWriteGuard guard(list);
    TakeTagFields(track, tags);
    track.SetPictureFile(QString());
    track.SetFileDate(GetFileDate(fileName));
    ChangeStates(track, {tsNewlyAdded, tsTagNotRead, tsTagNotFound, tsTagNotValid, tsTagNotSaved, tsTagHasImage});
    if (tags.HasPicture()) ChangeStates(track, {}, {tsTagHasImage});
}

} // namespace

std::optional<TzvStreamFacts> ReadStreamFacts(const TzvTrack& track) {
    std::unique_ptr<IzvStreamEngine> engine = TzvStreamFormats::Instance().CreateEngine(track.FileExt());
    if (!engine) return std::nullopt;
    engine->LoadForInfo(track.FileName());
    return TzvStreamFacts{qint32(engine->Length()), engine->BitRate()};
}

void ReadTags(TzvTrackList* list, TzvTrack& track, TzvTags* tags) {
    try {
        TzvTagsLease lease(tags);
        ReadTagsUnguarded(list, track, *lease);
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

void SaveTags(TzvTrackList* list, TzvTrack& track, TzvTags* tags) {
    try {
        TzvTagsLease lease(tags);
        SaveTagsUnguarded(list, track, *lease);
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

QImage GetTrackPicture(const TzvTrack& track) {
    const TzvTrackStates states = track.State();
    if (states.Contains(tsTagNotSaved) || states.Contains(tsTagNotSupported)) return {};
    const QString fileName = track.FileName();
    if (!QFile::exists(fileName)) return {};
    try {
        TzvID3v2 tag;
        if (!tag.ReadFromFile(fileName, false)) return {};
        return tag.GetTagPicture();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("GetTrackPicture raised exception: ") + ExceptionText(e));
        return {};
    }
}

void RegisterTrackTagReaders() { TzvTrack::SetPictureReader(&GetTrackPicture); }
