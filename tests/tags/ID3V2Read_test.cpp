// Reading ID3v2.3 and v2.4 tags: header variants, frame flags, broken and hostile sizes, and the
// size check with its repair.

#include "TagFixtures.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "tags/ID3V2Errors_zv.h"
#include "tags/ID3V2_zv.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace fixtures;

namespace {

// Compresses into a buffer of compressBound size and trims it to the length zlib reports; the
// return code is not checked here.
QByteArray Compress(const QByteArray& data) {
    QByteArray out(compressBound(data.size()), '\0');
    uLongf length = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
             data.size());
    out.truncate(length);
    return out;
}

QByteArray BigEndian(quint32 v) {
    QByteArray b;
    id3::AppendBigEndian(b, v);
    return b;
}

QByteArray SyncSafe(quint32 v) {
    QByteArray b;
    id3::AppendSyncSafe(b, v);
    return b;
}

// Inserts a zero after each 0xFF that is last, or is followed by a byte of 0xE0 or above or by a
// zero. RemoveUnsynchronisation undoes exactly this.
QByteArray Unsynchronise(const QByteArray& data) {
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out.append(data[i]);
        if (quint8(data[i]) == 0xFF && (i + 1 == data.size() || quint8(data[i + 1]) >= 0xE0 || data[i + 1] == 0))
            out.append('\0');
    }
    return out;
}

// Reads bytes as a file would be read (not for writing).
struct ReadResult {
    bool found = false;
    TzvID3v2Info info;
    QString title, artist;
    int frames = 0;
};

// Reads from an in-memory buffer under the name "test.mp3". forWriting turns on the tag-size
// check, and report receives any repair text.
ReadResult ReadBytes(const QByteArray& bytes, bool forWriting = false, QString* report = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadResult r;
    TzvID3v2 tag;
    r.found = tag.ReadFromDevice(buffer, "test.mp3", forWriting, report);
    r.info = tag.Info();
    r.frames = tag.FrameCount();
    r.title = tag.ReadTextFrame("TIT2");
    r.artist = tag.ReadTextFrame("TPE1");
    return r;
}

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QString title;
    QString artist;
};

