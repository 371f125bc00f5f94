// The record-level operations: ReadTags, SaveTags and GetTrackPicture on track records.

#include "tags/TagFixtures.h"
#include "TestSupport.h"
#include "core/Util_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/ID3V1_zv.h"
#include "tags/ID3V2_zv.h"
#include "tags/TagSettings_zv.h"
#include "library/TrackTags_zv.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class TrackTagsTest : public ::testing::Test {
protected:
    void SetUp() override { TzvTagSettings::Instance().SetDefaults(); }

    // Writes the bytes to a file in the temporary folder and returns its path. The default name
    // "Song Name.mp3" is what the title falls back to when the file has no tag.
    QString Make(const QByteArray& bytes, const QString& name = "Song Name.mp3") {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Adds a record to the list with the given states. By default these are the states of a newly
    // added track, so ReadTags treats it as not yet read.
    TzvTrack* Record(const QString& path, TzvTrackStates states = kNewTrackStates) {
        TzvTrack* track = list_.AddNew();
        track->SetFileName(path);
        track->SetState(states);
        return track;
    }
    static bool Has(const TzvTrack& t, TzvTrackState s) { return t.State().Contains(s); }

    TestHome home_;
    // Collects the texts of the message boxes shown during a test, which the tests check for
    // errors.
    CapturedBoxes boxes_;
    QTemporaryDir dir_;
    TzvTrackList list_;
};

// Builds an MP3 with an ID3v2.3 tag holding text frames, a comment, a private frame, a popularity
// frame and a 60x60 PNG cover, followed by audio data.
QByteArray TaggedSong() {
    QImage cover(60, 60, QImage::Format_RGB32);
    cover.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    const QByteArray frames =
        Frame23("TIT2", Latin1Text("yesterday")) + Frame23("TPE1", Latin1Text("the beatles")) +
        Frame23("TALB", Latin1Text("Help!")) + Frame23("TCON", Latin1Text("(17)Rock")) +
        Frame23("TRCK", Latin1Text("13")) + Frame23("TYER", Latin1Text("1965")) +
        Frame23("COMM", QByteArray("\0eng\0Nice", 9)) +
        Frame23("PRIV", QByteArray("Zevo-VRMS\0\xFF\xFE" "7\0" "4\0" "6\0", 18)) +
        Frame23("POPM", QByteArray("Zevo-User\0\x02\0\0\0\x05", 15)) +
        Frame23("APIC", QByteArray("\0image/png\0\x03\0", 13) + png);
    return Tag(3, 0, frames, 200) + Audio();
}

TEST_F(TrackTagsTest, ReadTagsFromID3v2) {
    const QString path = Make(TaggedSong());
    TzvTrack* track = Record(path);
    ReadTags(&list_, *track);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join("\n").toStdString();
    // Title, artist and genre come back changed. The word rules capitalise the lower-case words,
    // and the "(17)" genre prefix is dropped, leaving "Rock".
    EXPECT_EQ(track->Title(), "Yesterday") << "word rules of the setters";
    EXPECT_EQ(track->Artist(), "The Beatles");
    EXPECT_EQ(track->Album(), "Help!");
    EXPECT_EQ(track->Genre(), "Rock");
    EXPECT_EQ(track->TrackNo(), "13");
    EXPECT_EQ(track->Year(), "1965");
    EXPECT_EQ(track->Comment(), "Nice");
    EXPECT_DOUBLE_EQ(track->VRMS(), 7.46);
    EXPECT_EQ(track->Rating(), 2);
    EXPECT_EQ(track->PlayCounter(), 5);
    // After reading, only the newly added and has-image states remain, and the not-read state is
    // gone.
    EXPECT_EQ(track->State(), TzvTrackStates({tsNewlyAdded, tsTagHasImage}));
    EXPECT_DOUBLE_EQ(track->FileDate(), GetFileDate(path));
    EXPECT_EQ(GetTrackPicture(*track).size(), QSize(60, 60));
}

