/*
 * Implements the library's track record and its small text helpers. Each setter prepares its value
 * (word rules and trimming for the name fields, trimming for the others, nothing while the owning
 * list loads its file), then compares and stores it inside the owner's write bracket, and
 * NotifyChange derives tsTagNotSaved and tsTagNotValid before telling the owner. A file-name
 * change keeps the owner's file-name index current and recomputes FileExt, Format and
 * tsTagReadOnly from the stream-format table. Pictures travel as a temporary PictureFile or the
 * clear marker until the next tag save. GetPicture falls back on the registered tag reader and
 * then on a "folder.jpg" beside the file.
 */
#include "library/Track_zv.h"

#include "core/Errors_zv.h"
#include "core/Util_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/TrackFields_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagPicture_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Null until SetPictureReader runs; GetPicture then skips the tag lookup. Being atomic, a reader
// installed at start-up is seen by GetPicture on any thread.
std::atomic<TzvTrackPictureReader> gPictureReader{nullptr};

// Leading and trailing blanks and control characters (code units up to U+0020) go.
QString TrimBlanks(const QString& text) {
    // Two indexes close in from both ends: for "\t Abc \n", begin stops at 2 and end at 6, giving
    // "Abc". A text with nothing to trim is returned as it is.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

// Holds the owner's write bracket around a setter, so that a change is stored and reported
// as one step and the owner posts once at the end of the outermost bracket.
class OwnerBracket {
public:
    // Setters nest (UpdateFormat calls SetFormat and SetState, SetPicture calls SetPictureFile),
    // so a bracket may open inside another one.
    explicit OwnerBracket(TzvTrackList* owner) : owner_(owner) {
        if (owner_) owner_->BeginWrite();
    }
    ~OwnerBracket() {
        if (owner_) owner_->EndWrite();
    }
    OwnerBracket(const OwnerBracket&) = delete;
    OwnerBracket& operator=(const OwnerBracket&) = delete;

private:
    TzvTrackList* owner_;
};

} // namespace

QString TrackStateText(TzvTrackState state) {
    switch (state) {
    case tsNewlyAdded:
        return QStringLiteral("Newly added");
    case tsFileNotFound:
        return QStringLiteral("File not Found");
    case tsTagNotRead:
        return QStringLiteral("Tag not Read");
    case tsTagNotFound:
        return QStringLiteral("Tag not Found");
    case tsTagNotValid:
        return QStringLiteral("Tag not Valid");
    case tsTagNotSupported:
        return QStringLiteral("Tag not Supported");
    case tsTagNotSaved:
        return QStringLiteral("Tag not Saved");
    case tsTagReadOnly:
        return QStringLiteral("Tag is ReadOnly");
    case tsTagHasImage:
        return QStringLiteral("Tag has Image");
    default:
        return {};
    }
}

QString RatingText(int rating) {
    static const char* const kTexts[kRatingCount] = {"None",   "Outstanding", "Very Good", "Good",
                                                     "Normal", "Bad",         "Very Bad",  "Terrible"};
    // Any rating outside 0..7 maps to the first text: both 9 and -1 give "None".
    return QString::fromLatin1(rating >= 0 && rating < kRatingCount ? kTexts[rating] : kTexts[0]);
}

QString SortName(const QString& text) {
    // Only the first four characters are compared, and the suffix is always lower case: "THE Who"
    // gives "Who, the", while "The" (three characters) and "Theory" stay unchanged.
    if (text.size() >= 4 && QStringView(text).left(4).compare(u"the ", Qt::CaseInsensitive) == 0)
        return text.mid(4) + QLatin1String(", the");
    return text;
}

int TrackNumber(QStringView trackNo) {
    const qsizetype slash = trackNo.indexOf(u'/');
    bool ok = false;
    // Only the text before the first slash counts and blanks around it are dropped: "12/14" gives
    // 12; "0/5", "-3" and "abc" all give 0.
    const int number = (slash < 0 ? trackNo : trackNo.left(slash)).trimmed().toInt(&ok);
    return ok && number > 0 ? number : 0;
}

TzvTrack::TzvTrack() = default;

