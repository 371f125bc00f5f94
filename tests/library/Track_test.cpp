/*
 * Tests the track record on its own: its default values, how each setter prepares its text, which
 * states it sets and whether it tells the owning list. It also covers sort names, state texts,
 * copying and clearing records, and how pictures are stored, scaled and found. Setters depend on
 * the global tag settings and word lists, so SetUp resets them before each test. Reports reach the
 * list between BeginUpdate and EndUpdate, where ChangeKind shows whether any setter reported a
 * change.
 */
#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "core/Util_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

class TrackTest : public ::testing::Test {
protected:
    // Tag settings and the word lists are process-wide, so each test starts from defaults and
    // empty lists whatever an earlier test set.
    void SetUp() override {
        TzvTagSettings::Instance().SetDefaults();
        SetLowerCaseWords({});
        SetUpperCaseWords({});
        SetReplaceWords({});
        SetMaskedWords({});
    }
    TestHome home_;
};

TzvTrackStates States(std::initializer_list<TzvTrackState> s) {
    return TzvTrackStates(s);
}

TEST_F(TrackTest, NewRecordHasItsInitialValues) {
    TzvTrack track;
    // A fresh record starts as newly added with its tag not read. It has no owner and index -1, so
    // it belongs to no list.
    EXPECT_EQ(track.State().Word(), 10);
    EXPECT_EQ(track.GetStateText(), QStringLiteral("Newly added, Tag not Read"));
    EXPECT_EQ(track.Rating(), 0);
    EXPECT_EQ(track.CDDrive(), -1);
    EXPECT_EQ(track.Owner(), nullptr);
    EXPECT_EQ(track.Index(), -1);
}

// One setter call on a listed record with artist "A", title "T" and no states: what is stored,
// which states result, and whether the list was told.
struct SetterCase {
    const char* name;
    std::function<void(TzvTrack&)> before; // runs first, its change is not counted
    std::function<void(TzvTrack&)> act;
    std::function<QString(const TzvTrack&)> read;
    QString expected;
    // The exact set of states expected after act. The whole state word is compared, so any extra
    // bit fails the case.
    TzvTrackStates states;
    // Whether act made the list record a change.
    bool reported;
};