TEST_F(TrackTagsTest, ReadTagsStates) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TzvTrackStates before;
        TzvTrackStates after;
        QString title;
    };
    // A tag with a title but no artist, which ReadTags treats as a tag that is not valid.
    const QByteArray noArtist = Tag(3, 0, Frame23("TIT2", Latin1Text("Only Title")), 20) + Audio();
    // With unsaved edits or a format without file tags, ReadTags leaves the record as it was, so
    // the title stays "Kept". A record marked as missing loses both file-not-found and
    // tag-not-found once the file exists again.
    const Case cases[] = {
        {"no tag at all", Audio(), kNewTrackStates, {tsNewlyAdded, tsTagNotFound}, "Song Name"},
        {"tag without artist", noArtist, kNewTrackStates, {tsNewlyAdded, tsTagNotValid}, "Only Title"},
        {"unsaved edits win", noArtist, {tsTagNotSaved}, {tsTagNotSaved}, "Kept"},
        {"no file tags", noArtist, {tsTagNotSupported}, {tsTagNotSupported}, "Kept"},
        {"file again found", noArtist, {tsFileNotFound, tsTagNotFound}, {tsTagNotValid}, "Only Title"},
    };
    for (const auto& c : cases) {
        TzvTrack* track = Record(Make(c.bytes));
        // The title is set before SetState because the setter adds tsTagNotSaved. SetState then
        // replaces all states with the case's own.
        track->SetTitle("Kept");
        track->SetState(c.before);
        ReadTags(&list_, *track);
        EXPECT_EQ(track->State().Word(), c.after.Word()) << c.name << ": " << track->GetStateText().toStdString();
        EXPECT_EQ(track->Title(), c.title) << c.name;
    }
    TzvTrack* missing = Record(dir_.filePath("missing.mp3"));
    // A missing file read with no list marks the record as not found and shows no message box.
    ReadTags(nullptr, *missing);
    EXPECT_TRUE(Has(*missing, tsFileNotFound));
    EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(TrackTagsTest, ReadTagsOfOtherFormatsThroughTagLib) {
    const QString flac = dir_.filePath("silence.flac");
    // Formats other than ID3-tagged MP3 are read through TagLib. The FLAC sample only has to yield
    // a non-empty title and artist.
    ASSERT_TRUE(QFile::copy(ZEVO_TEST_DATA "/tags/taglib/silence-44-s.flac", flac));
    TzvTrack* track = Record(flac);
    ReadTags(&list_, *track);
    EXPECT_FALSE(track->Title().isEmpty());
    EXPECT_FALSE(track->Artist().isEmpty());
    EXPECT_FALSE(Has(*track, tsTagNotFound));

    // An MP3 with only an ID3v1 block.
    TzvID3v1 v1;
    v1.SetTitle("Old Title");
    v1.SetArtist("Old Artist");
    // An MP3 whose only tag is the ID3v1 block at its end still counts as tagged.
    TzvTrack* old = Record(Make(Audio() + v1.Block(), "v1.mp3"));
    ReadTags(&list_, *old);
    EXPECT_EQ(old->Title(), "Old Title");
    EXPECT_EQ(old->Artist(), "Old Artist");
    EXPECT_FALSE(Has(*old, tsTagNotFound));
}

TEST_F(TrackTagsTest, UnreadableTagShowsError) {
    // These tag arguments make the tag unreadable, so ReadTags must report an error.
    const QString path = Make(Tag(3, 0, Frame23("TIT2", Latin1Text("x")), 0, 100000));
    TzvTrack* track = Record(path);
    track->SetTitle("Known title"); // as read before the file went bad
    track->SetState(kNewTrackStates);
    ReadTags(&list_, *track);
    // ReadTags shows exactly one box. Reading the picture afterwards fails again and adds a second
    // box of its own.
    ASSERT_EQ(boxes_.Texts().size(), 1);
    EXPECT_TRUE(boxes_.Texts()[0].startsWith("Unable to read the ID3V2x tags (" + path + ")"));
    EXPECT_FALSE(Has(*track, tsTagNotSaved)) << "the emptied fields must never be saved over the file";
    EXPECT_TRUE(GetTrackPicture(*track).isNull());
    ASSERT_EQ(boxes_.Texts().size(), 2);
    EXPECT_TRUE(boxes_.Texts()[1].startsWith("GetTrackPicture raised exception: Unable to read"));
}

