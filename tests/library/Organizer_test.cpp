// The organizer: names built from tags for every folder pattern, and moves on a temporary tree
// (folders tidied, collisions never overwrite, a failed move keeps file and record together).

#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "library/Organizer_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Defaults of artist X and title Y give each case the least complete tags, so a case sets only
// what it needs. Brace order is artist, album artist, album, title, track number, genre.
struct Tags {
    const char* artist = "X";
    const char* albumArtist = "";
    const char* album = "";
    const char* title = "Y";
    const char* trackNo = "";
    const char* genre = "";
};

// Sets the name and tags, then clears the state. The organizer passes over records with some
// states (see NewAndMissingAndPlayingRecordsStay), and an empty state lets it take this one.
void Fill(TzvTrack& t, const QString& fileName, const Tags& tags) {
    t.SetFileName(fileName);
    t.SetArtist(QString::fromUtf8(tags.artist));
    t.SetAlbumArtist(QString::fromUtf8(tags.albumArtist));
    t.SetAlbum(QString::fromUtf8(tags.album));
    t.SetTitle(QString::fromUtf8(tags.title));
    t.SetTrackNo(QString::fromUtf8(tags.trackNo));
    t.SetGenre(QString::fromUtf8(tags.genre));
    t.SetState({});
}

// One name case: the folder pattern number, smart mode, the tags, and the expected path below the
// root.
struct NameCase {
    const char* name;
    int dirPart;
    bool smart;
    Tags tags;
    const char* expected; // below the root "/r"
};

// Gives each case's name in failure messages instead of a byte dump.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

// Word rules are off for each case so tags are used exactly as written. TearDown turns them back
// on for later tests.
class OrganizerNames : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override { TzvTagSettings::Instance().SetUseWordRules(false); }
    void TearDown() override { TzvTagSettings::Instance().SetUseWordRules(true); }
    TestHome home_;
};

// The root is given with a trailing slash, but the expected name has a single slash after "/r", so
// the extra separator must not double.
TEST_P(OrganizerNames, BuildsTheNameFromTheTags) {
    const NameCase& c = GetParam();
    TzvTrack t;
    Fill(t, QStringLiteral("/old/file.mp3"), c.tags);
    TzvOrganizeSettings s;
    s.RootDir = QStringLiteral("/r/");
    s.DirPart = c.dirPart;
    s.SmartMode = c.smart;
    EXPECT_EQ(OrganizedFileName(t, s), QStringLiteral("/r") + QString::fromUtf8(c.expected));
}

