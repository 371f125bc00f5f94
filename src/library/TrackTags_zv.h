#pragma once
// The record-level tag operations: ReadTags (file -> record), SaveTags (record -> file) and
// GetTrackPicture (the picture of a file's tag). Files with an ID3v2 tag are read by Zevo's own
// reader; other files (and files without an ID3v2 tag) through TagLib. Durations and bit rates
// come from the stream engine of the file's format.
//
// Each operation makes and frees its own TzvTags when none is given; the maintenance tasks pass
// one object for a whole run. Errors never escape: they are shown in an error box.
//
// Thread: any thread; a record is changed only through its setters, and groups of changes run
// inside the owner list's write bracket.

#include <QImage>
#include <optional>

class TzvTrack;
class TzvTrackList;
class TzvTags;

/// Reads the tags of the record's file into the record (see the .cpp for the steps). Does
/// nothing for a record with unsaved tag changes or without file tags. list: the owner whose
/// write lock guards the changes, or nullptr.
void ReadTags(TzvTrackList* list, TzvTrack& track, TzvTags* tags = nullptr);
/// Writes the record's tag fields (and a new picture from PictureFile) into its file, when the
/// record has unsaved changes and its format's tags are writable.
void SaveTags(TzvTrackList* list, TzvTrack& track, TzvTags* tags = nullptr);
/// The picture of the file's ID3v2 tag, scaled to fit 150 x 150; a null image when there is
/// none, for records with unsaved changes or without file tags, and on errors (shown in a box).
QImage GetTrackPicture(const TzvTrack& track);

/// Duration (whole seconds) and bit rate (kbit/s) of a file, from its format's stream engine.
struct TzvStreamFacts {
    qint32 duration = 0;
    int bitRate = 0;
};
/// Opens the file with its format's stream engine for information only; none when the format is
/// unknown or no engine is registered for it.
std::optional<TzvStreamFacts> ReadStreamFacts(const TzvTrack& track);

/// Lets TzvTrack::GetPicture find pictures in tags (installs GetTrackPicture). Call at start-up.
void RegisterTrackTagReaders();
