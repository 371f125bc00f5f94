#pragma once
// Tags of every format through TagLib: Zevo's reader for files without an ID3v2 tag of their
// own (FLAC, Ogg, MP4, APE, WMA, ID3v1-only MP3...). It answers the "%" codes of a format text,
// one tag field per code.
//
// Thread: any (each call opens its own file).

#include <QString>
#include <optional>

/// The seven fields Zevo takes from a file's tags, as texts.
struct TzvGenericTags {
    QString trackNo, artist, title, album, year, genre, comment;
};

/// Reads the tags of fileName with TagLib. None when TagLib cannot open the file or finds no
/// tag value in it.
std::optional<TzvGenericTags> ReadGenericTags(const QString& fileName);

/// Replaces the codes in format by the fields of tags: "%TRCK" track number, "%ARTI" artist,
/// "%TITL" title, "%ALBM" album, "%YEAR" year, "%GNRE" genre, "%CMNT" comment; "%%" gives "%".
/// Other text is kept as it is.
QString FormatGenericTags(const TzvGenericTags& tags, const QString& format);