TEST_F(TrackTagsTest, SaveTagsWritesAndSettlesTheRecord) {
    const QString path = Make(TaggedSong());
    TzvTrack* track = Record(path);
    ReadTags(&list_, *track);
    // Word rules are turned off so "new TITLE" is stored and written exactly as typed.
    TzvTagSettings::Instance().SetUseWordRules(false);
    track->SetTitle("new TITLE");
    track->SetAlbumArtist("");
    track->SetTrackNo("7");
    track->SetVRMS(7.456);
    ASSERT_TRUE(Has(*track, tsTagNotSaved));
    SaveTags(&list_, *track);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join("\n").toStdString();
    // SaveTags writes the track number padded to two digits and copies the padded form back into
    // the record, so "7" becomes "07".
    EXPECT_EQ(track->TrackNo(), "07") << "padding comes back to the record";
    // Saving clears the newly added and not-saved states, leaving only has-image. It also
    // refreshes the file date from the written file.
    EXPECT_EQ(track->State(), TzvTrackStates({tsTagHasImage}));
    EXPECT_DOUBLE_EQ(track->FileDate(), GetFileDate(path));

    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_EQ(back.ReadTextFrame("TIT2"), "new TITLE");
    // Setting an empty album artist leaves both TPE2 and TSOP empty in the file.
    EXPECT_EQ(back.ReadTextFrame("TPE2"), "");
    EXPECT_EQ(back.ReadTextFrame("TSOP"), "");
    // The VRMS value 7.456 is stored in the private frame as the text "746".
    EXPECT_EQ(back.ReadPrivate("Zevo-VRMS"), "746");
    EXPECT_EQ(back.GetTagPicture().size(), QSize(60, 60));

    // Without unsaved changes nothing is written.
    const double date = track->FileDate();
    SaveTags(&list_, *track);
    EXPECT_DOUBLE_EQ(GetFileDate(path), date);
}

TEST_F(TrackTagsTest, SaveTagsPictures) {
    const QString path = Make(TaggedSong());
    TzvTrack* track = Record(path);
    ReadTags(&list_, *track);
    QImage wide(600, 200, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    track->SetPicture(wide);
    SaveTags(&list_, *track);
    // After the save, the temporary picture file is dropped and the picture comes from the tag. It
    // is scaled so its longer side is 150, so 600x200 becomes 150x50.
    EXPECT_TRUE(track->PictureFile().isEmpty());
    EXPECT_TRUE(Has(*track, tsTagHasImage));
    EXPECT_EQ(GetTrackPicture(*track).size(), QSize(150, 50));

    // Saving the clear marker removes the picture from the tag and clears has-image.
    track->SetPicture(QImage()); // the clear marker
    SaveTags(&list_, *track);
    EXPECT_FALSE(Has(*track, tsTagHasImage));
    EXPECT_TRUE(GetTrackPicture(*track).isNull());
    EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(TrackTagsTest, SaveTagsRefusals) {
    const QString path = Make(TaggedSong());
    const QByteArray before = ReadFile(path);
    TzvTrack* readOnly = Record(path, {tsTagNotSaved, tsTagReadOnly});
    // Read-only tags and formats without file tags are both refused, and the file's bytes stay the
    // same.
    SaveTags(&list_, *readOnly);
    TzvTrack* cd = Record(path, {tsTagNotSaved, tsTagNotSupported});
    SaveTags(&list_, *cd);
    EXPECT_EQ(ReadFile(path), before);
    TzvTrack* gone = Record(dir_.filePath("gone.mp3"), {tsTagNotSaved});
    // For a missing file, SaveTags sets file-not-found and keeps not-saved, so the edits are not
    // lost.
    SaveTags(&list_, *gone);
    EXPECT_TRUE(Has(*gone, tsFileNotFound));
    EXPECT_TRUE(Has(*gone, tsTagNotSaved));
}

// A stream engine that reports fixed facts, standing in for the playback engine's.
class FixedEngine : public IzvStreamEngine {
public:
    bool LoadForInfo(const QString&) override { return true; }
    qint64 Length() const override { return 241; }
    int BitRate() const override { return 192; }
    int SampleRate() const override { return 44100; }
    int ChannelCount() const override { return 2; }
    qint64 FileSize() const override { return 5000000; }
};

TEST_F(TrackTagsTest, DurationAndBitRateFromTheStreamEngine) {
    TzvTrack* track = Record(Make(TaggedSong()));
    ReadTags(&list_, *track);
    // With no File engine registered, ReadTags has no source for the duration, which stays 0.
    EXPECT_EQ(track->Duration(), 0) << "no engine registered";
    TzvStreamFormats::Instance().RegisterEngine(TzvEngineKind::File, [] {
        return std::unique_ptr<IzvStreamEngine>(new FixedEngine);
    });
    ReadTags(&list_, *track);
    // The factory is removed right after use, so the shared format table holds no File engine for
    // later tests.
    TzvStreamFormats::Instance().RegisterEngine(TzvEngineKind::File, nullptr);
    EXPECT_EQ(track->Duration(), 241);
    EXPECT_EQ(track->BitRate(), "192");
}

} // namespace
