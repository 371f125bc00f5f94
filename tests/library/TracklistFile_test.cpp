/*
 * Tests reading and writing the track-list file. Fixtures that WriteFixture builds in each version
 * layout are parsed by ReadFromStream and compared field by field, and lists saved with SaveToFile
 * are loaded back and compared. Truncated, random and malformed bytes must keep the records read
 * so far; a load from disk then marks the list as loaded in part, and the first save after it
 * copies the damaged file aside once. Saves that cannot write leave the stored file untouched.
 * Changing the file name of a modified list saves it under the old name first.
 */
#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/Util_zv.h"
#include "library/TracklistFile_zv.h"
#include "library/Tracklist_zv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class ListFileTest : public ::testing::Test {
protected:
    // Joins a name onto the test's home folder; sub-folders in the name are allowed, as the save
    // test shows.
    QString Path(const QString& name) const { return home_.Path() + u'/' + name; }
    // Replaces the file's content with exactly these bytes, giving a load or save a known damaged
    // or old file to start from.
    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives an empty array when the file is missing or cannot be opened, so comparisons fail
    // instead of throwing.
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TestHome home_;
};

// Each field holds something a reader could alter: non-ASCII text, padding and mixed case that
// must come back unchanged, an upper-case extension, a Format that loading replaces, and for i ==
// 1 a rating above the accepted range.
FixtureRecord Sample(int i) {
    FixtureRecord r;
    r.Artist = QStringLiteral("Beyoncé %1").arg(i);
    r.Album = QStringLiteral("  Padded album  ");
    r.AlbumArtist = QStringLiteral("the BEATLES");
    r.Genre = QStringLiteral("Rock");
    r.Title = QStringLiteral("Café № %1").arg(i); // "№" is not in Windows-1252
    r.FileName = QStringLiteral("/music/Song %1.MP3").arg(i);
    r.Duration = 200 + i;
    r.Year = QStringLiteral("1999");
    r.TrackNo = QStringLiteral("3/12");
    r.BitRate = QStringLiteral("192");
    r.PlayCounter = 7;
    r.Format = QStringLiteral("OLDNAME");
    // Only record 1 gets 9, so each two-record list checks both the out-of-range rating and a
    // normal one.
    r.Rating = quint8(i == 1 ? 9 : 3);
    // Character i of a state string sets bit i, so this string sets bits 2, 8 and 9, the three
    // states expected after any layout that stores states.
    r.States = QStringLiteral("0010000011");
    // "€" has a Windows-1252 code, unlike "№", so the comment survives the narrow layouts
    // unchanged.
    r.Comment = QStringLiteral("€ comment");
    r.PictureFile = QString();
    r.FileDate = 45000.5;
    r.VRMS = 7.46;
    return r;
}

