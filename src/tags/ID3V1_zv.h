#pragma once
// TzvID3v1: the 128-byte ID3v1.1 block at the end of a file. Zevo never reads its values; it
// removes old blocks on tag saves and, when the user keeps them, writes them anew.
//
// Thread: one thread at a time per object.

#include <QByteArray>
#include <QString>

class TzvID3v1 {
public:
    static constexpr int kBlockSize = 128;
    static constexpr quint8 kNoGenre = 255;

    TzvID3v1() { Clear(); }

    /// Empties every text field; Genre becomes 255 (none).
    void Clear();

    // Each setter converts to the code page (Windows-1252), cuts trailing characters below 33
    // and cuts to the field's length (Title, Artist, Album, Comment 30 bytes, Year 4).
    void SetTitle(const QString& text);
    void SetArtist(const QString& text);
    void SetAlbum(const QString& text);
    void SetYear(const QString& text);
    void SetComment(const QString& text);
    /// Takes at most the first two characters, then as the other fields (2 bytes).
    void SetTrack(const QString& text);
    void SetGenre(quint8 genre) { genre_ = genre; }

    const QByteArray& Title() const { return title_; }
    const QByteArray& Artist() const { return artist_; }
    const QByteArray& Album() const { return album_; }
    const QByteArray& Year() const { return year_; }
    const QByteArray& Comment() const { return comment_; }
    const QByteArray& Track() const { return track_; }
    quint8 Genre() const { return genre_; }

    /// The 128-byte block of the fields.
    QByteArray Block() const;

    /// Cuts a "TAG" block off the end of the file. A read-only file is made writable for its
    /// owner first (with a log line). True on success, also when there was no block.
    /// Throws EInOutError when the file cannot be read or cut (also when it is shorter than
    /// 128 bytes).
    bool RemoveTag(const QString& fileName);
    /// RemoveTag, then appends Block(). Throws EInOutError as RemoveTag and when the append fails.
    bool SaveToFile(const QString& fileName);

private:
    QByteArray title_, artist_, album_, year_, comment_, track_;
    quint8 genre_ = kNoGenre;
};