// As traced through the expected names: pattern 0 adds no folder, 1 an artist folder, 2 an album
// folder, 3 "artist - album", 4 "album - artist", 5 artist/album, 6 genre/"artist - album", and 7
// genre/artist/album. Track numbers gain a leading zero ("3" gives "03"), keep the part before a
// slash, and are dropped when they are not numeric. A slash becomes "_". The artist ".." gives the
// folder "._", so no path part can climb up.
INSTANTIATE_TEST_SUITE_P(
    Patterns, OrganizerNames,
    ::testing::Values(
        NameCase{"SmartAlbumArtistAndCdFolder",
                 5,
                 true,
                 {"X", "Various", "Hits - CD 2", "Y", "3"},
                 "/Various/Hits/CD 2/03 - X - Y.mp3"},
        NameCase{
            "SmartWithoutAlbumNoTrackNumber", 5, true, {"X", "Various", "", "Y", "3"}, "/Various/X - Y.mp3"},
        NameCase{"SlashInTitle", 0, true, {"X", "", "", "A/B"}, "/X - A_B.mp3"},
        NameCase{"SlashInArtistStaysOneFolder", 1, false, {"AC/DC"}, "/AC_DC/AC_DC - Y.mp3"},
        NameCase{"TrackNumberOfTotal", 0, false, {"X", "", "", "Y", "3/12"}, "/03 - X - Y.mp3"},
        NameCase{"TrackNumberNotANumber", 0, false, {"X", "", "", "Y", "A1"}, "/X - Y.mp3"},
        NameCase{"TrackNumberLong", 0, false, {"X", "", "", "Y", " 112/120"}, "/112 - X - Y.mp3"},
        NameCase{"DotsNeverClimb", 1, false, {".."}, "/._/.. - Y.mp3"},
        NameCase{"UnknownsWhenNotSmart", 7, false, {"X"}, "/Unknown Genre/X/Unknown Album/X - Y.mp3"},
        NameCase{"ArtistDashUnknownAlbum", 3, false, {"X"}, "/X - Unknown Album/X - Y.mp3"},
        NameCase{"AlbumDashArtist", 4, true, {"X", "", "Best", "Y", "1"}, "/Best - X/01 - X - Y.mp3"},
        NameCase{"AlbumOnly", 2, false, {"X", "", "", "Y", "01"}, "/Unknown Album/01 - X - Y.mp3"},
        NameCase{"GenreArtistDashAlbumIgnoresAlbumArtist",
                 6,
                 true,
                 {"X", "V", "Best", "Y", "", "Rock"},
                 "/Rock/X - Best/X - Y.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test works on a Music root in its own home, pattern 5 (artist/album) in smart mode, and its
// own list.
class OrganizerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        TzvTagSettings::Instance().SetUseWordRules(false);
        root_ = home_.Path() + QStringLiteral("/Music");
        settings_.RootDir = root_;
        settings_.DirPart = 5; // Artist/Album
        settings_.SmartMode = true;
    }
    void TearDown() override { TzvTagSettings::Instance().SetUseWordRules(true); }
    // Writes content to a path relative to the test home, making the parent folders first, and
    // returns the full path.
    QString Make(const QString& relative, const QByteArray& content) {
        const QString path = home_.Path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    TzvTrack* Add(const QString& file, const Tags& tags) {
        TzvTrack* t = list_.AddNew();
        Fill(*t, file, tags);
        return t;
    }
    // A file that cannot be opened reads as "<missing>", so a missing file is never confused with
    // an empty one.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TestHome home_;
    QString root_;
    TzvOrganizeSettings settings_;
    TzvTrackList list_;
};

// folder.jpg moves along with the audio file, and the emptied Album and Old folders are removed,
// but the root stays. A second run finds every file already in place, and the root holds only X.
TEST_F(OrganizerFiles, MovesFilesBringsThePictureAndRemovesEmptiedFolders) {
    const QString old = Make(QStringLiteral("Music/Old/Album/a.mp3"), "audio-a");
    Make(QStringLiteral("Music/Old/Album/folder.jpg"), "jpeg");
    TzvTrack* t = Add(old, {"X", "", "Best", "Y", "1"});

    EXPECT_TRUE(OrganizeList(list_, settings_, {}).isEmpty());

    const QString moved = root_ + QStringLiteral("/X/Best/01 - X - Y.mp3");
    EXPECT_EQ(t->FileName(), moved);
    EXPECT_EQ(Read(moved), "audio-a");
    EXPECT_EQ(Read(root_ + QStringLiteral("/X/Best/folder.jpg")), "jpeg");
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/Old"))); // Album and Old both gone
    EXPECT_TRUE(QFileInfo::exists(root_));

    // Organizing again changes nothing and creates nothing.
    EXPECT_TRUE(OrganizeList(list_, settings_, {}).isEmpty());
    EXPECT_EQ(t->FileName(), moved);
    EXPECT_EQ(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("X")});
}

// A's target already exists, so the rename fails without overwriting it. Both files stay where
// they were, and b is not organized even though its target is free, because the first error ends
// the run.
TEST_F(OrganizerFiles, ACollisionNeverOverwritesAndEndsTheRun) {
    const QString first = Make(QStringLiteral("in/a.mp3"), "first");
    const QString second = Make(QStringLiteral("in/b.mp3"), "second");
    const QString taken = Make(QStringLiteral("Music/X/Best/X - Y.mp3"), "already there");
    TzvTrack* a = Add(first, {"X", "", "Best", "Y"});
    TzvTrack* b = Add(second, {"Z", "", "Other", "W"});

    const QStringList errors = OrganizeList(list_, settings_, {});

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to rename file.\r\nfrom: ") + first))
        << errors[0].toStdString();
    EXPECT_EQ(Read(taken), "already there");
    EXPECT_EQ(Read(first), "first");
    EXPECT_EQ(a->FileName(), first);
    EXPECT_EQ(b->FileName(), second); // the first error ended the run
    EXPECT_EQ(Read(second), "second");
}

// A plain file named X sits where the artist folder must be made. Creating the folder fails, and
// the file and its record stay together.
TEST_F(OrganizerFiles, AFolderThatCannotBeMadeKeepsFileAndRecord) {
    const QString file = Make(QStringLiteral("in/a.mp3"), "audio");
    Make(QStringLiteral("Music/X"), "a file where the artist folder should be");
    TzvTrack* t = Add(file, {"X", "", "Best", "Y"});

    const QStringList errors = OrganizeList(list_, settings_, {});

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to creating directory.\r\ndir:  ") + root_));
    EXPECT_EQ(t->FileName(), file);
    EXPECT_EQ(Read(file), "audio");
}

// A missing source gives one error and makes no artist folder. The root must be either absent or
// empty afterwards.
TEST_F(OrganizerFiles, AMissingFileLeavesNoNewFolders) {
    const QString gone = home_.Path() + QStringLiteral("/in/gone.mp3");
    Make(QStringLiteral("in/folder.jpg"), "jpeg");
    TzvTrack* t = Add(gone, {"X", "", "Best", "Y"});
    const QStringList errors = OrganizeList(list_, settings_, {});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(t->FileName(), gone);
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/X")));
    EXPECT_TRUE(QFileInfo::exists(root_) == false || QDir(root_).isEmpty());
}

// The whole error text is checked: message, file, hint, and a rule of 103 dashes, all separated by
// CR LF. The file itself stays in place.
TEST_F(OrganizerFiles, IncompleteTagsEndTheRunWithTheirMessage) {
    const QString file = Make(QStringLiteral("in/a.mp3"), "audio");
    Add(file, {"X", "", "Best", ""});
    const QStringList errors = OrganizeList(list_, settings_, {});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Unable to organize a file with incomplete tags.\r\nfile: ") + file +
                             QStringLiteral("\r\n>> Check that a tag is present and both artist & title are "
                                            "set.\r\n") +
                             QString(103, u'-'));
    EXPECT_EQ(Read(file), "audio");
}