TzvTrack::TzvTrack(TzvTrackList* owner) : owner_(owner) {}

TzvTrack::~TzvTrack() {
    owner_ = nullptr;
}

void TzvTrack::SetPictureReader(TzvTrackPictureReader reader) {
    gPictureReader.store(reader);
}

void TzvTrack::Assign(const TzvTrack& source) {
    if (&source == this) return;
    {
        OwnerBracket bracket(owner_);
        // Only fields marked kFieldAssigned are copied, directly, so no word rules and no state
        // rules run. The key file-name field goes through StoreFileName so the owner's index
        // follows the new name.
        ForEachTrackField([&](const auto& field) {
            if (!field.Has(kFieldAssigned)) return;
            if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, QString>) {
                if (field.Has(kFieldKey)) return StoreFileName(source.*field.member);
            }
            this->*field.member = source.*field.member;
        });
    }
    // The picture is copied into a temporary file of this record's own rather than shared by name.
    // When no temporary name can be made, PictureFile stays as it was.
    const QString picture = source.pictureFile_;
    if (picture.isEmpty()) return;
    if (picture == QStringView(kClearPictureMarker)) {
        SetPictureFile(picture);
        return;
    }
    const QString copy = UniqueTempFileName(TempFolder());
    if (copy.isEmpty()) return;
    SetPictureFile(copy);
    QFile::remove(copy); // QFile::copy does not overwrite
    QFile::copy(picture, copy);
}

void TzvTrack::AssignWithOwner(const TzvTrack& source) {
    Assign(source);
    // Assign runs while the old owner is still set, so its bracket and its index upkeep concern
    // that list; the new owner is set only afterwards.
    owner_ = source.owner_;
}

void TzvTrack::Clear() {
    OwnerBracket bracket(owner_);
    ForEachTrackField([&](const auto& field) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, QString>) {
            if (field.Has(kFieldKey)) return StoreFileName(QString());
        }
        // Every field takes its cleared value, including state_, which ends empty rather than
        // kNewTrackStates.
        this->*field.member = field.cleared;
    });
}

bool TzvTrack::OwnerLoading() const {
    return owner_ && owner_->Loading();
}

QString TzvTrack::PrepareWords(const QString& value) const {
    if (OwnerLoading()) return value;
    const TzvTagSettings* settings = TzvTagSettings::Current();
    // Without tag settings the word rules apply. Trimming runs after the word rules, so blanks
    // they leave at either end also go.
    const bool rules = settings ? settings->UseWordRules() : true;
    return TrimBlanks(rules ? ApplyWordRules(value) : value);
}

QString TzvTrack::PrepareTrim(const QString& value) const {
    return OwnerLoading() ? value : TrimBlanks(value);
}

void TzvTrack::SetText(QString TzvTrack::*field, const QString& value, bool tagChange) {
    OwnerBracket bracket(owner_);
    // The comparison runs after the bracket is open, so comparing and storing happen under the
    // same write lock.
    if (this->*field == value) return;
    this->*field = value;
    NotifyChange(tagChange);
}

template <class T> void TzvTrack::SetValue(T TzvTrack::*field, T value, bool tagChange) {
    OwnerBracket bracket(owner_);
    if (this->*field == value) return;
    this->*field = value;
    NotifyChange(tagChange);
}

