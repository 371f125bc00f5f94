// ZevoTool list dump / build, run as the program itself.

#include "LibraryTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// One run of the tool: its exit code and all it wrote to standard output and standard error.
struct ToolRun {
    int exitCode;
    QByteArray out, err;
};

class ListCommandTest : public ::testing::Test {
protected:
    // Starts the built ZevoTool with args and writes input to its standard input. Closing the
    // write channel lets a command that reads to the end of input finish. It waits up to 60
    // seconds; a failed start or a timeout marks the test failed but still returns whatever code
    // and output the process has.
    ToolRun Tool(const QStringList& args, const QByteArray& input = {}) {
        QProcess process;
        process.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates or truncates name in the test home and returns its full path. The QFile closes when
    // it leaves scope, so the bytes are on disk before the path is used.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = home_.Path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Splits tool output at newlines and drops empty pieces, such as the one after the last
    // newline. Each remaining line is parsed as a JSON object; a line that is not an object
    // becomes an empty object, and its expected field checks then fail.
    static std::vector<QJsonObject> Lines(const QByteArray& out) {
        std::vector<QJsonObject> objects;
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty()) objects.push_back(QJsonDocument::fromJson(line).object());
        return objects;
    }
    TestHome home_;
};

// A record with a non-ASCII artist and non-zero VRMS, FileDate and Rating, so that a lost or
// mangled field shows up. The stored Format is not what the dump shows: the checks expect a format
// taken from the file extension.
FixtureRecord Record(const char* file, const char* states) {
    FixtureRecord r;
    r.FileName = QString::fromUtf8(file);
    r.Artist = QStringLiteral("Artïst");
    r.Title = QStringLiteral("Title");
    r.States = QString::fromLatin1(states);
    r.Format = QStringLiteral("STORED");
    r.VRMS = 3.5;
    r.FileDate = 45123.75;
    r.Rating = 2;
    return r;
}

// Both records are written with the state string "00000001" in every layout. Below 24000 the
// states are not written at all, so the expected value for 23000 comes from the reader alone. The
// ogg record always adds the tsTagReadOnly bit, and VRMS is 0 wherever the layout has no VRMS
// field.
TEST_F(ListCommandTest, DumpReadsEveryLayout) {
    const struct {
        qint64 version;
        quint16 mp3States, oggStates;
        double vrms;
    } layouts[] = {
        {23000, 10, 10 | (1 << tsTagReadOnly), 0},
        {24000, 1 << 7, (1 << 7) | (1 << tsTagReadOnly), 0},
        {25000, 1 << 7, (1 << 7) | (1 << tsTagReadOnly), 3.5},
        {30000, 1 << 7, (1 << 7) | (1 << tsTagReadOnly), 3.5},
        {30001, 1 << 7, (1 << 7) | (1 << tsTagReadOnly), 3.5},
    };
    // Every layout overwrites the same list.zvd, and SCOPED_TRACE names the version that failed.
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.version);
        const QString file = Write(
            QStringLiteral("list.zvd"),
            WriteFixture(layout.version, {Record("/m/a.MP3", "00000001"), Record("/m/b.ogg", "00000001")}));
        const ToolRun run = Tool({QStringLiteral("list"), QStringLiteral("dump"), file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto lines = Lines(run.out);
        // One header line plus one line for each of the two records.
        ASSERT_EQ(lines.size(), 3u);
        // The header is compared as raw bytes, so key order and spacing are checked as well, not
        // just the values.
        EXPECT_EQ(run.out.left(run.out.indexOf('\n')),
                  QByteArray("{\"FileVersion\": ") + QByteArray::number(layout.version) + ", \"Count\": 2}");
        EXPECT_EQ(lines[1][QLatin1String("FileExt")].toString(), QStringLiteral(".MP3"));
        EXPECT_EQ(lines[1][QLatin1String("Format")].toString(), QStringLiteral("MP3"));
        EXPECT_EQ(lines[1][QLatin1String("State")].toInt(), layout.mp3States);
        EXPECT_EQ(lines[2][QLatin1String("Format")].toString(), QStringLiteral("VORBIS"));
        EXPECT_EQ(lines[2][QLatin1String("State")].toInt(), layout.oggStates);
        EXPECT_EQ(lines[1][QLatin1String("Artist")].toString(), QStringLiteral("Artïst"));
        EXPECT_EQ(lines[1][QLatin1String("VRMS")].toDouble(), layout.vrms);
        EXPECT_EQ(lines[1][QLatin1String("FileDate")].toDouble(), 45123.75);
        EXPECT_EQ(lines[1][QLatin1String("CDDrive")].toInt(), -1);
        // The record object must have exactly 21 keys, so an added or dropped field fails here.
        EXPECT_EQ(lines[1].keys().size(), 21);
    }
}

