/*
 * Moves the tag fields between TzvTags and the ID3v2 and ID3v1 objects it owns. ReadFromFile
 * clears everything and fills the fields from frames, with fallbacks between frames. SaveToFile
 * writes the fields back according to one options snapshot taken per call. The cover has two
 * paths: the raw APIC bytes read are written back unchanged unless SetPicture was called since the
 * read, in which case the image is encoded again.
 */
#include "tags/Tags_zv.h"

#include "core/Log_zv.h"
#include "tags/Genres_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"

#include <QFile>
#include <cmath>

namespace {

const QString kEnglish = QStringLiteral("eng");

// "(17)Rock" -> "Rock": the numeric references of old genre texts are dropped.
QString GenreText(const QString& text) {
    // Uses the last ")", so "(17)(18)Hard" gives "Hard" and "(17)" alone gives an empty genre;
    // text without ")" passes unchanged.
    const qsizetype close = text.lastIndexOf(u')');
    return close < 0 ? text : text.mid(close + 1);
}

// v2.4 tags keep the year in the recording time "yyyy-MM-dd...".
QString YearOfTimestamp(const QString& text) {
    // Only four leading digits count as a year: "2004-05-01" gives "2004", and any other text is
    // kept whole.
    if (text.size() >= 4 && text[0].isDigit() && text[1].isDigit() && text[2].isDigit() && text[3].isDigit())
        return text.left(4);
    return text;
}

} // namespace

TzvTagOptions TzvTagOptions::Current() {
    TzvTagOptions options;
    // Without a settings object every field keeps the struct's default. UseMasks is not in the
    // snapshot because ApplyWordRules reads it itself.
    if (const TzvTagSettings* s = TzvTagSettings::Current()) {
        options.useWordRules = s->UseWordRules();
        options.useCRC32 = s->UseCRC32();
        options.cleanup = s->Cleanup();
        options.autoFix = s->AutoFix();
        options.optimize = s->Optimize();
        options.keepV1 = s->KeepV1();
        options.syncV1 = s->SyncV1();
    }
    return options;
}

void TzvTags::Clear() {
    id3v1_.Clear();
    id3v2_.Clear();
    fileName_.clear();
    rating_ = 0;
    title_.clear();
    artist_.clear();
    album_.clear();
    albumArtist_.clear();
    trackNo_.clear();
    year_.clear();
    genre_.clear();
    comment_.clear();
    vrms_ = 0;
    playCounter_ = 0;
    picture_ = QImage();
    hasPicture_ = false;
    pictureFrame_.clear();
    pictureChanged_ = false;
}

void TzvTags::SetPicture(const QImage& picture) {
    picture_ = picture;
    hasPicture_ = !picture.isNull();
    pictureChanged_ = true;
}

bool TzvTags::ReadFromFile(const QString& fileName, bool forWriting) {
    Clear();
    fileName_ = fileName;
    const TzvTagOptions options = Options();
    id3v2_.SetOptions({options.autoFix, options.useCRC32, options.optimize});
    // Clear has already run, so a failed read leaves every field empty except fileName_.
    if (!id3v2_.ReadFromFile(fileName, forWriting) || !id3v2_.TagPresent()) return false;

    title_ = id3v2_.ReadTextFrame("TIT2");
    artist_ = id3v2_.ReadTextFrame("TPE1");
    albumArtist_ = id3v2_.ReadTextFrame("TPE2");
    if (albumArtist_.isEmpty()) albumArtist_ = id3v2_.ReadTextFrame("TSOP");
    album_ = id3v2_.ReadTextFrame("TALB");
    year_ = id3v2_.ReadTextFrame("TYER");
    if (year_.isEmpty()) year_ = YearOfTimestamp(id3v2_.ReadTextFrame("TDRC"));
    trackNo_ = id3v2_.ReadTextFrame("TRCK");
    comment_ = id3v2_.ReadComment(kEnglish, QString());
    bool isNumber = false;
    const int hundredths = id3v2_.ReadPrivate(QLatin1String(kVrmsOwner)).toInt(&isNumber);
    // The private frame holds whole hundredths as text: "8950" gives 89.5, and any non-numeric
    // text gives 0.
    vrms_ = isNumber ? hundredths / 100.0 : 0;
    genre_ = GenreText(id3v2_.ReadTextFrame("TCON"));
    const int apic = id3v2_.FindFrame("APIC");
    if (apic >= 0) {
        pictureFrame_ = id3v2_.Frames()[apic].data;
        SetPicture(id3v2_.GetTagPicture());
        // SetPicture marks the picture as changed; resetting the flag here makes an unedited cover
        // go back from pictureFrame_ instead of being encoded again.
        pictureChanged_ = false;
    }
    const TzvPopularimeter popm = id3v2_.ReadPopularimeter(QLatin1String(kPopularimeterEmail));
    rating_ = popm.rating;
    playCounter_ = popm.counter;
    return true;
}

