#pragma once
// TzvTrack: the one record type of the music library: an entry of every track list, the
// player's current track and the scratch record of tag work. It holds the tag values of one
// music file (or CD track, or radio station whose FileName is a URL), the facts derived from the
// file, the states that drive the maintenance tasks, and a pointer to the list that owns it.
//
// Every setter compares, stores and reports the change to the owning list, which coalesces
// changes into one notification. The setters of artist, title, album and album artist apply the
// word rules (when the tag setting UseWordRules is on) and trim; genre, track number, year and
// comment are trimmed; nothing is processed while the owning list reads its file.
//
// Thread: a record has no lock of its own. The owner's lock serialises writers: each setter
// runs inside a write bracket of the owner; code that changes several fields in a row takes the
// owner's write lock around the group.

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <initializer_list>

class TzvTrackList;
struct TzvStreamFormat;

/// The states of a record; bit n of the state word is state n.
enum TzvTrackState : quint8 {
    tsNone = 0,        ///< never set by the program; kept when present
    tsNewlyAdded,      ///< "Newly added"
    tsFileNotFound,    ///< "File not Found"
    tsTagNotRead,      ///< "Tag not Read"
    tsTagNotFound,     ///< "Tag not Found"
    tsTagNotValid,     ///< "Tag not Valid": artist or title empty after a tag change
    tsTagNotSupported, ///< "Tag not Supported": CD tracks, radio stations
    tsTagNotSaved,     ///< "Tag not Saved"
    tsTagReadOnly,     ///< "Tag is ReadOnly": the format's tags are not written
    tsTagHasImage,     ///< "Tag has Image"
};

/// A set of TzvTrackState in a 16-bit word (bit n = state n).
class TzvTrackStates {
public:
    constexpr TzvTrackStates() = default;
    constexpr TzvTrackStates(std::initializer_list<TzvTrackState> states) {
        for (TzvTrackState s : states)
            word_ |= Bit(s);
    }
    static constexpr TzvTrackStates FromWord(quint16 word) {
        TzvTrackStates states;
        states.word_ = word;
        return states;
    }
    constexpr quint16 Word() const { return word_; }
    constexpr bool Contains(TzvTrackState s) const { return (word_ & Bit(s)) != 0; }
    constexpr bool IsEmpty() const { return word_ == 0; }
    constexpr void Include(TzvTrackState s) { word_ = quint16(word_ | Bit(s)); }
    constexpr void Exclude(TzvTrackState s) { word_ = quint16(word_ & ~Bit(s)); }
    constexpr TzvTrackStates operator+(TzvTrackState s) const {
        TzvTrackStates r = *this;
        r.Include(s);
        return r;
    }
    constexpr TzvTrackStates operator-(TzvTrackState s) const {
        TzvTrackStates r = *this;
        r.Exclude(s);
        return r;
    }
    constexpr bool operator==(const TzvTrackStates&) const = default;

private:
    static constexpr quint16 Bit(TzvTrackState s) { return quint16(1u << s); }
    quint16 word_ = 0;
};

/// The state set of a new record: {tsNewlyAdded, tsTagNotRead} (word 10).
inline constexpr TzvTrackStates kNewTrackStates{tsNewlyAdded, tsTagNotRead};

/// The text of one state ("Newly added", ...); empty for tsNone.
QString TrackStateText(TzvTrackState state);

/// Ratings; any stored value above 7 counts as rtNone.
enum TzvRatingType : quint8 {
    rtNone = 0,
    rtOutstanding,
    rtVeryGood,
    rtGood,
    rtNormal,
    rtBad,
    rtVeryBad,
    rtTerrible,
};
inline constexpr int kRatingCount = 8;

/// The text of a rating: "None", "Outstanding", "Very Good", "Good", "Normal", "Bad",
/// "Very Bad", "Terrible"; "None" for values above 7.
QString RatingText(int rating);

