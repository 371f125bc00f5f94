#pragma once
// The library file format ".zvd": the encoder and decoder of a track list, and the atomic
// replacement of a file.
//
// Layout (little-endian; no signature or checksum; an empty list is a 0-byte file):
//   Version  int64 (30000 when written)     Count  int32
//   Count records: Artist, Album, AlbumArtist, Genre, Title, FileName (U-strings; A-strings
//   before 30000), Duration int32, Year, TrackNo, BitRate (A), PlayCounter int32, Format (A),
//   Rating uint8 (above 7 reads as 0), States (A, from 24000: "0"/"1" per state bit, empty for
//   the "Radio" list), Comment, PictureFile (U; A before 30000), FileDate double,
//   VRMS double (from 25000).
// U-string: int32 byte count + UTF-16LE; A-string: int32 byte count + Windows-1252 bytes.
//
// Thread: the caller's; Read and Write take the list's own lock.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TzvTrackList;

class TzvTrackListFile {
public:
    static constexpr qint64 kVersion = 30000;        ///< the version written
    static constexpr qint64 kStatesVersion = 24000;  ///< from here on: the state string
    static constexpr qint64 kVRMSVersion = 25000;    ///< from here on: VRMS
    static constexpr qint64 kUnicodeVersion = 30000; ///< from here on: U-strings

    /// Replaces list's records by those decoded from data, inside one write bracket with the
    /// list marked as loading by the caller when it wants raw texts. Throws EStreamReadError
    /// when data ends early or is not a well-formed list (a version below 1, a negative count,
    /// bytes after the last record): the records read so far stay, the last one with the fields
    /// read.
    static void Read(TzvTrackList& list, QByteArrayView data);
    /// Appends the encoded list to out (nothing for an empty list). The encoding walks the field
    /// table twice, to measure and to write, and the write is bounds-checked: should the two
    /// ever disagree, it throws EInOutError and out stays as it was.
    static void Write(const TzvTrackList& list, QByteArray& out);
    /// Replaces the file at path by data: the folder is created when missing, data goes to a
    /// temporary file in the same folder which is flushed to disk and then renamed over path.
    /// On any failure the old file stays as it was. Throws EInOutError with the reason.
    static void WriteFileAtomically(const QString& path, QByteArrayView data);
};