TEST(ID3V2Read, ReadsTagVariants) {
    const QByteArray tit2 = Frame23("TIT2", Latin1Text("Title"));
    const QByteArray tpe1 = Frame23("TPE1", Latin1Text("Artist"));
    // v2.3 extended header with a CRC over the frames.
    QByteArray ext23 = BigEndian(10) + QByteArray("\x80\0", 2) + BigEndian(0) +
                       BigEndian(id3::UpdateCrc(0xFFFFFFFF, tit2 + tpe1));
    // v2.4 extended header: size 12, one flag byte, CRC flag with five 7-bit bytes.
    QByteArray ext24 = SyncSafe(12) + QByteArray("\x01\x20\x05\0\0\0\0\0", 8);
    const QByteArray tit24 = Frame24("TIT2", Latin1Text("Title"));
    const QByteArray tpe24 = Frame24("TPE1", QByteArray(1, '\x03') + QByteArray("Gr\xC3\xBC\xC3\x9F" "e"));
    // Format flag 0x01 puts a four-byte sync-safe data length (7) before the frame data.
    const QByteArray dli = Frame24("TPE1", SyncSafe(7) + Latin1Text("Artist"), 0, 0x01);
    const QByteArray unsyncData = QByteArray(1, '\x01') + QByteArray("\xFF\xFET\0i\0", 6);
    // Flags 0x03 mark the frame as unsynchronised with a data-length indicator; the length given
    // is that of the data before unsynchronisation.
    const QByteArray unsync24 = Frame24("TIT2", SyncSafe(unsyncData.size()) + Unsynchronise(unsyncData), 0, 0x03);
    // An iTunes-style v2.4 frame whose size is stored big-endian (high bit in a size byte).
    const QByteArray bigData = QByteArray(1, '\0') + QByteArray(200, 'x');
    // The size 201 written big-endian ends in 0xC9, whose high bit a sync-safe size never has, so
    // the reader must take it as a plain big-endian size.
    const QByteArray itunes = QByteArray("PRIV") + BigEndian(bigData.size()) + QByteArray(2, '\0') + bigData;
    const QByteArray compressedTitle = Compress(Latin1Text("Packed"));
    const QByteArray compressed23 =
        Frame23("TIT2", BigEndian(155) + compressedTitle, 0, 0x80); // declared size is wrong
    // "first frame displaced by 3 bytes" needs the reader to skip leading zeros to reach the
    // frame. In "flags promising more than the frame holds", flags 0x4D ask for grouping,
    // compression, encryption and length bytes in a 2-byte frame, so that frame is skipped and the
    // next one is still read.
    const ReadCase cases[] = {
        {"v2.3 plain", Tag(3, 0, tit2 + tpe1, 100) + Audio(), "Title", "Artist"},
        {"v2.3 extended header with CRC", Tag(3, 0x40, ext23 + tit2 + tpe1, 50), "Title", "Artist"},
        {"v2.4 extended header", Tag(4, 0x40, ext24 + tit24 + tpe24, 10), "Title", QString::fromUtf8("Grüße")},
        {"extended-header flag without one", Tag(4, 0x40, tit24, 10), "Title", ""},
        {"first frame displaced by 3 bytes", Tag(3, 0, QByteArray(3, '\0') + tit2 + tpe1, 20), "Title", "Artist"},
        {"v2.3 unsynchronised tag",
         Tag(3, 0x80, Unsynchronise(Frame23("TIT2", unsyncData) + tpe1), 20), "Ti", "Artist"},
        {"v2.4 unsynchronised frame with length", Tag(4, 0, unsync24 + dli, 8), "Ti", "Artist"},
        {"v2.4 data-length indicator alone", Tag(4, 0, tit24 + dli), "Title", "Artist"},
        {"v2.4 big-endian frame size", Tag(4, 0, itunes + tit24, 16), "Title", ""},
        {"compressed frame with wrong size", Tag(3, 0, compressed23 + tpe1, 4), "Packed", "Artist"},
        {"frame running past the tag", Tag(3, 0, tit2 + Frame23("TPE1", QByteArray(5000, 'x')).first(40)), "Title",
         ""},
        {"flags promising more than the frame holds",
         Tag(4, 0, Frame24("TIT2", QByteArray("\0a", 2), 0, 0x4D) + tpe24, 4), "", QString::fromUtf8("Grüße")},
        {"empty and encrypted frames skipped",
         Tag(3, 0, Frame23("TIT2", {}) + Frame23("TIT2", QByteArray("\x01xx", 3), 0, 0x40) + tit2), "Title", ""},
        {"padding only", Tag(3, 0, {}, 2048), "", ""},
    };
    for (const auto& c : cases) {
        const ReadResult r = ReadBytes(c.bytes);
        EXPECT_TRUE(r.found) << c.name;
        EXPECT_EQ(r.title, c.title) << c.name;
        EXPECT_EQ(r.artist, c.artist) << c.name;
    }
}

TEST(ID3V2Read, HeaderFacts) {
    const QByteArray tit2 = Frame23("TIT2", Latin1Text("Title"));
    // The extended header declares 30 bytes of padding, matching the tag, and a CRC over the
    // single frame.
    QByteArray ext = BigEndian(10) + QByteArray("\x80\0", 2) + BigEndian(30) + BigEndian(id3::UpdateCrc(0xFFFFFFFF, tit2));
    ReadResult r = ReadBytes(Tag(3, 0x40, ext + tit2, 30) + Audio());
    EXPECT_EQ(r.info.versionMajor, 3);
    // 14 is the 4-byte size field plus the 10 bytes it declares.
    EXPECT_EQ(r.info.extHeaderSize, 14);
    EXPECT_TRUE(r.info.crcPresent);
    EXPECT_TRUE(r.info.crcValid);
    // tagSize covers the extended header, the frames and the padding but not the 10-byte header,
    // which totalSize adds.
    EXPECT_EQ(r.info.tagSize, 14 + tit2.size() + 30);
    EXPECT_EQ(r.info.totalSize, r.info.tagSize + 10);
    EXPECT_EQ(r.info.paddingSize, 30);

    // Offset 13 is the last CRC byte (4 + 2 + 4 + 3); flipping one bit there makes crcValid false.
    ext[13] = ext[13] ^ 1;
    EXPECT_FALSE(ReadBytes(Tag(3, 0x40, ext + tit2, 30)).info.crcValid);

    // A v2.4 footer adds ten bytes to the tag in the file.
    r = ReadBytes(Tag(4, 0x10, Frame24("TIT2", Latin1Text("T")), 10) + QByteArray("3DI\x04\0\x10", 6) + SyncSafe(21) +
                  Audio());
    EXPECT_EQ(r.info.totalSize, r.info.tagSize + 20);
}

