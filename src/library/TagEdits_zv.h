#pragma once
// The tag fields that the tag editor and the filename-to-tag wizard write into records, as one
// set of optional values: CommonTagValues says which fields several records share, and
// ApplyTagEdits sets the given fields (only those) on every record through the record setters,
// so word rules, trimming and the tag-change states apply and the background tag save later
// writes the files.
//
// Thread: main (records are changed inside the owner list's write bracket).

#include <QImage>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class TzvTrack;

enum TzvTagField : int {
    tfTitle,
    tfArtist,
    tfAlbum,
    tfAlbumArtist,
    tfYear,
    tfTrackNo,
    tfGenre,
    tfRating, ///< the rating ID as decimal text
    tfComment,
    kTagFieldCount
};

/// The value of one field of a record as text (the rating as its number).
QString TagFieldValue(const TzvTrack& track, TzvTagField field);

using TzvTagValues = std::array<std::optional<QString>, kTagFieldCount>;

/// For each field, the value all records share (texts compared exactly), or none where they
/// differ or there are no records.
TzvTagValues CommonTagValues(const std::vector<TzvTrack*>& records);

/// What to write: the fields that hold a value, and the picture when set (a null image removes
/// the picture at the next tag save).
struct TzvTagEdits {
    TzvTagValues Values;
    std::optional<QImage> Picture;
};

/// Sets the fields of edits on every record in order, inside one write bracket of the first
/// record's owner. A rating that is not a number counts as 0.
void ApplyTagEdits(const std::vector<TzvTrack*>& records, const TzvTagEdits& edits);
