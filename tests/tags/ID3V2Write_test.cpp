// Writing ID3v2.3 tags: the image, the padding policy, in-place and rewritten saves, and that a
// failed save never loses the file.

#include "TagFixtures.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "tags/ID3V2Errors_zv.h"
#include "tags/ID3V2_zv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace fixtures;

namespace {

// st is zero-filled and stat's result is ignored, so a failed stat gives 0. An unchanged inode
// marks an in-place save, a changed one a rewritten file.
ino_t Inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Makes a 200 KB file at path and reads its tag into tag, changed so that the next save must
// rewrite the whole file (the new title does not fit the padding); original gets the bytes.
void PrepareRewrite(const QString& path, TzvID3v2& tag, QByteArray& original) {
    // Ten bytes of padding cannot hold a 2000-character title, so the next save has to rewrite the
    // file.
    original = Tag(3, 0, Frame23("TIT2", Latin1Text("Old")), 10) + Audio(200000);
    ASSERT_TRUE(WriteFile(path, original));
    ASSERT_TRUE(tag.ReadFromFile(path, true));
    tag.WriteTextFrame("TIT2", QString(2000, 'n'));
}

// Each test gets its own temporary directory, removed together with the fixture.
class ID3V2Write : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ID3V2Write, FileWithoutTagGetsTagWithDefaultPadding) {
    const QString path = Path("plain.mp3");
    const QByteArray audio = Audio(10000);
    ASSERT_TRUE(WriteFile(path, audio));
    TzvID3v2 tag;
    // No tag is found, but the tag still remembers the path, so SaveToFile() without an argument
    // writes to it.
    EXPECT_FALSE(tag.ReadFromFile(path, true));
    tag.WriteTextFrame("TIT2", "Title");
    tag.WriteTextFrame("TSOP", "");
    ASSERT_TRUE(tag.SaveToFile());

    const QByteArray bytes = ReadFile(path);
    const QByteArray tit2 = Frame23("TIT2", QByteArray("\x01\xFF\xFET\0i\0t\0l\0e\0", 13));
    const QByteArray tsop = Frame23("TSOP", QByteArray("\x01\xFF\xFE", 3)); // an empty text keeps its mark
    // A tag written into a file that had none gets 500 bytes of padding.
    const qint64 tagSize = tit2.size() + tsop.size() + 500;
    QByteArray expected("ID3\x03\x00\x00", 6); // no extended header without a CRC
    id3::AppendSyncSafe(expected, quint32(tagSize));
    expected += tit2 + tsop + QByteArray(500, '\0') + audio;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(tag.Info().paddingSize, 500);
}

TEST_F(ID3V2Write, PaddingPolicy) {
    struct Case {
        const char* name;
        int oldPadding;
        int shrink; // bytes the frames shrink by
        bool optimize;
        qint64 newPadding;
        bool inPlace;
    };
    // Worked rows: shrinking by 100 with 300 of padding gives 400, written in place. Padding of
    // 1200 is cut to 500, which forces a rewrite, as does content that outgrows its 5 bytes of
    // padding. With the third option off, the padding is 0 and the file is rewritten even for the
    // same content.
    const Case cases[] = {
        {"shrink 100, padding 300", 300, 100, true, 400, true},
        {"same content", 300, 0, true, 300, true},
        {"padding over 1000 becomes 500", 1200, 0, true, 500, false},
        {"content grew past the padding", 5, -40, true, 500, false},
        {"no padding without optimize", 300, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        const QString path = Path("pad.mp3");
        const QByteArray oldText(200, 'x');
        const QByteArray newText(200 - c.shrink, 'y');
        ASSERT_TRUE(WriteFile(path, Tag(3, 0, Frame23("TIT2", Latin1Text(oldText)), c.oldPadding) + Audio()));
        const ino_t before = Inode(path);
        TzvID3v2 tag;
        tag.SetOptions({true, false, c.optimize});
        ASSERT_TRUE(tag.ReadFromFile(path, true));
        // Frames() gives writable access, so the test swaps the frame data directly.
        tag.Frames()[0].data = Latin1Text(newText);
        ASSERT_TRUE(tag.SaveToFile()) << c.name;
        EXPECT_EQ(tag.Info().paddingSize, c.newPadding) << c.name;
        EXPECT_EQ(Inode(path) == before, c.inPlace) << c.name;
        TzvID3v2 back;
        ASSERT_TRUE(back.ReadFromFile(path, false));
        EXPECT_EQ(back.ReadTextFrame("TIT2"), QString::fromLatin1(newText)) << c.name;
        // The audio after the new tag must be byte for byte the same, whether saved in place or
        // rewritten.
        EXPECT_EQ(ReadFile(path).sliced(back.Info().totalSize), Audio()) << c.name;
    }
}

TEST_F(ID3V2Write, OldTagWithExtendedHeaderKeepsItsLength) {
    // A tag with a 10-byte extended header (as earlier versions wrote them): the header's bytes
    // become padding, so the save stays in place.
    const QString path = Path("inplace.mp3");
    // A 6-byte declared size plus its 4-byte size field makes a 10-byte extended header with
    // padding field 300.
    QByteArray ext("\0\0\0\x06\0\0", 6);
    id3::AppendBigEndian(ext, 300);
    ASSERT_TRUE(WriteFile(path, Tag(3, 0x40, ext + Frame23("TIT2", Latin1Text(QByteArray(400, 'x'))), 300) + Audio()));
    const ino_t before = Inode(path);
    TzvID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(path, true));
    const qint64 total = tag.Info().totalSize;
    tag.Frames()[0].data = Latin1Text(QByteArray(300, 'y'));
    ASSERT_TRUE(tag.SaveToFile());
    // The title shrinks by 100 and the 10-byte extended header is dropped, so padding is 300 + 100
    // + 10 = 410 and totalSize stays the same.
    EXPECT_EQ(tag.Info().paddingSize, 410);
    EXPECT_EQ(tag.Info().totalSize, total);
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(ReadFile(path).sliced(total), Audio());
}

