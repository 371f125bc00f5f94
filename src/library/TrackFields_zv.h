#pragma once
// The fields of a track record in one table: each field's name, member and setter, how the
// library file (.zvd) stores it and from which file version on, the value of a cleared record,
// whether Assign copies it, and the field of a file's tag it mirrors. Record assign and clear,
// the list file's reader and writer, the records' JSON form, the tag read and save (and so the
// playing track's copies) all walk this table: a new field is one line here.
//
// Thread: constant data; any.

#include "library/Track_zv.h"
#include "library/TracklistFile_zv.h"
#include "tags/Tags_zv.h"

#include <type_traits>

/// How the library file stores a field.
enum class TzvFieldStore : quint8 {
    None,   ///< not stored
    Text,   ///< U-string from the Unicode version on, A-string before
    Narrow, ///< A-string (Windows-1252)
    Int32,
    Rating, ///< one byte; above 7 reads as 0
    States, ///< "0"/"1" per state bit as an A-string; empty for the "Radio" list
    Double,
};

/// Field flags.
enum TzvFieldFlag : quint8 {
    kFieldAssigned = 1, ///< Assign copies it
    kFieldRepeats = 2,  ///< short texts repeated all over a library: the list reader shares them
    kFieldKey = 4,      ///< the record's key (FileName): the owner's name index follows it
};

/// No tag field.
struct TzvNoTagField {};

/// The getter and setter of a field of TzvTags.
template <class Get, class Set> struct TzvTagField {
    Get (TzvTags::*get)() const;
    void (TzvTags::*set)(Set);
};

/// One field: T is the member's type, P the setter's parameter, Tag a TzvTagField or
/// TzvNoTagField.
template <class T, class P, class Tag> struct TzvTrackField {
    using Type = T;
    const char* name;
    T TzvTrack::*member;
    void (TzvTrack::*set)(P); ///< nullptr: derived from other fields, never set on its own
    TzvFieldStore store;
    qint64 since; ///< first file version that holds it
    T cleared;    ///< the value of a cleared record
    quint8 flags;
    Tag tag;

    bool Has(TzvFieldFlag flag) const { return (flags & flag) != 0; }
    static constexpr bool kTagged = !std::is_same_v<Tag, TzvNoTagField>;
};

namespace trackfields {

template <class T, class P, class Tag = TzvNoTagField>
TzvTrackField<T, P, Tag> Field(const char* name, T TzvTrack::*member, void (TzvTrack::*set)(P),
                                         TzvFieldStore store, qint64 since, std::type_identity_t<T> cleared,
                                         quint8 flags, Tag tag = {}) {
    return {name, member, set, store, since, cleared, flags, tag};
}

template <class Get, class Set>
constexpr TzvTagField<Get, Set> InTag(Get (TzvTags::*get)() const, void (TzvTags::*set)(Set)) {
    return {get, set};
}

} // namespace trackfields

/// Calls visit(field) for every field, in the order of the library file (fields it does not
/// store come last).
template <class Visit> void ForEachTrackField(Visit&& visit) {
    using namespace trackfields;
    using S = TzvFieldStore;
    using T = TzvTrack;
    using G = TzvTags;
    constexpr quint8 A = kFieldAssigned, R = kFieldRepeats;
    visit(Field("Artist", &T::artist_, &T::SetArtist, S::Text, 0, {}, A, InTag(&G::Artist, &G::SetArtist)));
    visit(Field("Album", &T::album_, &T::SetAlbum, S::Text, 0, {}, A, InTag(&G::Album, &G::SetAlbum)));
    visit(Field("AlbumArtist", &T::albumArtist_, &T::SetAlbumArtist, S::Text, 0, {}, A,
                InTag(&G::AlbumArtist, &G::SetAlbumArtist)));
    visit(Field("Genre", &T::genre_, &T::SetGenre, S::Text, 0, {}, A | R, InTag(&G::Genre, &G::SetGenre)));
    visit(Field("Title", &T::title_, &T::SetTitle, S::Text, 0, {}, A, InTag(&G::Title, &G::SetTitle)));
    visit(Field("FileName", &T::fileName_, &T::SetFileName, S::Text, 0, {}, A | kFieldKey));
    visit(Field("Duration", &T::duration_, &T::SetDuration, S::Int32, 0, 0, A));
    visit(Field("Year", &T::year_, &T::SetYear, S::Narrow, 0, {}, A | R, InTag(&G::Year, &G::SetYear)));
    visit(Field("TrackNo", &T::trackNo_, &T::SetTrackNo, S::Narrow, 0, {}, A | R,
                InTag(&G::TrackNo, &G::SetTrackNo)));
    visit(Field("BitRate", &T::bitRate_, &T::SetBitRate, S::Narrow, 0, {}, A | R));
    visit(Field("PlayCounter", &T::playCounter_, &T::SetPlayCounter, S::Int32, 0, 0, A,
                InTag(&G::PlayCounter, &G::SetPlayCounter)));
    visit(Field("Format", &T::format_, &T::SetFormat, S::Narrow, 0, {}, A | R));
    visit(Field("Rating", &T::rating_, &T::SetRating, S::Rating, 0, 0, A, InTag(&G::Rating, &G::SetRating)));
    visit(Field("State", &T::state_, &T::SetState, S::States, TzvTrackListFile::kStatesVersion, {}, A));
    visit(
        Field("Comment", &T::comment_, &T::SetComment, S::Text, 0, {}, A, InTag(&G::Comment, &G::SetComment)));
    // Assign gives the copy a picture file of its own.
    visit(Field("PictureFile", &T::pictureFile_, &T::SetPictureFile, S::Text, 0, {}, 0));
    visit(Field("FileDate", &T::fileDate_, &T::SetFileDate, S::Double, 0, 0, A));
    visit(Field("VRMS", &T::vrms_, &T::SetVRMS, S::Double, TzvTrackListFile::kVRMSVersion, 0, A,
                InTag(&G::VRMS, &G::SetVRMS)));
    visit(Field("CDDrive", &T::cdDrive_, &T::SetCDDrive, S::None, 0, -1, A));
    visit(Field<QString, const QString&>("FileExt", &T::fileExt_, nullptr, S::None, 0, {}, A));
    visit(Field("Progress", &T::progress_, &T::SetProgress, S::None, 0, 0, 0));
}