void TzvTrack::SetAlbum(const QString& value) {
    SetText(&TzvTrack::album_, PrepareWords(value), true);
}
void TzvTrack::SetArtist(const QString& value) {
    SetText(&TzvTrack::artist_, PrepareWords(value), true);
}
void TzvTrack::SetTitle(const QString& value) {
    SetText(&TzvTrack::title_, PrepareWords(value), true);
}
void TzvTrack::SetAlbumArtist(const QString& value) {
    SetText(&TzvTrack::albumArtist_, PrepareWords(value), true);
}
void TzvTrack::SetGenre(const QString& value) {
    SetText(&TzvTrack::genre_, PrepareTrim(value), true);
}
void TzvTrack::SetTrackNo(const QString& value) {
    SetText(&TzvTrack::trackNo_, PrepareTrim(value), true);
}
void TzvTrack::SetYear(const QString& value) {
    SetText(&TzvTrack::year_, PrepareTrim(value), true);
}
void TzvTrack::SetComment(const QString& value) {
    SetText(&TzvTrack::comment_, PrepareTrim(value), true);
}
void TzvTrack::SetPlayCounter(qint32 value) {
    SetValue(&TzvTrack::playCounter_, value, true);
}
void TzvTrack::SetVRMS(double value) {
    SetValue(&TzvTrack::vrms_, value, true);
}
void TzvTrack::SetPictureFile(const QString& value) {
    SetText(&TzvTrack::pictureFile_, value, true);
}
// Duration, format, bit rate, progress, file date and CD drive are not tag changes: they never add
// tsTagNotSaved, but NotifyChange still removes tsTagNotValid for them.
void TzvTrack::SetDuration(qint32 value) {
    SetValue(&TzvTrack::duration_, value, false);
}
void TzvTrack::SetFormat(const QString& value) {
    SetText(&TzvTrack::format_, value, false);
}
void TzvTrack::SetBitRate(const QString& value) {
    SetText(&TzvTrack::bitRate_, value, false);
}
void TzvTrack::SetProgress(qint32 value) {
    SetValue(&TzvTrack::progress_, value, false);
}
void TzvTrack::SetFileDate(double value) {
    SetValue(&TzvTrack::fileDate_, value, false);
}
void TzvTrack::SetCDDrive(qint32 value) {
    SetValue(&TzvTrack::cdDrive_, value, false);
}

void TzvTrack::SetRating(int value) {
    OwnerBracket bracket(owner_);
    if (value == rating_) return;
    // The clamp runs after the comparison: with rating_ 0, SetRating(9) stores 0 again but still
    // reports a tag change, which adds tsTagNotSaved.
    rating_ = quint8(value >= 0 && value < kRatingCount ? value : 0);
    NotifyChange(true);
}

void TzvTrack::SetState(TzvTrackStates value) {
    OwnerBracket bracket(owner_);
    if (value == state_) return;
    state_ = value;
    // The caller sets the whole word: the automatic state rules of NotifyChange would undo
    // the bits just asked for (tsTagNotValid), so only the owner is told.
    if (owner_) owner_->TrackChanged(this);
}

void TzvTrack::SetFileName(const QString& value) {
    OwnerBracket bracket(owner_);
    if (value == fileName_) return;
    // The name must be stored before UpdateFormat, because ComputeFileExt reads fileName_.
    StoreFileName(value);
    UpdateFormat();
    NotifyChange(false);
}

void TzvTrack::StoreFileName(const QString& value) {
    // The index is keyed by the file name, so the record leaves it before the name changes and
    // re-enters it afterwards; an unindexed or ownerless record just stores the name.
    if (indexed_ && owner_) {
        owner_->IndexErase(this);
        fileName_ = value;
        owner_->IndexInsert(this);
    } else {
        fileName_ = value;
    }
}

const TzvStreamFormat* TzvTrack::ComputeFileExt() {
    bool scheme = false;
    const QStringView key = StreamKeyView(fileName_, &scheme);
    const TzvStreamFormat* format = TzvStreamFormats::Instance().Lookup(key);
    // Share the table's text when it is the same, so a large list holds one copy of ".mp3".
    if (format && format->Key == key)
        fileExt_ = format->Key;
    else
        fileExt_ = scheme ? key.toString().toLower() : key.toString();
    return format;
}

void TzvTrack::UpdateFormat() {
    OwnerBracket bracket(owner_);
    const TzvStreamFormat* format = ComputeFileExt();
    if (format) {
        if (format_ == format->Name)
            format_ = format->Name; // the same text; share the table's copy
        else
            SetFormat(format->Name);
    } else {
        SetFormat(QString());
    }
    // An unknown key counts as read-only too, so SaveTags never writes tags of a format the table
    // does not know.
    if ((!format || format->TagsReadOnly) && !state_.Contains(tsTagReadOnly))
        SetState(state_ + tsTagReadOnly);
}