/// A set of ratings in one byte (bit n = rating n).
class TzvRatingTypes {
public:
    constexpr TzvRatingTypes() = default;
    constexpr TzvRatingTypes(std::initializer_list<TzvRatingType> ratings) {
        for (TzvRatingType r : ratings)
            bits_ = quint8(bits_ | (1u << r));
    }
    static constexpr TzvRatingTypes FromByte(quint8 bits) {
        TzvRatingTypes r;
        r.bits_ = bits;
        return r;
    }
    constexpr quint8 Byte() const { return bits_; }
    constexpr bool Contains(int rating) const { return rating >= 0 && rating < 8 && (bits_ >> rating) & 1u; }

private:
    quint8 bits_ = 0;
};

/// PictureFile marker: remove the picture from the tag at the next save.
inline constexpr const char16_t* kClearPictureMarker = u"zevo://picture/clear";

/// Reads the picture of a file's ID3v2 tag for GetPicture (the tag code registers it);
/// returns a null image when there is none.
using TzvTrackPictureReader = QImage (*)(const class TzvTrack& track);

class TzvTrack {
public:
    /// A free-standing record: State {tsNewlyAdded, tsTagNotRead}, Rating 0, CDDrive -1, the
    /// rest empty or 0.
    TzvTrack();
    /// The same with Owner set (lists use this form; the record is not added to the list).
    explicit TzvTrack(TzvTrackList* owner);
    ~TzvTrack();
    TzvTrack(const TzvTrack&) = delete;
    TzvTrack& operator=(const TzvTrack&) = delete;

    /// Copies every field except Owner, Progress and PictureFile directly (no setters, no
    /// rules, no change report). When source has a PictureFile, this record gets a new
    /// temporary file with a copy of the picture (its PictureFile set through the setter);
    /// the marker "zevo://picture/clear" is copied as it is.
    void Assign(const TzvTrack& source);
    /// Assign, then Owner := source's Owner (the record is not added to that list).
    void AssignWithOwner(const TzvTrack& source);
    /// Resets every field except Owner: texts empty, numbers 0, CDDrive -1, State empty.
    /// No change is reported.
    void Clear();

    // ---- Fields (values; read them under the owner's lock when other threads may write).
    QString Album() const { return album_; }
    QString Artist() const { return artist_; }
    /// Play length in whole seconds.
    qint32 Duration() const { return duration_; }
    /// Full path, or the stream URL of a radio station.
    QString FileName() const { return fileName_; }
    /// Format name from the stream-format table; empty for an unknown key.
    QString Format() const { return format_; }
    QString Genre() const { return genre_; }
    qint32 PlayCounter() const { return playCounter_; }
    /// 0-7 (TzvRatingType).
    quint8 Rating() const { return rating_; }
    TzvTrackStates State() const { return state_; }
    QString Title() const { return title_; }
    TzvTrackList* Owner() const { return owner_; }
    QString TrackNo() const { return trackNo_; }
    QString Year() const { return year_; }
    QString AlbumArtist() const { return albumArtist_; }
    /// Average bit rate in kbit/s as decimal text.
    QString BitRate() const { return bitRate_; }
    QString Comment() const { return comment_; }
    /// CD drive index of a CD track, -1 for everything else.
    qint32 CDDrive() const { return cdDrive_; }
    /// ".mp3" (case kept), or the lower-case scheme of a URL ("http").
    QString FileExt() const { return fileExt_; }
    /// Empty, a temporary picture file for the next tag save, or kClearPictureMarker.
    QString PictureFile() const { return pictureFile_; }
    /// Last-modification time: days since 1899-12-30; 0 when the file did not exist.
    double FileDate() const { return fileDate_; }
    /// Encoder progress 0..100, -1 failed. Not stored.
    qint32 Progress() const { return progress_; }
    /// Loudness figure of smart volume.
    double VRMS() const { return vrms_; }

