// The folder scan: which files join the list, a stop halfway, what it skips and says so, the
// path shortening of the progress display, and "ZevoTool scan" run as the program itself.

#include "LibraryTestSupport.h"
#include "MaintenanceTestSupport.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "core/Util_zv.h"
#include "library/FileLookout_zv.h"
#include "library/PublicDM.h"
#include "library/TrackTags_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

class FileLookoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        music_ = home_.Path() + QStringLiteral("/music/");
        QDir().mkpath(music_);
        TzvLog::Open();
        list_.SetName(QStringLiteral("Database"));
        list_.SetUnique(true);
    }
    void TearDown() override {
        TzvLog::Close();
        TzvPublicDataModule::SetHooks({});
    }
    /// A tagged file of size bytes below the music folder (folders made as needed).
    QString File(const QString& relative, int size) {
        const QString path = music_ + relative;
        QDir().mkpath(QFileInfo(path).path());
        QByteArray bytes = Tag(3, 0, Frame23("TIT2", Latin1Text("Song")), 50);
        bytes += Audio(int(size - bytes.size()));
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < list_.Count(); ++i)
            names << list_.Get(i)->FileName().mid(music_.size());
        return names;
    }

    TestHome home_;
    CapturedBoxes boxes_;
    QString music_;
    TzvTrackList list_;
};

/// Stops the scan once stopAfter files were found.
class StoppingProgress : public IzvSearchProgress {
public:
    explicit StoppingProgress(int stopAfter) : stopAfter_(stopAfter) {}
    void ShowFolder(const QString& folder) override { folders << folder; }
    void ShowCount(int found, int read) override {
        lastFound = found;
        lastRead = read;
    }
    bool Cancelled() const override { return stopAfter_ > 0 && lastFound >= stopAfter_; }
    QStringList folders;
    int lastFound = 0;
    int lastRead = 0;

private:
    int stopAfter_;
};

TEST_F(FileLookoutTest, AddsNewPlayableFilesAboveTheMinimumSizeOnce) {
    File(QStringLiteral("a.mp3"), 4000);          // too small
    File(QStringLiteral("b.mp3"), 1 << 20);       // added
    File(QStringLiteral("c.txt"), 1 << 20);       // not a stream format
    File(QStringLiteral("sub/d.flac"), 6000);     // already listed (other case)
    File(QStringLiteral("sub/deep/e.ogg"), 6000); // added
    File(QStringLiteral("sub/deep/f.mp3"), 5120); // exactly the minimum: skipped
    list_.AddNew()->SetFileName(music_ + QStringLiteral("SUB/D.FLAC"));
    MessageProbe probe;
    probe.Take(ZM_TRACKLISTCHANGED);

    StoppingProgress progress(0);
    const int count = TzvFileLookout::Instance().SearchFolder(list_, music_, &progress);
    EXPECT_EQ(count, 2);
    QStringList names = Names().mid(1);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("b.mp3"), QStringLiteral("sub/deep/e.ogg")}));
    EXPECT_EQ(progress.lastRead, 2);
    EXPECT_TRUE(progress.folders.contains(music_ + QStringLiteral("sub/"))) << "the folder being left";
    EXPECT_EQ(list_.Get(1)->Title(), QStringLiteral("Song")) << "tags are read during the scan";
    EXPECT_EQ(probe.Take(ZM_TRACKLISTCHANGED).size(), 1u) << "one notification per scan";
    EXPECT_FALSE(TzvFileLookout::Instance().LastScanCancelled());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Started searching for new files in path: ") + music_));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Finished searching for new files, found: 2")));

    // A second scan finds nothing new.
    EXPECT_EQ(TzvFileLookout::Instance().SearchFolder(list_, music_), 0);
    EXPECT_EQ(list_.Count(), 3);
}

TEST_F(FileLookoutTest, AStopHalfwayKeepsWhatWasFound) {
    for (int folder = 0; folder < 8; ++folder)
        for (int i = 0; i < 10; ++i)
            File(QStringLiteral("f%1/deeper/t%2.mp3").arg(folder).arg(i), 6000);
    StoppingProgress progress(25);
    const int count = TzvFileLookout::Instance().SearchFolder(list_, music_, &progress);
    EXPECT_TRUE(TzvFileLookout::Instance().LastScanCancelled());
    EXPECT_GE(count, 25) << "every file found before the stop is added";
    EXPECT_LT(count, 80);
    EXPECT_EQ(list_.Count(), count);
    EXPECT_EQ(progress.lastRead, count);
    for (int i = 0; i < list_.Count(); ++i)
        EXPECT_TRUE(QFile::exists(list_.Get(i)->FileName()));
    EXPECT_FALSE(LogText().contains(QStringLiteral("Finished searching"))) << "no finish line after a stop";

    // The next scan picks up the rest.
    EXPECT_EQ(TzvFileLookout::Instance().SearchFolder(list_, music_), 80 - count);
}