void TzvTags::WriteID3v1(const TzvTagOptions& options) {
    // The word rules are applied here because WriteID3v1 runs before SaveToFile applies them to
    // the fields themselves.
    auto words = [&](const QString& text) { return options.useWordRules ? ApplyWordRules(text) : text; };
    id3v1_.Clear();
    id3v1_.SetTitle(words(title_));
    id3v1_.SetArtist(words(artist_));
    id3v1_.SetAlbum(words(album_));
    id3v1_.SetYear(year_);
    id3v1_.SetTrack(trackNo_);
    id3v1_.SetComment(comment_);
    const int genre = ID3GenreIndex(genre_);
    id3v1_.SetGenre(genre < 0 ? TzvID3v1::kNoGenre : quint8(genre));
    if (!id3v1_.SaveToFile(fileName_)) WriteLog(QStringLiteral("Saving V1 Tags failed"));
}

void TzvTags::SaveToFile() {
    if (fileName_.isEmpty() || !QFile::exists(fileName_)) return;
    const TzvTagOptions options = Options();
    id3v2_.SetOptions({options.autoFix, options.useCRC32, options.optimize});

    // The ID3v1 block is removed or rewritten first. With cleanup, ClearFrames runs before the
    // frame writes below, so those writes are kept.
    if (!options.keepV1) id3v1_.RemoveTag(fileName_);
    if (options.cleanup) id3v2_.ClearFrames();
    if (options.keepV1 && options.syncV1) WriteID3v1(options);

    // Only a single character other than "0" is padded: "7" becomes "07", while "12" and "3/12"
    // stay as they are.
    if (!trackNo_.isEmpty() && trackNo_ != u"0" && trackNo_.size() == 1) trackNo_.prepend(u'0');
    if (options.useWordRules) {
        title_ = ApplyWordRules(title_);
        artist_ = ApplyWordRules(artist_);
        album_ = ApplyWordRules(album_);
        albumArtist_ = ApplyWordRules(albumArtist_);
    }

    id3v2_.WriteTextFrame("TIT2", title_);
    id3v2_.WriteTextFrame("TPE1", artist_);
    id3v2_.WriteTextFrame("TPE2", albumArtist_);
    id3v2_.WriteTextFrame("TALB", album_);
    // A TSOP value read is used only as the album-artist fallback, which is now written to TPE2,
    // so TSOP is emptied.
    id3v2_.WriteTextFrame("TSOP", QString());
    id3v2_.WriteTextFrame("TYER", year_);
    id3v2_.WriteTextFrame("TCON", genre_);
    id3v2_.WriteTextFrame("TRCK", trackNo_);
    id3v2_.WriteComment(kEnglish, QString(), comment_);
    id3v2_.WritePrivate(QLatin1String(kVrmsOwner), QString::number(std::llround(vrms_ * 100)));
    // The image is encoded again when it was replaced or no frame was read; when hasPicture_ is
    // false, a null image is passed.
    if (pictureChanged_ || pictureFrame_.isEmpty()) {
        id3v2_.SetTagPicture(hasPicture_ ? picture_ : QImage());
    } else {
        // The picture read was not replaced: its frame goes back as it was, so the cover keeps
        // its size and quality (and one Qt cannot decode is not lost).
        int apic = id3v2_.FindFrame("APIC");
        if (apic < 0) apic = id3v2_.AddFrame("APIC");
        id3v2_.Frames()[apic].ClearFlags();
        id3v2_.Frames()[apic].data = pictureFrame_;
    }
    id3v2_.WritePopularimeter(QLatin1String(kPopularimeterEmail), rating_, playCounter_);

    if (!id3v2_.SaveToFile()) WriteLog(QStringLiteral("Saving V2 Tags failed"));
}