    // ---- Setters: nothing happens when the value equals the stored one.
    void SetAlbum(const QString& value);
    void SetArtist(const QString& value);
    void SetTitle(const QString& value);
    void SetAlbumArtist(const QString& value);
    void SetGenre(const QString& value);
    void SetTrackNo(const QString& value);
    void SetYear(const QString& value);
    void SetComment(const QString& value);
    void SetPlayCounter(qint32 value);
    void SetVRMS(double value);
    void SetPictureFile(const QString& value);
    /// Compared before clamping; a value above 7 is stored as 0. A tag change.
    void SetRating(int value);
    void SetDuration(qint32 value);
    void SetFormat(const QString& value);
    /// Stores the whole state word as given and reports the change.
    void SetState(TzvTrackStates value);
    void SetBitRate(const QString& value);
    void SetProgress(qint32 value);
    void SetFileDate(double value);
    void SetCDDrive(qint32 value);
    /// Stores the name, runs UpdateFormat, then reports the change.
    void SetFileName(const QString& value);

    // ---- Queries.
    /// The position in Owner, or -1 when there is no owner or the record is not in it.
    int Index() const;
    /// FileName without its folder.
    QString GetShortFileName() const;
    /// The texts of the states present, bits 1 to 9, joined with ", ".
    QString GetStateText() const;
    /// The record's picture (see the .cpp); a null image when there is none. May empty
    /// PictureFile or drop tsTagHasImage directly when the picture turned out to be gone.
    QImage GetPicture();
    /// A non-null picture is saved into a new temporary file that becomes PictureFile and
    /// tsTagHasImage is added; a null picture sets the clear marker and drops tsTagHasImage.
    /// The picture reaches the file at the next tag save. format: the image format to store
    /// ("PNG", "JPG"); nullptr picks PNG for pictures with transparency, else JPG.
    void SetPicture(const QImage& picture, const char* format = nullptr);

    /// Recomputes FileExt from FileName, sets Format from the stream-format table (through the
    /// setter) and adds tsTagReadOnly when the table marks the format read-only or does not
    /// know it. Never removes tsTagReadOnly.
    void UpdateFormat();
    /// Reports a change: a tag change adds tsTagNotSaved (unless tsTagNotSupported); then
    /// tsTagNotValid is added for a tag change with an empty artist or title and removed for
    /// every other change; then the owner is told. While the owner reads its file only the
    /// owner is told.
    void NotifyChange(bool tagChange);

    /// The picture reader GetPicture uses for the file's tag; the tag code installs it at start.
    static void SetPictureReader(TzvTrackPictureReader reader);

private:
    friend class TzvTrackList;
    friend class TzvTrackListFile;
    template <class Visit> friend void ForEachTrackField(Visit&& visit);

    bool OwnerLoading() const;
    QString PrepareWords(const QString& value) const;
    QString PrepareTrim(const QString& value) const;
    void SetText(QString TzvTrack::*field, const QString& value, bool tagChange);
    template <class T> void SetValue(T TzvTrack::*field, T value, bool tagChange);
    /// Stores a new file name and keeps the owner's file-name index current.
    void StoreFileName(const QString& value);
    const TzvStreamFormat* ComputeFileExt();

    QString album_;
    QString artist_;
    qint32 duration_ = 0;
    QString fileName_;
    QString format_;
    QString genre_;
    qint32 playCounter_ = 0;
    quint8 rating_ = 0;
    TzvTrackStates state_ = kNewTrackStates;
    QString title_;
    TzvTrackList* owner_ = nullptr;
    QString trackNo_;
    QString year_;
    QString albumArtist_;
    QString bitRate_;
    QString comment_;
    qint32 cdDrive_ = -1;
    QString fileExt_;
    QString pictureFile_;
    double fileDate_ = 0;
    qint32 progress_ = 0;
    double vrms_ = 0;

    // Kept by the owner: the record's last known position (checked before use), the hash of
    // its case-folded file name, and whether it is in the owner's file-name index.
    mutable std::atomic<int> posHint_{-1};
    std::size_t nameKey_ = 0;
    bool indexed_ = false;
};

/// The text for the grid's "Artist" and "Album Artist" columns: 'The Beatles' becomes
/// 'Beatles, the' (the first four characters equal "the " without regard to case).
QString SortName(const QString& text);
/// The number of a track-number text: the whole number before a "/" ("5/10" is 5, " 07" is 7);
/// 0 when that is not a whole number above 0. Sorting by "#" and the organizer's names use it.
int TrackNumber(QStringView trackNo);