/// An entry whose name is not valid UTF-8 ("caf\xe9" + suffix) in folder, for the life of the
/// object (the test's folder cannot remove it by its decoded name): a file of 6000 bytes, or a
/// folder holding one.
class Latin1Named {
public:
    Latin1Named(const QString& folder, const char* suffix, bool isFolder)
        : path_(QFile::encodeName(folder) + "/caf\xe9" + suffix), isFolder_(isFolder) {
        if (isFolder) {
            EXPECT_EQ(::mkdir(path_.constData(), 0755), 0);
        }
        const int fd = ::open(File().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 6000), 0);
        ::close(fd);
    }
    ~Latin1Named() {
        ::unlink(File().constData());
        if (isFolder_) ::rmdir(path_.constData());
    }

private:
    QByteArray File() const { return isFolder_ ? path_ + "/inside.mp3" : path_; }
    QByteArray path_;
    bool isFolder_;
};

// A file that cannot be read within the bound (4 GB of nothing named .mp3, sparse: it costs no
// disk) is skipped and named, as are names that are not valid UTF-8; the good file joins. A stop
// while such a file is read ends the scan at once.
TEST_F(FileLookoutTest, SkipsWhatCannotBeReadAndSaysWhy) {
    File(QStringLiteral("good.mp3"), 6000);
    QFile big(music_ + QStringLiteral("nothing.mp3"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(4) << 30));
    big.close();
    const Latin1Named badFile(music_, ".mp3", false);
    const Latin1Named badFolder(music_, "", true);
    TzvFileLookout& lookout = TzvFileLookout::Instance();
    lookout.SetReadBoundMs(2000);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(lookout.SearchFolder(list_, music_), 1);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("good.mp3")});
    const TzvScanSkips& skips = lookout.LastScanSkips();
    EXPECT_EQ(skips.Count, 3);
    const QString summary = skips.Summary();
    const QString bad = QStringLiteral("caf") + QChar::ReplacementCharacter;
    for (const QString& part : {QStringLiteral("Skipped 3: "),
                                music_ + QStringLiteral("nothing.mp3 (reading it took longer than 2 s)"),
                                music_ + bad + QStringLiteral(".mp3 (the name is not valid UTF-8)"),
                                music_ + bad + QStringLiteral(" (the name is not valid UTF-8)")})
        EXPECT_TRUE(summary.contains(part)) << summary.toStdString() << "\nlacks " << part.toStdString();
    EXPECT_TRUE(LogText().contains(summary));

    // Stopped while such a file is read (here after the folder was walked): the scan ends well
    // before the bound would.
    const QString alone = music_ + QStringLiteral("alone/");
    ASSERT_TRUE(QDir().mkpath(alone));
    ASSERT_TRUE(QFile::rename(big.fileName(), alone + QStringLiteral("nothing.mp3")));
    lookout.SetReadBoundMs(60000);
    StoppingProgress stop(1);
    clock.restart();
    EXPECT_EQ(lookout.SearchFolder(list_, alone, &stop), 0);
    EXPECT_TRUE(lookout.LastScanCancelled());
    EXPECT_LT(clock.elapsed(), 15000);
    lookout.SetReadBoundMs(20000);
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

TEST_F(FileLookoutTest, FolderLinksDoNotMakeTheScanLoop) {
    File(QStringLiteral("x/a.mp3"), 6000);
    ASSERT_TRUE(QFile::link(music_, music_ + QStringLiteral("x/loop")));
    EXPECT_EQ(TzvFileLookout::Instance().SearchFolder(list_, music_), 1);
}