TEST_F(TrackTest, SettersPrepareStoreAndReport) {
    auto none = [](TzvTrack&) {};
    // Setters trim text, and the artist and title also get the word rules. A value equal to the
    // stored one after preparation reports nothing. Tag fields add tsTagNotSaved unless the format
    // has no file tags, while bit rate and file name do not. An empty artist adds not-valid, which
    // a later duration change clears. A file name sets the extension and format, and a URL's
    // scheme is lower-cased. Unknown or read-only formats add tsTagReadOnly, which stays even when
    // a later file name has writable tags.
    const SetterCase cases[] = {
        {"title is trimmed", none, [](TzvTrack& t) { t.SetTitle(QStringLiteral("  Yesterday ")); },
         [](const TzvTrack& t) { return t.Title(); }, QStringLiteral("Yesterday"), States({tsTagNotSaved}),
         true},
        {"same title again reports nothing", [](TzvTrack& t) { t.SetTitle(QStringLiteral("Yesterday")); },
         [](TzvTrack& t) { t.SetTitle(QStringLiteral("  Yesterday ")); },
         [](const TzvTrack& t) { return t.Title(); }, QStringLiteral("Yesterday"), States({tsTagNotSaved}),
         false},
        {"artist gets the word rules", none,
         [](TzvTrack& t) { t.SetArtist(QStringLiteral("the  BEATLES\t")); },
         [](const TzvTrack& t) { return t.Artist(); }, QStringLiteral("The Beatles"), States({tsTagNotSaved}),
         true},
        {"genre is only trimmed", none, [](TzvTrack& t) { t.SetGenre(QStringLiteral(" rock music\n")); },
         [](const TzvTrack& t) { return t.Genre(); }, QStringLiteral("rock music"), States({tsTagNotSaved}),
         true},
        {"rating above 7 stores 0 as a tag change", none, [](TzvTrack& t) { t.SetRating(9); },
         [](const TzvTrack& t) { return QString::number(t.Rating()); }, QStringLiteral("0"),
         States({tsTagNotSaved}), true},
        {"same rating reports nothing", none, [](TzvTrack& t) { t.SetRating(0); },
         [](const TzvTrack& t) { return QString::number(t.Rating()); }, QStringLiteral("0"), States({}),
         false},
        {"empty artist marks the tag not valid", none, [](TzvTrack& t) { t.SetArtist(QString()); },
         [](const TzvTrack& t) { return t.Artist(); }, QString(), States({tsTagNotSaved, tsTagNotValid}),
         true},
        {"a duration change clears not valid", [](TzvTrack& t) { t.SetArtist(QString()); },
         [](TzvTrack& t) { t.SetDuration(61); },
         [](const TzvTrack& t) { return QString::number(t.Duration()); }, QStringLiteral("61"),
         States({tsTagNotSaved}), true},
        {"no tag: a title change leaves it saved",
         [](TzvTrack& t) { t.SetState(States({tsTagNotSupported})); },
         [](TzvTrack& t) { t.SetTitle(QStringLiteral("Radio One")); },
         [](const TzvTrack& t) { return t.Title(); }, QStringLiteral("Radio One"),
         States({tsTagNotSupported}), true},
        {"the state setter keeps every bit asked for", none,
         [](TzvTrack& t) {
             // tsNone is kept as its own bit alongside tsTagNotValid, not dropped.
             t.SetState(States({tsTagNotValid, tsNone}));
         },
         [](const TzvTrack& t) { return QString::number(t.State().Word()); }, QStringLiteral("33"),
         States({tsTagNotValid, tsNone}), true},
        {"play counter is a tag change", none, [](TzvTrack& t) { t.SetPlayCounter(4); },
         [](const TzvTrack& t) { return QString::number(t.PlayCounter()); }, QStringLiteral("4"),
         States({tsTagNotSaved}), true},
        {"bit rate is not a tag change", none, [](TzvTrack& t) { t.SetBitRate(QStringLiteral("320")); },
         [](const TzvTrack& t) { return t.BitRate(); }, QStringLiteral("320"), States({}), true},
        {"stream URL: lower-case scheme, radio, read-only", none,
         [](TzvTrack& t) { t.SetFileName(QStringLiteral("HTTP://Radio.example/Live.mp3")); },
         [](const TzvTrack& t) { return t.FileExt() + u'|' + t.Format(); }, QStringLiteral("http|RADIO"),
         States({tsTagReadOnly}), true},
        {"extension keeps its case and finds its format", none,
         [](TzvTrack& t) { t.SetFileName(QStringLiteral("C:\\A\\b.MP3")); },
         [](const TzvTrack& t) { return t.FileExt() + u'|' + t.Format(); }, QStringLiteral(".MP3|MP3"),
         States({}), true},
        {"unknown extension: no format, read-only", none,
         [](TzvTrack& t) { t.SetFileName(QStringLiteral("/music/a.xyz")); },
         [](const TzvTrack& t) { return t.FileExt() + u'|' + t.Format(); }, QStringLiteral(".xyz|"),
         States({tsTagReadOnly}), true},
        {"read-only is never taken away", [](TzvTrack& t) { t.SetFileName(QStringLiteral("/m/a.ogg")); },
         [](TzvTrack& t) { t.SetFileName(QStringLiteral("/m/a.mp3")); },
         [](const TzvTrack& t) { return t.FileExt() + u'|' + t.Format(); }, QStringLiteral(".mp3|MP3"),
         States({tsTagReadOnly}), true},
    };
    // Each case gets a new list and record, so no state carries over from one case to the next.
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TzvTrackList list;
        TzvTrack* t = list.AddNew();
        t->SetArtist(QStringLiteral("A"));
        t->SetTitle(QStringLiteral("T"));
        // The setters above add tsTagNotSaved, so SetState({}) gives every case a record with no
        // states before its own before step runs.
        t->SetState({});
        c.before(*t);
        // BeginUpdate comes after before, so only changes made by act show in ChangeKind, which is
        // read before EndUpdate.
        list.BeginUpdate();
        c.act(*t);
        const bool reported = list.ChangeKind() != kChangeNone;
        list.EndUpdate();
        EXPECT_EQ(c.read(*t), c.expected);
        EXPECT_EQ(t->State().Word(), c.states.Word());
        EXPECT_EQ(reported, c.reported);
    }
}

