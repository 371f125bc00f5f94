/*
 * Reads a record's tag fields as text, finds the values a group of records shares, and writes a
 * set of optional field values back through the record setters. ApplyTagEdits brackets all writes
 * in a single write guard of the first record's owner list.
 */
#include "library/TagEdits_zv.h"

#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <memory>

QString TagFieldValue(const TzvTrack& track, TzvTagField field) {
    switch (field) {
    case tfTitle:
        return track.Title();
    case tfArtist:
        return track.Artist();
    case tfAlbum:
        return track.Album();
    case tfAlbumArtist:
        return track.AlbumArtist();
    case tfYear:
        return track.Year();
    case tfTrackNo:
        return track.TrackNo();
    case tfGenre:
        return track.Genre();
    case tfRating:
        // The rating is the only field that is not stored as text, so it becomes its decimal
        // number.
        return QString::number(track.Rating());
    case tfComment:
        return track.Comment();
    case kTagFieldCount:
        break;
    }
    return {};
}

TzvTagValues CommonTagValues(const std::vector<TzvTrack*>& records) {
    TzvTagValues common;
    if (records.empty()) return common;
    for (int f = 0; f < kTagFieldCount; ++f) {
        const auto field = TzvTagField(f);
        // Each field is compared with the first record's value, and the loop stops at the first
        // difference. Titles "A", "A", "B" leave the title empty, while a single record yields all
        // of its values.
        const QString first = TagFieldValue(*records.front(), field);
        bool same = true;
        for (std::size_t i = 1; i < records.size() && same; ++i)
            same = TagFieldValue(*records[i], field) == first;
        if (same) common[std::size_t(f)] = first;
    }
    return common;
}

void ApplyTagEdits(const std::vector<TzvTrack*>& records, const TzvTagEdits& edits) {
    if (records.empty()) return;
    std::unique_ptr<TzvListWriteGuard> bracket;
    // Only the first record's owner is guarded; without an owner the records are changed without
    // any bracket. The guard lasts until the function returns.
    if (TzvTrackList* owner = records.front()->Owner()) bracket = std::make_unique<TzvListWriteGuard>(*owner);
    using Setter = void (TzvTrack::*)(const QString&);
    // The setters are indexed by field; the rating slot is nullptr because the branch below sets
    // the rating instead.
    static const std::array<Setter, kTagFieldCount> setters = {
        &TzvTrack::SetTitle,  &TzvTrack::SetArtist,  &TzvTrack::SetAlbum, &TzvTrack::SetAlbumArtist,
        &TzvTrack::SetYear,   &TzvTrack::SetTrackNo, &TzvTrack::SetGenre, nullptr,
        &TzvTrack::SetComment};
    for (TzvTrack* track : records) {
        for (int f = 0; f < kTagFieldCount; ++f) {
            const auto& value = edits.Values[std::size_t(f)];
            if (!value) continue;
            if (f == tfRating)
                track->SetRating(value->toInt()); // 0 when not a number
            else
                (track->*setters[std::size_t(f)])(*value);
        }
        // A set picture is applied even when it is a null image, which removes the picture.
        if (edits.Picture) track->SetPicture(*edits.Picture);
    }
}