// The newly added record and the record whose file name the callback reports as playing both keep
// their names. The callback is the fourth argument of OrganizeList.
TEST_F(OrganizerFiles, NewAndMissingAndPlayingRecordsStay) {
    const QString fresh = Make(QStringLiteral("in/new.mp3"), "n");
    const QString playing = Make(QStringLiteral("in/playing.mp3"), "p");
    TzvTrack* n = Add(fresh, {"X", "", "", "New"});
    n->SetState({tsNewlyAdded});
    TzvTrack* p = Add(playing, {"X", "", "", "Playing"});
    OrganizeList(list_, settings_, {}, [&] { return playing; });
    EXPECT_EQ(n->FileName(), fresh);
    EXPECT_EQ(p->FileName(), playing);
}

// The copy must not replace an existing target. Copying to a new name gives the same bytes, keeps
// the source, and leaves no file with "zvpart" in its name in the folder.
TEST_F(OrganizerFiles, CopyRefusesAnExistingTargetAndLeavesNoPart) {
    const QString from = Make(QStringLiteral("a.bin"), QByteArray(300000, 'a'));
    const QString to = Make(QStringLiteral("b.bin"), "keep");
    QString why;
    EXPECT_FALSE(CopyFileNoReplace(from, to, &why));
    EXPECT_EQ(Read(to), "keep");

    const QString fresh = home_.Path() + QStringLiteral("/c.bin");
    EXPECT_TRUE(CopyFileNoReplace(from, fresh, &why)) << why.toStdString();
    EXPECT_EQ(Read(fresh), QByteArray(300000, 'a'));
    EXPECT_EQ(Read(from), QByteArray(300000, 'a'));
    EXPECT_EQ(QDir(home_.Path()).entryList({QStringLiteral("*zvpart*")}, QDir::Files), QStringList());
}

} // namespace