void TzvTrack::NotifyChange(bool tagChange) {
    // Records being read from a list file keep the states stored with them.
    if (!OwnerLoading()) {
        if (tagChange && !state_.Contains(tsTagNotSupported)) state_.Include(tsTagNotSaved);
        // tsTagNotValid follows the latest change: after SetTitle("") it is set, and a later
        // SetDuration removes it although the title is still empty. For that reason
        // ApplyReadOutcome stores the final state word through SetState.
        if (tagChange && (artist_.isEmpty() || title_.isEmpty()))
            state_.Include(tsTagNotValid);
        else
            state_.Exclude(tsTagNotValid);
    }
    if (owner_) owner_->TrackChanged(this);
}

int TzvTrack::Index() const {
    return owner_ ? owner_->IndexOf(this) : -1;
}

QString TzvTrack::GetShortFileName() const {
    const QString name = fileName_;
    // Both separators are searched. With neither present, slash is -1 and mid(0) returns the whole
    // name.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1);
}

QString TzvTrack::GetStateText() const {
    QString text;
    const TzvTrackStates states = state_;
    // Bits are walked in enum order from 1 to 9, so the text always lists states in that order;
    // bit 0 (tsNone) is never shown.
    for (int bit = tsNewlyAdded; bit <= tsTagHasImage; ++bit) {
        if (!states.Contains(TzvTrackState(bit))) continue;
        if (!text.isEmpty()) text += QLatin1String(", ");
        text += TrackStateText(TzvTrackState(bit));
    }
    return text;
}

QImage TzvTrack::GetPicture() {
    if (!state_.Contains(tsTagHasImage)) {
        // No picture of its own: a cover image beside the file ("folder.jpg", any case).
        const QFileInfo info(fileName_);
        // Radio URLs and empty names have no folder to search. Only the first match found is used.
        if (fileName_.isEmpty() || fileName_.contains(QLatin1String("://"))) return {};
        const QStringList found = QDir(info.path()).entryList({QStringLiteral("folder.jpg")}, QDir::Files);
        return found.isEmpty() ? QImage() : QImage(info.path() + u'/' + found.first());
    }
    QImage picture;
    const QString file = pictureFile_;
    // A pending picture file takes precedence over the picture in the file's tag. A missing
    // picture file is forgotten directly under the owner's write lock, without a setter, so no
    // change is reported and tsTagNotSaved is not added.
    if (!file.isEmpty() && file != QStringView(kClearPictureMarker)) {
        if (QFile::exists(file)) {
            const QImage image(file);
            if (!image.isNull()) picture = ScaleToTagPicture(image);
        } else if (owner_) {
            TzvWriteGuard guard(owner_->lock_);
            pictureFile_.clear();
        } else {
            pictureFile_.clear();
        }
    }
    if (picture.isNull()) {
        if (TzvTrackPictureReader reader = gPictureReader.load()) picture = reader(*this);
    }
    // When neither source yields a picture, tsTagHasImage is dropped directly, so later calls go
    // straight to the folder picture.
    if (picture.isNull()) {
        if (owner_) {
            TzvWriteGuard guard(owner_->lock_);
            state_.Exclude(tsTagHasImage);
        } else {
            state_.Exclude(tsTagHasImage);
        }
    }
    return picture;
}

void TzvTrack::SetPicture(const QImage& picture, const char* format) {
    OwnerBracket bracket(owner_);
    // The bracket opened above covers both the setter's store and the direct state change, so the
    // owner sees them as one group.
    if (picture.isNull()) {
        SetPictureFile(QString::fromUtf16(kClearPictureMarker));
        state_.Exclude(tsTagHasImage);
        return;
    }
    const QString file = UniqueTempFileName(TempFolder());
    if (file.isEmpty())
        throw EInOutError(QStringLiteral("Cannot create a picture file in %1").arg(TempFolder()));
    SetPictureFile(file);
    // Pictures with an alpha channel go to PNG, because JPG cannot store transparency.
    if (!format) format = picture.hasAlphaChannel() ? "PNG" : "JPG";
    if (!picture.save(file, format))
        throw EInOutError(QStringLiteral("Cannot write the picture file %1").arg(file));
    state_.Include(tsTagHasImage);
}