TEST_F(ID3V2Write, Version24SavedAsVersion23WithoutPreservedFrames) {
    const QString path = Path("v24.mp3");
    const QByteArray frames = Frame24("TIT2", QByteArray("\x03T\xC3\xADtulo", 8)) +
                              Frame24("TLEN", Latin1Text("1000"), 0x20) +   // file-alter: discard
                              Frame24("TXXX", Latin1Text("a\0b"), 0x40) +   // tag-alter: discard
                              Frame24("TPE1", Latin1Text("Artist"), 0x10) + // read-only
                              Frame24("TALB", QByteArray("\0Al\xFF\0bum", 8), 0, 0x02); // unsynchronised
    ASSERT_TRUE(WriteFile(path, Tag(4, 0, frames, 64) + Audio()));
    TzvID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(path, true));
    ASSERT_TRUE(tag.SaveToFile());

    const QByteArray bytes = ReadFile(path);
    // The header is rewritten as v2.3 with no flags.
    EXPECT_EQ(bytes.first(6), QByteArray("ID3\x03\x00\x00", 6));
    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_EQ(back.Info().versionMajor, 3);
    EXPECT_EQ(back.Info().extHeaderSize, 0);
    QStringList ids;
    for (const auto& f : back.Frames()) ids << QString::fromLatin1(f.Id());
    // TLEN and TXXX are discarded, while TPE1 keeps its read-only flag. TALB is decoded from
    // unsynchronisation and saved without that flag.
    EXPECT_EQ(ids, QStringList({"TIT2", "TPE1", "TALB"}));
    EXPECT_EQ(back.ReadTextFrame("TIT2"), QString::fromUtf8("Título"));
    EXPECT_TRUE(back.Frames()[1].readOnly);
    EXPECT_EQ(back.ReadTextFrame("TALB"), QString::fromLatin1("Al\xFF" "bum"));
    EXPECT_FALSE(back.Frames()[2].unsynchronisation);
}

TEST_F(ID3V2Write, Crc32InExtendedHeader) {
    const QString path = Path("crc.mp3");
    ASSERT_TRUE(WriteFile(path, Audio()));
    TzvID3v2 tag;
    tag.SetOptions({true, true, true});
    tag.ReadFromFile(path, true);
    tag.WriteTextFrame("TIT2", "Title");
    tag.WriteTextFrame("TPE1", "Artist");
    ASSERT_TRUE(tag.SaveToFile());
    const QByteArray bytes = ReadFile(path);
    // Flag 0x40 announces the extended header: size 10 and flags 0x80 for a CRC. The frames start
    // at offset 24 (10 + 4 + 10), and the CRC at offset 20 is the complement of zlib's crc32 over
    // them.
    EXPECT_EQ(bytes.first(6), QByteArray("ID3\x03\x00\x40", 6));
    EXPECT_EQ(bytes.sliced(10, 6), QByteArray("\0\0\0\x0A\x80\0", 6));
    const QByteArray frameBytes = bytes.sliced(24, tag.Info().tagSize - 14 - tag.Info().paddingSize);
    const quint32 standard = crc32(0, reinterpret_cast<const Bytef*>(frameBytes.constData()), frameBytes.size());
    EXPECT_EQ(id3::ReadBigEndian(bytes.constData() + 20), ~standard);
    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path, false));
    EXPECT_TRUE(back.Info().crcPresent);
    EXPECT_TRUE(back.Info().crcValid);
}

