#pragma once
// Finishing an encoded file: the track's tags go into it, and it moves to a folder and name
// made from them below the output folder, replacing a file of that name.
//
// Thread: main (tags and lists are touched).

#include <QString>

class TzvTrack;

/// Where the file of track goes: outputPath + the album as one folder ("Unknown Album" when
/// empty) + "[<track number> - ]<artist> - <title>.mp3", with "Unknown Artist" and "Unknown
/// Title" for empty fields and no number for an empty number or "0". Album, artist and title
/// are cleaned as single names, so a "/" or ".." in them never leaves the album's folder.
QString EncodedFilePath(const TzvTrack& track, const QString& outputPath);

/// Writes the tags of track into tempFile, moves it to EncodedFilePath (replacing an existing
/// file only once the new one is in place), and returns the new path. Throws EZevoError naming
/// the folder or the files and the system's reason when the folder cannot be made or the file
/// cannot be moved; tempFile is then left to the caller (or gone, and nothing left behind).
QString FinishEncodedFile(const TzvTrack& track, const QString& tempFile, const QString& outputPath);