// Every layout of the format, read back. Older layouts: A-strings (Windows-1252) before 30000,
// no state string before 24000 (records keep the new-record states), no VRMS before 25000.
TEST_F(ListFileTest, EveryLayoutReadsBack) {
    // Each row gives a version and the features it carries. The versions sit on both sides of each
    // boundary (23000/24000, 24000/25000, 29999/30000), plus the smallest and a very large one.
    const struct {
        qint64 version;
        bool wide, states, vrms;
    } layouts[] = {{1, false, false, false},         {23000, false, false, false},
                   {24000, false, true, false},      {25000, false, true, true},
                   {29999, false, true, true},       {30000, true, true, true},
                   {2000000000000, true, true, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.version);
        const std::vector<FixtureRecord> records{Sample(0), Sample(1)};
        TzvTrackList list;
        list.ReadFromStream(WriteFixture(layout.version, records));
        EXPECT_EQ(list.FileVersion(), layout.version);
        ASSERT_EQ(list.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const TzvTrack* t = list.Get(i);
            const FixtureRecord& r = records[std::size_t(i)];
            EXPECT_EQ(t->Artist(), r.Artist); // stored texts are not processed
            EXPECT_EQ(t->Album(), r.Album);
            EXPECT_EQ(t->AlbumArtist(), r.AlbumArtist);
            // Before 30000 the title is stored narrow, so "№", which has no Windows-1252 code,
            // comes back as "?"; the other texts only use characters that code page has.
            EXPECT_EQ(t->Title(), layout.wide ? r.Title : QString(r.Title).replace(u'№', u'?'));
            EXPECT_EQ(t->Comment(), r.Comment);
            EXPECT_EQ(t->FileName(), r.FileName);
            // FileExt keeps the case of the file name, while Format is the extension upper-cased
            // without its dot; the "OLDNAME" in the record is not kept.
            EXPECT_EQ(t->FileExt(), QStringLiteral(".MP3"));
            EXPECT_EQ(t->Format(), QStringLiteral("MP3")); // derived again
            EXPECT_EQ(t->Duration(), r.Duration);
            EXPECT_EQ(t->TrackNo(), r.TrackNo);
            EXPECT_EQ(t->PlayCounter(), 7);
            EXPECT_EQ(t->Rating(), i == 1 ? 0 : 3); // above 7 reads as 0
            EXPECT_EQ(t->FileDate(), 45000.5);
            EXPECT_EQ(t->VRMS(), layout.vrms ? 7.46 : 0.0);
            // The CD drive is not in any layout; every loaded record gets -1.
            EXPECT_EQ(t->CDDrive(), -1);
            const TzvTrackStates expected = layout.states
                                                ? TzvTrackStates{tsFileNotFound, tsTagReadOnly, tsTagHasImage}
                                                : kNewTrackStates;
            EXPECT_EQ(t->State().Word(), expected.Word());
            // A lookup with the name lower-cased still finds the record, so the file-name index
            // built while reading ignores case.
            EXPECT_EQ(list.FindByFileName(r.FileName.toLower()), t);
        }
    }
}

TEST_F(ListFileTest, StateStringsAndReadOnlyFormats) {
    const struct {
        const char* states;
        const char* file;
        quint16 word;
    } cases[] = {
        {"", "/a.mp3", 0},
        {"0000000000", "/a.mp3", 0},
        {"1111111111111111111111", "/a.mp3", 0xFFFF}, // no bit beyond 15
        {"0x1-1", "/a.mp3", (1 << 2) | (1 << 4)},     // other characters are ignored
        {"01", "/a.ogg", (1 << 1) | (1 << tsTagReadOnly)},
        {"", "http://radio.example/live", 1 << tsTagReadOnly},
        {"", "/unknown.xyz", 1 << tsTagReadOnly},
    };
    // Each case reads one record at version 30000. A character's position is its bit number,
    // counting every character: "0x1-1" has '1' at positions 2 and 4, giving bits 2 and 4.
    // Positions past 15 set nothing. The read-only bit is added for .ogg, a stream URL and an
    // unknown extension whatever the string says, but not for .mp3.
    for (const auto& c : cases) {
        FixtureRecord r;
        r.States = QString::fromLatin1(c.states);
        r.FileName = QString::fromLatin1(c.file);
        TzvTrackList list;
        list.ReadFromStream(WriteFixture(30000, {r}));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Get(0)->State().Word(), c.word) << c.states << " " << c.file;
    }
}