TEST_F(TrackTest, WordRulesFollowTheTagSetting) {
    TzvTrack t;
    TzvTagSettings::Instance().SetUseWordRules(false);
    // With word rules off, the title is only trimmed.
    t.SetTitle(QStringLiteral("  the BEATLES "));
    EXPECT_EQ(t.Title(), QStringLiteral("the BEATLES"));
    TzvTagSettings::Instance().SetUseWordRules(true);
    // The text equals the stored title, yet with the rules on it is prepared again into "The
    // Beatles". The comparison therefore happens after preparation.
    t.SetTitle(QStringLiteral("the BEATLES"));
    EXPECT_EQ(t.Title(), QStringLiteral("The Beatles"));
}

TEST_F(TrackTest, SortNameMovesALeadingThe) {
    // A leading "The" followed by a space moves to the end in lower case. A word that merely
    // starts with "the" stays as it is, and so do a lone "the" and an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"The Beatles", "Beatles, the"}, {"The The", "The, the"}, {"Theatre", "Theatre"},
        {"THE who", "who, the"},         {"the", "the"},          {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SortName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(TrackTest, StateTextsInBitOrder) {
    TzvTrack t;
    // With every bit of the word set, the text lists only the named states, in bit order. The word
    // 1 on its own yields no text.
    t.SetState(TzvTrackStates::FromWord(0xFFFF));
    EXPECT_EQ(t.GetStateText(),
              QStringLiteral("Newly added, File not Found, Tag not Read, Tag not Found, Tag not Valid, "
                             "Tag not Supported, Tag not Saved, Tag is ReadOnly, Tag has Image"));
    t.SetState(TzvTrackStates::FromWord(1));
    EXPECT_EQ(t.GetStateText(), QString());
    EXPECT_EQ(RatingText(2), QStringLiteral("Very Good"));
    // A rating outside the known range reads as "None".
    EXPECT_EQ(RatingText(200), QStringLiteral("None"));
}

QString WritePicture(const QString& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST_F(TrackTest, AssignCopiesFieldsAndThePictureFile) {
    TzvTrackList source, target;
    TzvTrack* s = source.AddNew();
    s->SetFileName(QStringLiteral("/music/a.mp3"));
    s->SetArtist(QStringLiteral("Artist"));
    s->SetTitle(QStringLiteral("Title"));
    s->SetVRMS(7.5);
    s->SetCDDrive(2);
    s->SetProgress(50);
    // The picture file is a real PNG, so Assign has a file to copy.
    s->SetPictureFile(WritePicture(TempFolder() + QStringLiteral("cover.png"), 20, 20));
    TzvTrack* t = target.AddNew();
    // Assign copies the fields into a record of another list. The copy keeps its own owner, gets
    // its own copy of the picture file with the same bytes, and starts with progress 0.
    t->Assign(*s);
    EXPECT_EQ(t->Owner(), &target);
    EXPECT_EQ(t->FileName(), s->FileName());
    EXPECT_EQ(t->Artist(), QStringLiteral("Artist"));
    EXPECT_EQ(t->VRMS(), 7.5);
    EXPECT_EQ(t->CDDrive(), 2);
    EXPECT_EQ(t->Progress(), 0);
    EXPECT_EQ(t->State().Word(), s->State().Word());
    ASSERT_FALSE(t->PictureFile().isEmpty());
    EXPECT_NE(t->PictureFile(), s->PictureFile());
    QFile a(s->PictureFile()), b(t->PictureFile());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // The target list finds the copy by file name regardless of case.
    EXPECT_EQ(target.FindByFileName(QStringLiteral("/MUSIC/A.MP3")), t);

    // A pending "remove the picture" travels as it is.
    s->SetPicture(QImage());
    TzvTrack copy;
    // A pending clear marker is copied as the marker, not as a file.
    copy.Assign(*s);
    EXPECT_EQ(copy.PictureFile(), QString::fromUtf16(kClearPictureMarker));
}

TEST_F(TrackTest, ClearKeepsTheOwner) {
    TzvTrackList list;
    list.AddNew();
    TzvTrack* t = list.AddNew();
    t->SetFileName(QStringLiteral("/m/x.mp3"));
    // Clear empties the fields and states and resets CDDrive to -1. The record keeps its place in
    // the list, but the list no longer finds it under the old file name.
    t->Clear();
    EXPECT_EQ(t->Index(), 1);
    EXPECT_TRUE(t->State().IsEmpty());
    EXPECT_EQ(t->CDDrive(), -1);
    EXPECT_EQ(t->FileName(), QString());
    EXPECT_EQ(list.FindByFileName(QStringLiteral("/m/x.mp3")), nullptr);
}

TEST_F(TrackTest, PicturesAreScaledDownNeverUp) {
    const struct {
        int w, h, expectW, expectH;
    } cases[] = {{300, 200, 150, 100}, {100, 600, 25, 150}, {40, 30, 40, 30}};
    for (const auto& c : cases) {
        TzvTrack t;
        t.SetPicture(QImage(WritePicture(TempFolder() + QStringLiteral("p.png"), c.w, c.h)));
        // Setting a picture counts as a tag change and adds the has-image state.
        EXPECT_TRUE(t.State().Contains(tsTagHasImage));
        EXPECT_TRUE(t.State().Contains(tsTagNotSaved));
        const QImage picture = t.GetPicture();
        EXPECT_EQ(picture.size(), QSize(c.expectW, c.expectH)) << c.w << "x" << c.h;
    }
}

TEST_F(TrackTest, MissingPictureIsForgottenAndFolderImageIsTheFallback) {
    TzvTrack t;
    t.SetPicture(QImage(10, 10, QImage::Format_RGB32));
    // The stored picture file is deleted without telling the record.
    QFile::remove(t.PictureFile());
    // GetPicture then forgets the file name and drops tsTagHasImage.
    EXPECT_TRUE(t.GetPicture().isNull());
    EXPECT_TRUE(t.PictureFile().isEmpty());
    EXPECT_FALSE(t.State().Contains(tsTagHasImage));

    const QString folder = home_.Path() + QStringLiteral("/album");
    QDir().mkpath(folder);
    t.SetFileName(folder + QStringLiteral("/01.mp3"));
    // With no picture and no image in the track's folder, GetPicture returns a null image.
    EXPECT_TRUE(t.GetPicture().isNull());
    QImage cover(400, 400, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    // A Folder.JPG beside the track is found despite its upper-case name and serves as the
    // fallback. It is loaded at full size, without the 150 scaling.
    ASSERT_TRUE(cover.save(folder + QStringLiteral("/Folder.JPG"), "JPG"));
    EXPECT_EQ(t.GetPicture().size(), QSize(400, 400)); // loaded as it is

    // A null image sets the clear marker in place of a file and removes has-image.
    t.SetPicture(QImage());
    EXPECT_EQ(t.PictureFile(), QString::fromUtf16(kClearPictureMarker));
    EXPECT_FALSE(t.State().Contains(tsTagHasImage));
}

} // namespace