TEST_F(ID3V2Write, ReadOnlyFileIsMadeWritableForItsOwner) {
    TestHome home;
    TzvLog::Open();
    const QString path = Path("ro.mp3");
    ASSERT_TRUE(WriteFile(path, Audio()));
    // Owner and group may only read; the save must add owner write, keep group read, and log that
    // the file was read-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TzvID3v2 tag;
    tag.ReadFromFile(path, true);
    tag.WriteTextFrame("TIT2", "Title");
    ASSERT_TRUE(tag.SaveToFile());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadGroup) << "other permissions kept";
    const QString log = QString::fromUtf8(ReadFile(TzvLog::FilePath()));
    TzvLog::Close();
    EXPECT_TRUE(log.contains("was read-only")) << log.toStdString();
}

TEST_F(ID3V2Write, SymbolicLinkStaysALink) {
    const QString target = Path("target.mp3"), link = Path("link.mp3");
    ASSERT_TRUE(WriteFile(target, Audio()));
    ASSERT_TRUE(QFile::link(target, link));
    TzvID3v2 tag;
    tag.ReadFromFile(link, true);
    tag.WriteTextFrame("TIT2", "Title");
    ASSERT_TRUE(tag.SaveToFile());
    // After the save the link is still a link, and the target carries the new title.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TzvID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(target, false));
    EXPECT_EQ(back.ReadTextFrame("TIT2"), "Title");
}

// The footer flag of a v2.4 header counts only when the footer is there: a save replaces the
// tag (and a real footer) and keeps every byte of audio, whatever the header claims.
TEST_F(ID3V2Write, FooterFlagNeverCostsAudio) {
    const QByteArray frames = Frame24("TIT2", Latin1Text("Old title"));
    QByteArray footer("3DI\x04\x00\x10", 6);
    id3::AppendSyncSafe(footer, quint32(frames.size()));
    // Real MPEG audio often has zero bytes behind the frame header (the side information).
    const QByteArray quiet = (QByteArray("\xFF\xFB\x90\x44", 4) + QByteArray(32, '\0') + QByteArray(381, 'q')).repeated(4);
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray audio;
    };
    const Case cases[] = {
        {"real footer", Tag(4, 0x10, frames) + footer + Audio(), Audio()},
        {"flag without footer", Tag(4, 0x10, frames) + Audio(), Audio()},
        {"flag without footer, quiet audio", Tag(4, 0x10, frames) + quiet, quiet},
    };
    for (const auto& c : cases) {
        const QString path = Path("footer.mp3");
        ASSERT_TRUE(WriteFile(path, c.file));
        TzvID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(path, true)) << c.name;
        tag.WriteTextFrame("TIT2", "New title");
        ASSERT_TRUE(tag.SaveToFile()) << c.name;
        TzvID3v2 back;
        ASSERT_TRUE(back.ReadFromFile(path, false)) << c.name;
        EXPECT_EQ(back.ReadTextFrame("TIT2"), "New title") << c.name;
        EXPECT_EQ(ReadFile(path).sliced(back.Info().totalSize), c.audio) << c.name;
    }
}

// A full disk (here: a file-size limit) while the file is rewritten leaves the old file as it was.
TEST_F(ID3V2Write, FailedRewriteKeepsTheOldFile) {
    const QString path = Path("full.mp3");
    TzvID3v2 tag;
    QByteArray original;
    PrepareRewrite(path, tag, original);

    // The file-size limit of 100000 bytes is below the 200 KB rewrite. SIGXFSZ is ignored so that
    // the write fails with an error instead of ending the process; the limit and the handler are
    // restored afterwards.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = 100000;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(tag.SaveToFile(), EV2WriteFailOpen);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFile(path), original);
    // Listing hidden files too shows that no temporary copy is left beside the file.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"full.mp3"}));
}

// A save killed while it writes the new copy (here by the file-size limit's signal) leaves the
// old file as it was and no copy beside it.
TEST_F(ID3V2Write, KilledRewriteLeavesNoCopyBehind) {
    const QString path = Path("killed.mp3");
    TzvID3v2 tag;
    QByteArray original;
    PrepareRewrite(path, tag, original);

    // Forking lets the default action of SIGXFSZ kill only the child. Core dumps are turned off so
    // none is written.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {
            100000, 100000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        struct rlimit noCore {
            0, 0
        };
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            tag.SaveToFile();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was expected to be killed";
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"killed.mp3"}));
}

// A tag that never read a file, or whose read of a missing file failed, has no path to save to.
TEST_F(ID3V2Write, SaveWithoutFileReadIsRefused) {
    TzvID3v2 tag;
    EXPECT_FALSE(tag.SaveToFile());
    EXPECT_FALSE(tag.ReadFromFile(Path("missing.mp3"), true));
    EXPECT_FALSE(tag.SaveToFile());
}

} // namespace