TEST(ID3V2Read, NoTagOrUnreadable) {
    EXPECT_FALSE(ReadBytes(Audio()).found);
    // A v2.2 header is reported as no tag rather than as an error, while a header cut to 4 bytes
    // or empty input throws.
    EXPECT_FALSE(ReadBytes(QByteArray("ID3\x02\0\0\0\0\0\x10", 10) + QByteArray(16, '\0')).found) << "v2.2";
    EXPECT_THROW(ReadBytes(QByteArray("ID3\x03", 4)), EV2TagUnreadable);
    EXPECT_THROW(ReadBytes(QByteArray()), EV2TagUnreadable);
    // A tag declared far larger than the file: an error, and nothing allocated for it.
    EXPECT_THROW(ReadBytes(Tag(4, 0, Frame24("TIT2", Latin1Text("x")), 0, 0x0FFFFFFF)), EV2TagUnreadable);
}

TEST(ID3V2Read, MissingFileIsNoTag) {
    TzvID3v2 tag;
    // A missing file reads as no tag instead of throwing.
    EXPECT_FALSE(tag.ReadFromFile("/nonexistent/zevo/file.mp3", false));
    EXPECT_FALSE(tag.TagPresent());
}

// The declared size is checked against where the audio begins when reading for writing.
TEST(ID3V2Read, RepairsTagSize) {
    // Tag's fifth argument sets a declared size that differs from the real contents; real is the
    // header, the frames and 300 bytes of padding.
    const QByteArray frames = Frame23("TIT2", Latin1Text("Title")) + Frame23("TPE1", Latin1Text("Artist"));
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 totalSize; // after the check
        bool logged;
    };
    const qint64 real = 10 + frames.size() + 300;
    // Worked rows: declared frames+100 over 300 zero bytes falls 200 short, so the size is grown
    // to real. Declared frames+150 with no padding reaches 150 bytes into the audio, so it is cut
    // back to the end of the frames. Before "fLaC", the 100 zero bytes are taken into the tag. In
    // "other data after padding", the declared size is kept and nothing is logged.
    const Case cases[] = {
        {"aligned", Tag(3, 0, frames, 300) + Audio(), real, false},
        {"200 too small, zeros then audio", Tag(3, 0, frames, 300, frames.size() + 100) + Audio(), real, true},
        {"too large, into the audio", Tag(3, 0, frames, 0, frames.size() + 150) + Audio(), 10 + frames.size(), true},
        {"zeros behind a non-MPEG tag end", Tag(3, 0, frames, 100, frames.size() + 40) + QByteArray("fLaC") + Audio(),
         10 + frames.size() + 100, true},
        {"other data after padding", Tag(3, 0, frames, 20) + QByteArray("APETAGEX"), 10 + frames.size() + 20, false},
    };
    for (const auto& c : cases) {
        QString report;
        ReadResult r = ReadBytes(c.bytes, true, &report);
        EXPECT_EQ(r.info.totalSize, c.totalSize) << c.name;
        // None of these tags has a footer, so tagSize is always totalSize minus the 10-byte
        // header.
        EXPECT_EQ(r.info.tagSize, c.totalSize - 10) << c.name;
        EXPECT_EQ(!report.isEmpty(), c.logged) << c.name << report.toStdString();
        EXPECT_EQ(r.title, "Title") << c.name;
    }
    // Not for writing: the declared size stays.
    const ReadResult plain = ReadBytes(cases[1].bytes, false);
    // Without forWriting, the declared frames+100 stands unrepaired.
    EXPECT_EQ(plain.info.totalSize, 10 + frames.size() + 100);
}

TEST(ID3V2Read, RepairReportGoesToTheLog) {
    TestHome home;
    TzvLog::Open();
    QTemporaryDir dir;
    const QByteArray frames = Frame23("TIT2", Latin1Text("Title"));
    const qint64 declared = frames.size() + 100;
    const QString path = dir.filePath("short.mp3");
    ASSERT_TRUE(WriteFile(path, Tag(3, 0, frames, 300, declared) + Audio()));
    TzvID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(path, true));
    EXPECT_EQ(tag.Info().totalSize, 10 + frames.size() + 300);
    const QString log = QString::fromUtf8(ReadFile(TzvLog::FilePath()));
    TzvLog::Close();
    EXPECT_TRUE(log.contains("Tag-aligment error in file: " + path)) << log.toStdString();
    // Both sizes in the log are totals including the 10-byte header: the declared one and the
    // repaired one.
    EXPECT_TRUE(log.contains(QString("- Current TagSize: %1").arg(10 + declared)));
    EXPECT_TRUE(log.contains(QString("- Suggested TagSize: %1").arg(10 + frames.size() + 300)));
    EXPECT_TRUE(log.contains("[ID3V2]"));
}

} // namespace