// The odd record holds quotes, a backslash, a tab, a line break, a control character, an emoji and
// a lone surrogate, plus a NaN VRMS. Its FileDate of 0.1 + 0.2 is not exactly 0.3, so the double
// must be written at full precision to come back unchanged.
TEST_F(ListCommandTest, DumpBuildDumpIsIdentical) {
    FixtureRecord odd = Record("/m/\"quoted\" \\ back.mp3", "1111111111");
    odd.Title =
        QStringLiteral("tab\there, line\nbreak, \x01, emoji 🎵, lone ") + QChar(0xD800) + QStringLiteral("!");
    odd.Comment = QStringLiteral("  kept as stored  ");
    odd.VRMS = std::numeric_limits<double>::quiet_NaN();
    odd.FileDate = 0.1 + 0.2;
    // The same dump is built into the Database list and into the Radio list, and the two results
    // are checked differently.
    for (const char* name : {"Database", "Radio"}) {
        SCOPED_TRACE(name);
        const QString file =
            Write(QStringLiteral("in.zvd"), WriteFixture(30000, {odd, Record("http://x/live", "01")}));
        const QString args = QStringLiteral("--list-name=") + QLatin1String(name);
        const ToolRun first = Tool({QStringLiteral("list"), QStringLiteral("dump"), file});
        ASSERT_EQ(first.exitCode, 0);
        const QString out = home_.Path() + QStringLiteral("/out.zvd");
        // The first dump's standard output becomes the build's standard input: dump, then build,
        // then dump again.
        const ToolRun build = Tool({QStringLiteral("list"), QStringLiteral("build"), out, args}, first.out);
        ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
        EXPECT_TRUE(build.err.contains("Wrote 2 records to")) << build.err.toStdString();
        const ToolRun second = Tool({QStringLiteral("list"), QStringLiteral("dump"), out});
        ASSERT_EQ(second.exitCode, 0);
        // For the Database list the second dump must be byte-identical to the first, including the
        // escaped texts and the NaN.
        if (QLatin1String(name) == QLatin1String("Database")) {
            EXPECT_EQ(second.out, first.out);
        } else {
            // The radio list stores no states: only the read-only mark comes back.
            const auto lines = Lines(second.out);
            ASSERT_EQ(lines.size(), 3u);
            // The file record's "1111111111" states come back as 0, and the stream record keeps
            // only the read-only bit.
            EXPECT_EQ(lines[1][QLatin1String("State")].toInt(), 0);
            EXPECT_EQ(lines[2][QLatin1String("State")].toInt(), 1 << tsTagReadOnly);
        }
    }
}