TEST_F(ListFileTest, SavedListLoadsEqual) {
    TzvTrackList list;
    list.SetName(QStringLiteral("Database"));
    list.SetFileName(Path(QStringLiteral("sub/folder/Default.zvd")));
    for (int i = 0; i < 3; ++i) {
        TzvTrack* t = list.AddNew();
        t->SetFileName(QStringLiteral("/m/%1 ☃.flac").arg(i));
        t->SetArtist(QStringLiteral("Ärtist ☃"));
        t->SetTitle(QStringLiteral("Title %1").arg(i));
        t->SetYear(QStringLiteral("2001"));
        t->SetRating(i);
        t->SetVRMS(1.25 * i);
        t->SetFileDate(44000.25);
        // CD drive and progress are not stored: the loaded records have -1 and 0 whatever was set
        // here.
        t->SetCDDrive(1);
        t->SetProgress(100);
        t->SetPictureFile(QStringLiteral("/tmp/zv1.tmp"));
    }
    // The save creates the missing sub/folder path, since loading from it afterwards succeeds, and
    // it clears Modified.
    list.SaveToFile();
    EXPECT_FALSE(list.Modified());

    TzvTrackList loaded;
    loaded.SetFileName(list.FileName());
    loaded.LoadFromFile();
    EXPECT_FALSE(loaded.Modified());
    EXPECT_FALSE(loaded.LoadedInPart());
    // The list is written in the 30000 layout, so wide strings keep "☃" and "Ä".
    EXPECT_EQ(loaded.FileVersion(), 30000);
    ASSERT_EQ(loaded.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TzvTrack* a = list.Get(i);
        const TzvTrack* b = loaded.Get(i);
        EXPECT_EQ(b->FileName(), a->FileName());
        EXPECT_EQ(b->Artist(), a->Artist());
        EXPECT_EQ(b->Title(), a->Title());
        EXPECT_EQ(b->Year(), a->Year());
        EXPECT_EQ(b->Rating(), a->Rating());
        EXPECT_EQ(b->VRMS(), a->VRMS());
        EXPECT_EQ(b->FileDate(), a->FileDate());
        EXPECT_EQ(b->PictureFile(), a->PictureFile());
        EXPECT_EQ(b->Format(), QStringLiteral("FLAC"));
        // Only the low ten state bits survive the file, matching the ten-character state string;
        // 0x3FF masks the rest.
        EXPECT_EQ(b->State().Word(), a->State().Word() & 0x3FF);
        EXPECT_EQ(b->CDDrive(), -1);
        EXPECT_EQ(b->Progress(), 0);
    }
}

// A list named "Radio" writes no state string. Of the three states set, only read-only comes back,
// derived again from the http file name on reading.
TEST_F(ListFileTest, RadioListStoresNoStates) {
    TzvTrackList radio;
    radio.SetName(QStringLiteral("Radio"));
    TzvTrack* t = radio.AddNew();
    t->SetFileName(QStringLiteral("http://radio.example/stream"));
    t->SetState({tsNewlyAdded, tsTagNotSaved, tsTagReadOnly});
    QByteArray bytes;
    radio.WriteToStream(bytes);
    TzvTrackList loaded;
    loaded.ReadFromStream(bytes);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Get(0)->State().Word(), TzvTrackStates({tsTagReadOnly}).Word());
}

TEST_F(ListFileTest, EmptyListIsAZeroByteFile) {
    const QString path = Path(QStringLiteral("Queue.zvd"));
    TzvTrackList list;
    list.SetFileName(path);
    list.LoadFromFile(); // missing: emptied and modified, so it is written
    EXPECT_TRUE(list.Modified());
    EXPECT_FALSE(list.LoadedInPart());
    // An empty list is saved as zero bytes, not as a header with a count of 0.
    list.SaveToFile();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // Loading the zero-byte file drops the record just added and leaves the list unmodified: an
    // empty file is a valid empty list. A header plus one stray byte counts as damaged in the
    // malformed-file test.
    list.AddNew();
    list.LoadFromFile();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.LoadedInPart());
    EXPECT_FALSE(list.Modified());
}