TEST(ShortenPath, DropsFoldersFromTheLeftThenTheDriveThenTheFolderPart) {
    const auto length = [](const QString& s) { return int(s.size()); };
    const struct {
        const char* full;
        int width;
        const char* expected;
    } cases[] = {
        {"C:\\Music\\Beatles\\Help\\x.mp3", 27, "C:\\Music\\Beatles\\Help\\x.mp3"},
        {"C:\\Music\\Beatles\\Help\\x.mp3", 26, "C:\\...\\Beatles\\Help\\x.mp3"},
        {"C:\\Music\\Beatles\\Help\\x.mp3", 20, "C:\\...\\Help\\x.mp3"},
        {"C:\\Music\\Beatles\\Help\\x.mp3", 15, "C:\\...\\x.mp3"},
        {"C:\\Music\\Beatles\\Help\\x.mp3", 10, "...\\x.mp3"},
        {"C:\\Music\\Beatles\\Help\\x.mp3", 8, "x.mp3"},
        {"/home/user/Music/x.mp3", 22, "/home/user/Music/x.mp3"},
        {"/home/user/Music/x.mp3", 21, "/.../user/Music/x.mp3"},
        {"/home/user/Music/x.mp3", 20, "/.../Music/x.mp3"},
        {"/home/user/Music/x.mp3", 12, "/.../x.mp3"},
        {"/home/user/Music/x.mp3", 9, ".../x.mp3"},
        {"/home/user/Music/x.mp3", 8, "x.mp3"},
        {"x.mp3", 1, "x.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TzvFileLookout::ShortenPath(QString::fromUtf8(c.full), c.width, length),
                  QString::fromUtf8(c.expected))
            << c.full << " in " << c.width;
}

// ---- ZevoTool scan.

struct ToolRun {
    int exitCode;
    QString out, err;
};

/// Runs ZevoTool; withoutOverride runs it without the right to read what its modes forbid, which
/// root otherwise has (so that an unreadable folder is one also for root).
ToolRun Tool(const QStringList& args, bool withoutOverride = false) {
    QProcess process;
    const QString tool = QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool");
    if (withoutOverride && ::geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), tool} +
                          args);
    else
        process.start(tool, args);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

int StoredCount(const QString& path) {
    TzvTrackList list;
    list.SetFileName(path);
    list.LoadFromFile();
    return list.Count();
}

TEST_F(FileLookoutTest, ToolScanRefusesZevosLibraryWhileZevoRuns) {
    File(QStringLiteral("a.mp3"), 6000);
    File(QStringLiteral("sub/b.ogg"), 6000);
    const QString library = DataFolder() + QStringLiteral("Default.zvd");
    {
        // Zevo holds this lock while it runs.
        QLockFile zevo(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Zevo.lock"));
        ASSERT_TRUE(zevo.tryLock(0));
        const ToolRun refused = Tool({QStringLiteral("scan"), music_});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("Zevo is running"))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(library)) << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(library));

        // Another list is no business of the running Zevo.
        const QString other = home_.Path() + QStringLiteral("/other.zvd");
        const ToolRun elsewhere = Tool({QStringLiteral("scan"), music_, QStringLiteral("--list"), other});
        EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err.toStdString();
        EXPECT_EQ(StoredCount(other), 2);
    }
    const ToolRun run = Tool({QStringLiteral("scan"), music_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Added 2 files in "))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(u'\r')) << "no progress line when the output is not a terminal";
    EXPECT_EQ(StoredCount(library), 2);
    // Scanning again adds nothing and keeps the list.
    EXPECT_TRUE(Tool({QStringLiteral("scan"), music_}).out.startsWith(QStringLiteral("Added 0 files")));
    EXPECT_EQ(StoredCount(library), 2);
}

// The tool prints what the scan skipped and why: a folder it may not read, a name that is not
// valid UTF-8.
TEST_F(FileLookoutTest, ToolScanNamesWhatItSkipped) {
    File(QStringLiteral("good.mp3"), 6000);
    File(QStringLiteral("locked/hidden.mp3"), 6000);
    const Latin1Named badFile(music_, ".mp3", false);
    ASSERT_TRUE(QFile::setPermissions(music_ + QStringLiteral("locked"), {}));
    const QString list = home_.Path() + QStringLiteral("/scanned.zvd");
    const ToolRun run = Tool({QStringLiteral("scan"), music_, QStringLiteral("--list"), list}, true);
    QFile::setPermissions(music_ + QStringLiteral("locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Added 1 files in "))) << run.out.toStdString();
    const QString skipped = run.out.section(u'\n', 1, 1);
    EXPECT_TRUE(skipped.startsWith(QStringLiteral("Skipped 2: "))) << run.out.toStdString();
    EXPECT_TRUE(
        skipped.contains(music_ + QStringLiteral("locked/ (the folder cannot be read: Permission denied)")))
        << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("caf") + QChar::ReplacementCharacter +
                                 QStringLiteral(".mp3 (the name is not valid UTF-8)")))
        << skipped.toStdString();
}

} // namespace