// Dropping the last 3 bytes cuts the second record short. The message still counts 2 records.
// Without --partial nothing is printed; with it the header and both record lines are printed, but
// the exit code stays 1.
TEST_F(ListCommandTest, PartlyReadAndMissingFiles) {
    const QByteArray whole = WriteFixture(30000, {Record("/m/a.mp3", "0"), Record("/m/b.mp3", "0")});
    const QString file = Write(QStringLiteral("cut.zvd"), whole.first(whole.size() - 3));
    const ToolRun cut = Tool({QStringLiteral("list"), QStringLiteral("dump"), file});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.out.isEmpty()); // checked before anything is printed
    EXPECT_TRUE(cut.err.contains("could only be read in part (2 records)")) << cut.err.toStdString();
    const ToolRun partial =
        Tool({QStringLiteral("list"), QStringLiteral("dump"), file, QStringLiteral("--partial")});
    EXPECT_EQ(partial.exitCode, 1);
    EXPECT_EQ(Lines(partial.out).size(), 3u); // what was read, the last record in part
    EXPECT_TRUE(partial.err.contains("could only be read in part")) << partial.err.toStdString();

    // A missing file gives exit code 1, a message that starts with the tool prefix and the path,
    // and empty standard output.
    const ToolRun missing =
        Tool({QStringLiteral("list"), QStringLiteral("dump"), home_.Path() + QStringLiteral("/no.zvd")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("ZevoTool list: " + home_.Path().toUtf8() + "/no.zvd: file not found"))
        << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    // With no file argument the result is a usage error, exit code 2, which is kept apart from the
    // 1 of a read failure.
    const ToolRun usage = Tool({QStringLiteral("list"), QStringLiteral("dump")});
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(ListCommandTest, BuildRefusesBadRecordsAndWritesNothing) {
    const QString out = Write(QStringLiteral("keep.zvd"), "old");
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"{\"FileName\": \"/a.mp3\"}\n{\"Titel\": \"x\"}\n", "Line 2: unknown field \"Titel\""},
        {"{\"FileName\": 5}\n", "Line 1: \"FileName\" must be a text"},
        {"{\"Rating\": 2.5}\n", "Line 1: \"Rating\" must be a whole number"},
        {"{\"State\": 70000}\n", "Line 1: \"State\" must be a whole number from 0 to 65535"},
        {"{\"FileName\": \"/a.mp3\"\n", "Line 1: \"}\" expected"},
        {"[1, 2]\n", "Line 1: \"{\" expected"},
        {"{\"Title\": true}\n", "Line 1: a value must be a text or a number"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool({QStringLiteral("list"), QStringLiteral("build"), out}, c.input);
        EXPECT_EQ(run.exitCode, 1) << c.input;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(ReadBytes(out), QByteArray("old"));
    }
    // No records (a failed command in a pipe) writes nothing, unless an empty list is meant:
    // then it is a 0-byte file.
    const ToolRun empty = Tool({QStringLiteral("list"), QStringLiteral("build"), out}, "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("no records on standard input; nothing was written")) << empty.err.toStdString();
    EXPECT_TRUE(empty.err.contains("--allow-empty")) << empty.err.toStdString();
    EXPECT_EQ(ReadBytes(out), QByteArray("old"));
    // An unknown list name exits with 2, like a usage error. The input is a valid "{}" so that
    // only the name can cause the refusal.
    const ToolRun unknown = Tool(
        {QStringLiteral("list"), QStringLiteral("build"), out, QStringLiteral("--list-name=Radi0")}, "{}\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown list \"Radi0\": use one of Database, Queue, Radio"))
        << unknown.err.toStdString();
    EXPECT_EQ(ReadBytes(out), QByteArray("old"));
    // With --allow-empty and empty input, the old file is replaced by a 0-byte file and the exit
    // code is 0.
    const ToolRun allowed =
        Tool({QStringLiteral("list"), QStringLiteral("build"), out, QStringLiteral("--allow-empty")}, "");
    EXPECT_EQ(allowed.exitCode, 0);
    EXPECT_TRUE(allowed.err.contains("Wrote 0 records")) << allowed.err.toStdString();
    EXPECT_EQ(QFileInfo(out).size(), 0);
}

// A file that is not a list (binary junk, or text) prints its error and nothing else.
TEST_F(ListCommandTest, DumpOfANonListPrintsOnlyTheError) {
    // 5000 bytes of 0xFF, of zero, and of the letter n: each must fail as a partial read, with
    // nothing on standard output.
    for (const char c : {'\xFF', '\0', 'n'}) {
        const ToolRun run =
            Tool({QStringLiteral("list"), QStringLiteral("dump"), Write("junk.zvd", QByteArray(5000, c))});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("could only be read in part")) << run.err.toStdString();
    }
}

} // namespace
