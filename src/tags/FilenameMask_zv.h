#pragma once
// The masks of the filename-to-tag wizard: a mask such as '%5 - %1 - %2' names which tag field
// each piece of a file name holds ("%n" placeholders) and which texts separate the pieces.
// ParseMask reads a mask once; SplitFileName cuts one file name into the values of its
// placeholders. Both work from the right end of the text to the left.
//
// Thread: any (plain functions on values).

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

/// The placeholder numbers: %0 skips a piece, %1..%7 name a tag field.
enum TzvMaskField : int {
    mfSkip = 0,
    mfArtist,
    mfTitle,
    mfAlbum,
    mfGenre,
    mfTrackNo,
    mfYear,
    mfAlbumArtist,
    kMaskFieldCount
};

/// A parsed mask, both lists in right-to-left order.
struct TzvFilenameMask {
    std::vector<int> Placeholders;
    QStringList Separators;
    /// True when the mask ends with text after its last placeholder (Separators.first() then
    /// is that text: a fixed suffix of the name, not the start of a value).
    bool TrailingText = false;

    bool HasPlaceholders() const { return !Placeholders.empty(); }
};

/// Reads a mask: a digit after "%" is a placeholder (only one digit counts), a lone "%" is
/// skipped, every other character belongs to the separator between two placeholders.
TzvFilenameMask ParseMask(const QString& mask);

struct TzvSplitOptions {
    bool IncludePath = false;         ///< cut the full name, folders included
    bool UnderscoresToSpaces = false; ///< every "_" counts as a blank
};

/// The value of each placeholder field cut from fileName (a full path); a field without a value
/// is none. Separators are found without regard to case; the leftmost value loses any folder.
std::array<std::optional<QString>, kMaskFieldCount>
SplitFileName(const TzvFilenameMask& mask, const QString& fileName, TzvSplitOptions options);

/// The name the wizard shows and cuts: the file name (with its folder when includePath), with
/// underscores as blanks when asked.
QString MaskSubject(const QString& fileName, TzvSplitOptions options);