TEST_F(ListFileTest, TruncatedFilesKeepTheRecordsReadSoFar) {
    const QByteArray whole = WriteFixture(30000, {Sample(0), Sample(1), Sample(2)});
    const QByteArray one = WriteFixture(30000, {Sample(0)});
    // Both fixtures share the 12-byte header (8-byte version, 4-byte count), so the difference is
    // one record. Samples 0 to 2 all have one-digit numbers and so the same size.
    const qsizetype recordSize = one.size() - 12;
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        TzvTrackList list;
        EXPECT_THROW(list.ReadFromStream(QByteArrayView(whole).first(cut)), EStreamReadError) << cut;
        // A cut inside the header gives no records; otherwise the record being read when the bytes
        // ran out is already in the list. Example: cut = 12 + recordSize + 3 gives complete 1 and
        // started 2. Cuts stay below the whole size, so started is at most 3.
        const int complete = cut < 12 ? 0 : int((cut - 12) / recordSize);
        const int started = cut < 12 ? 0 : complete + 1;
        ASSERT_EQ(list.Count(), started) << cut;
        // Only fully read records are checked for content; the started one may lack fields.
        for (int i = 0; i < complete; ++i) {
            EXPECT_EQ(list.Get(i)->Title(), Sample(i).Title);
            EXPECT_EQ(list.FindByFileName(Sample(i).FileName), list.Get(i));
        }
    }
}

TEST_F(ListFileTest, GarbageNeverCrashes) {
    // The fixed seed makes all 300 rounds the same on every run.
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes(random.bounded(1, 400), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        // Every third round prefixes a 12-byte header, alternating the 30000 and 23000 layouts,
        // with a count of 2000000000 in most rounds and 3 in the rest.
        if (round % 3 == 0) {
            // A plausible header so the record loop runs into the garbage.
            QByteArray head;
            TzvStreamWriter w(head);
            w.WriteInt64(round % 2 ? 30000 : 23000);
            w.WriteInt32(round % 5 ? 2000000000 : 3);
            bytes.prepend(head);
        }
        TzvTrackList list;
        try {
            list.ReadFromStream(bytes);
        } catch (const EStreamReadError&) {
        }
        // However large the stated count, the list may hold at most one record per 40 input bytes,
        // plus the one being read when the bytes ran out.
        EXPECT_LE(list.Count(), bytes.size() / 40 + 1);
    }
}

