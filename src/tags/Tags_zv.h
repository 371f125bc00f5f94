#pragma once
// TzvTags: one tag set in memory: the fields Zevo cares about, read from or written to one file
// through the ID3v2 tag (and the ID3v1 block) it owns. Reading takes the values from the ID3v2
// frames; saving writes Zevo's frames as an ID3v2.3 tag and removes or rewrites the ID3v1 block,
// following the tag settings (section "Tags").
//
// Thread: one thread at a time per object; the maintenance tasks reuse one object for a run
// (every read starts with Clear).

#include "tags/ID3V1_zv.h"
#include "tags/ID3V2_zv.h"

#include <QImage>
#include <QString>

/// The tag settings a read or save uses: a snapshot of TzvTagSettings (its defaults when the
/// settings object does not exist on this thread yet).
struct TzvTagOptions {
    bool useWordRules = true;
    bool useCRC32 = false;
    bool cleanup = true;
    bool autoFix = true;
    bool optimize = true;
    bool keepV1 = false;
    bool syncV1 = true;

    static TzvTagOptions Current();
};

class TzvTags {
public:
    /// E-mail of Zevo's popularimeter and owner of its loudness frame.
    static constexpr const char* kPopularimeterEmail = "Zevo-User";
    static constexpr const char* kVrmsOwner = "Zevo-VRMS";

    TzvTags() { Clear(); }

    /// Empties every field (numbers 0, no picture) and clears both tag objects.
    void Clear();

    /// Reads the ID3v2 tag of fileName and takes the fields from its frames. False (and no
    /// field set) when the file has no ID3v2.3/2.4 tag. forWriting enables the tag-size check
    /// and repair (with AutoFix). Throws the ID3v2 errors (EID3V2Error).
    bool ReadFromFile(const QString& fileName, bool forWriting);
    /// Writes the fields into the file last read (nothing when it does not exist): removes the
    /// ID3v1 block unless KeepV1, rewrites it with KeepV1 and SyncV1, drops foreign frames with
    /// Cleanup, pads a one-digit track number, applies the word rules with UseWordRules, and
    /// writes the ID3v2.3 tag. Failures to write are logged ("Saving V1 Tags failed", "Saving
    /// V2 Tags failed"); errors of the tag objects (EID3V2Error, EInOutError) propagate.
    void SaveToFile();

    /// Holds its own copy of picture; a null image means no picture. A picture set here is
    /// saved as a JPEG of at most 150 x 150 pixels; while none is set, the picture frame read
    /// from the file is saved back unchanged.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return hasPicture_; }

    // Frame pass-throughs to the ID3v2 tag.
    QString ReadTextFrame(QByteArrayView id) { return id3v2_.ReadTextFrame(id); }
    void WriteTextFrame(QByteArrayView id, const QString& text) { id3v2_.WriteTextFrame(id, text); }
    QString ReadComment(const QString& language, const QString& description) {
        return id3v2_.ReadComment(language, description);
    }
    void WriteComment(const QString& language, const QString& description, const QString& text) {
        id3v2_.WriteComment(language, description, text);
    }
    QString ReadPrivate(const QString& owner) { return id3v2_.ReadPrivate(owner); }
    void WritePrivate(const QString& owner, const QString& text) { id3v2_.WritePrivate(owner, text); }
    TzvPopularimeter ReadPopularimeter(const QString& email) { return id3v2_.ReadPopularimeter(email); }
    void WritePopularimeter(const QString& email, quint8 rating, quint32 counter) {
        id3v2_.WritePopularimeter(email, rating, counter);
    }
    QImage GetTagPicture() { return id3v2_.GetTagPicture(); }
    void SetTagPicture(const QImage& picture) { id3v2_.SetTagPicture(picture); }

    TzvID3v1& ID3v1() { return id3v1_; }
    TzvID3v2& ID3v2() { return id3v2_; }

    /// Uses these settings instead of the current tag settings (tests, tools).
    void SetOptions(const TzvTagOptions& options) {
        options_ = options;
        fixedOptions_ = true;
    }

    // The fields.
    const QString& FileName() const { return fileName_; }
    quint8 Rating() const { return rating_; }
    void SetRating(quint8 value) { rating_ = value; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& value) { title_ = value; }
    const QString& Artist() const { return artist_; }
    void SetArtist(const QString& value) { artist_ = value; }
    const QString& Album() const { return album_; }
    void SetAlbum(const QString& value) { album_ = value; }
    const QString& AlbumArtist() const { return albumArtist_; }
    void SetAlbumArtist(const QString& value) { albumArtist_ = value; }
    const QString& TrackNo() const { return trackNo_; }
    void SetTrackNo(const QString& value) { trackNo_ = value; }
    const QString& Year() const { return year_; }
    void SetYear(const QString& value) { year_ = value; }
    const QString& Genre() const { return genre_; }
    void SetGenre(const QString& value) { genre_ = value; }
    const QString& Comment() const { return comment_; }
    void SetComment(const QString& value) { comment_ = value; }
    double VRMS() const { return vrms_; }
    void SetVRMS(double value) { vrms_ = value; }
    quint32 PlayCounter() const { return playCounter_; }
    void SetPlayCounter(quint32 value) { playCounter_ = value; }

private:
    TzvTagOptions Options() const { return fixedOptions_ ? options_ : TzvTagOptions::Current(); }
    void WriteID3v1(const TzvTagOptions& options);

    TzvID3v1 id3v1_;
    TzvID3v2 id3v2_;
    QString fileName_;
    quint8 rating_ = 0;
    QString title_, artist_, album_, albumArtist_, trackNo_, year_, genre_, comment_;
    double vrms_ = 0;
    quint32 playCounter_ = 0;
    QImage picture_;
    bool hasPicture_ = false;
    QByteArray pictureFrame_;    // data of the "APIC" frame read, kept while the picture is unchanged
    bool pictureChanged_ = false; // SetPicture was called since the read
    TzvTagOptions options_;
    bool fixedOptions_ = false;
};
