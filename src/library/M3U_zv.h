#pragma once
// Play-list and history text files: reading and writing M3U play lists, and the play-history
// line. Files are written in Windows-1252 (the earlier platform's code page) with CR LF line ends;
// lines read are UTF-8 when valid, else Windows-1252.
//
// Thread: any.

#include <QString>
#include <QStringList>
#include <vector>

class TzvTrack;

/// Appends to list each line of the M3U file that does not start with "#EXT" (without regard to
/// case) and names an existing file. A relative name is taken relative to the play list's folder;
/// every name is appended as a clean absolute path ("a/../b.mp3" becomes ".../b.mp3"). A file
/// that is not a readable regular file (a FIFO, a folder) adds nothing and never blocks.
void ReadM3U(const QString& fileName, QStringList& list);

/// Writes records as an M3U play list to path (replacing it): "#EXTM3U", then per record
/// "#EXTINF:" Duration "," Artist " - " Title and the FileName. Nothing is written for an empty
/// selection. Throws EInOutError when the file cannot be written.
void ExportM3U(const QString& path, const std::vector<TzvTrack*>& records);

/// TrackNo, Artist and Title, the non-empty ones joined with " - ", wrapped in one blank on each
/// side; empty when all three are empty.
QString PlayingTrackText(const TzvTrack& track);

/// Appends one line to the history file at path: the current date (short format) and time (long
/// format, without time zone), two blanks, PlayingTrackText. Throws EInOutError on failure.
void AppendPlayHistoryLine(const QString& path, const TzvTrack& track);