TEST_F(ListFileTest, PartlyReadFileIsKeptBeforeTheFirstSave) {
    // The log must be open for the load's message to reach TzvLog::FilePath(), which is checked at
    // the end.
    TzvLog::Open();
    const QString path = Path(QStringLiteral("Default.zvd"));
    const QByteArray whole = WriteFixture(25000, {Sample(0), Sample(1)});
    // Dropping the last 5 bytes cuts short the end of the second record.
    const QByteArray damaged = whole.first(whole.size() - 5);
    WriteBytes(path, damaged);

    TzvTrackList list;
    list.SetFileName(path);
    list.LoadFromFile();
    EXPECT_TRUE(list.LoadedInPart());
    EXPECT_EQ(list.Count(), 2); // the second one with the fields read before the end
    // Version 25000 stores narrow titles, so "№" reads as "?".
    EXPECT_EQ(list.Get(0)->Title(), Sample(0).Title.replace(u'№', u'?'));
    EXPECT_TRUE(list.Modified());

    // The first save after a partial load copies the file on disk to a "Default.zvd.damaged-" name
    // before writing the list over it.
    list.SaveToFile();
    QStringList copies = QDir(home_.Path()).entryList({QStringLiteral("Default.zvd.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadBytes(home_.Path() + u'/' + copies[0]), damaged);
    EXPECT_NE(ReadBytes(path), damaged);
    list.SaveToFile(); // one copy is enough
    copies = QDir(home_.Path()).entryList({QStringLiteral("Default.zvd.damaged-*")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);
    EXPECT_TRUE(ReadBytes(TzvLog::FilePath()).contains("could only be read in part"));
    TzvLog::Close();
}

// Bytes that are not a well-formed list count as damaged, as a truncated file does: the load
// says so and the first save keeps a copy of the file before it replaces it.
TEST_F(ListFileTest, MalformedFilesCountAsDamaged) {
    // A valid 30000 header with a record count of -5, followed by filler bytes.
    QByteArray negative;
    TzvStreamWriter w(negative);
    w.WriteInt64(30000);
    w.WriteInt32(-5);
    negative += QByteArray(200, 'x');
    // All-0xFF bytes read as version -1 and all-zero bytes as version 0. Files whose records end
    // before the last byte keep those records but still count as damaged.
    const struct {
        const char* name;
        QByteArray bytes;
        int records;
        const char* error;
    } cases[] = {
        {"negative", negative, 0, "negative record count -5"},
        {"ones", QByteArray(5000, '\xFF'), 0, "-1 is not a list file version"},
        {"zeros", QByteArray(5000, '\0'), 0, "0 is not a list file version"},
        {"trailing", WriteFixture(30000, {Sample(0)}) + QByteArray(7, '\0'), 1,
         "7 bytes after the last record"},
        {"empty header", WriteFixture(30000, {}) + "x", 0, "1 byte after the last record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own file name, so the damaged copy from its save is matched by that
        // name alone.
        const QString path = Path(QLatin1String(c.name) + QStringLiteral(".zvd"));
        WriteBytes(path, c.bytes);
        TzvTrackList list;
        list.SetFileName(path);
        list.LoadFromFile();
        EXPECT_TRUE(list.LoadedInPart());
        EXPECT_TRUE(list.LoadError().contains(QLatin1String(c.error))) << list.LoadError().toStdString();
        EXPECT_EQ(list.Count(), c.records);
        list.SaveToFile();
        const QStringList copies =
            QDir(home_.Path())
                .entryList({QLatin1String(c.name) + QStringLiteral(".zvd.damaged-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(ReadBytes(home_.Path() + u'/' + copies[0]), c.bytes);
    }
}

TEST_F(ListFileTest, FailedSaveLeavesTheOldFile) {
    // The temporary file beside a 250-character name cannot be created (names end at 255
    // bytes), which not even root can get around.
    const QString path = Path(QString(246, u'x') + QStringLiteral(".zvd"));
    const QByteArray old = WriteFixture(30000, {Sample(0)});
    WriteBytes(path, old);
    TzvTrackList list;
    list.SetFileName(path);
    list.AddNew()->SetFileName(QStringLiteral("/m/new.mp3"));
    // The save throws EInOutError and keeps the list modified; the checks below show the old file
    // is unchanged and nothing else was left in the folder.
    EXPECT_THROW(list.SaveToFile(), EInOutError);
    EXPECT_TRUE(list.Modified());
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(QDir(home_.Path()).entryList(QDir::Files).size(), 1); // no temporary file left

    // A folder where the file should be.
    const QString folder = Path(QStringLiteral("IsAFolder.zvd"));
    // Saving onto a folder's path fails too; the error names the path and the folder stays.
    QDir().mkpath(folder);
    TzvTrackList other;
    other.SetFileName(folder);
    other.AddNew();
    try {
        other.SaveToFile();
        FAIL() << "saved over a folder";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(folder)) << e.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ListFileTest, SettingAnotherFileNameSavesToTheOldOne) {
    TzvTrackList list;
    list.SetFileName(Path(QStringLiteral("old.zvd")));
    list.AddNew()->SetFileName(QStringLiteral("/m/a.mp3"));
    // Changing the file name of a modified list saves it under the old name first; nothing is
    // written under the new name until a save.
    list.SetFileName(Path(QStringLiteral("new.zvd")));
    EXPECT_GT(QFileInfo(Path(QStringLiteral("old.zvd"))).size(), 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("new.zvd"))));

    // A list that was never loaded (nothing changed) leaves the stored file alone.
    const QByteArray stored = ReadBytes(Path(QStringLiteral("old.zvd")));
    TzvTrackList unloaded;
    unloaded.SetFileName(Path(QStringLiteral("old.zvd")));
    unloaded.SetFileName(Path(QStringLiteral("other.zvd")));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("old.zvd"))), stored);
}

} // namespace
