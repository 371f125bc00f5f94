/*
 * Checks the core helpers against fixed examples: time and name formatting, text search, version
 * comparison, environment expansion, the program's folders and temporary files, code-page and
 * byte-order-mark conversions, the binary stream reader and writer, the log file and message box
 * texts. Tests that touch the disk create a TestHome so every folder lies in a fresh home of their
 * own. The log tests follow the order the log needs: Open before any WriteLog, all writer threads
 * joined, then Close before the files are read back. Each failing case streams its input so the
 * report names it.
 */
#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Streams_zv.h"
#include "core/Util_zv.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

// Minutes are not folded into hours, so 3725 s is 62 min 5 s and gives "62:05"; a negative count
// is shown as "0:00".
TEST(Util, FormatSeconds) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {75, "1:15"}, {600, "10:00"}, {3725, "62:05"}, {-5, "0:00"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(FormatSeconds(n), QLatin1String(text)) << n;
}

TEST(Util, FileAndFolderNames) {
    EXPECT_EQ(SafeFileName(QStringLiteral("  AC/DC: Back\\in <Black>? \"x\"|*  ")),
              QStringLiteral("AC_DC_ Back_in _Black__ _x___"));
    // A drive-letter colon survives ("C:/") while later colons and question marks do not; a
    // backslash is replaced instead of read as a separator; doubled slashes collapse; a "."
    // segment becomes "_"; outer spaces are trimmed; and the result always ends with "/".
    const std::pair<const char*, const char*> folders[] = {
        {"C:/Music/Best of: 1990?", "C:/Music/Best of_ 1990_/"},
        {" Artist/Album ", "Artist/Album/"},
        {"Artist\\Album", "Artist_Album/"},
        {"a//b/./c", "a/b/_/c/"},
        {"/_x", "/_x/"}, // no drive letter: the underscore stays
    };
    for (const auto& [in, out] : folders) EXPECT_EQ(SafeFolderPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // Only the last extension goes, and the dot in the folder "a.b" is not taken for one.
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/music/a.b/Song.live.mp3")), QStringLiteral("Song.live"));
}

TEST(Util, TextSearch) {
    // Each part is trimmed and empty parts are kept, including the one after the trailing
    // separator, so five parts come back.
    EXPECT_EQ(SplitText(QStringLiteral(" a ; b;;c;"), u';'), (QStringList{"a", "b", "", "c", ""}));
    // Positions are 1-based and 0 means not found. "STRASSE" at 5 is not a match because ß is not
    // folded to "SS"; the first hit is "Straße" at 18 (13 characters of "Die STRASSE, " plus "die
    // ").
    EXPECT_EQ(FindText(QStringLiteral("straße"), QStringLiteral("Die STRASSE, die Straße"), 1), 18);
    // Case is ignored for letters beyond ASCII: "ÄRZTE" finds "ärzte" at position 5.
    EXPECT_EQ(FindText(QStringLiteral("ÄRZTE"), QStringLiteral("die ärzte"), 1), 5);
    // The search starts at and includes the given position: from 3 in "banana" the first "a" is at
    // 4.
    EXPECT_EQ(FindText(QStringLiteral("a"), QStringLiteral("banana"), 3), 4);
    // An empty needle and a start position of 0 both give 0.
    EXPECT_EQ(FindText(QString(), QStringLiteral("x"), 1), 0);
    EXPECT_EQ(FindText(QStringLiteral("x"), QStringLiteral("x"), 0), 0);
    // In "a-b-c" the dashes sit at 2 and 4; the result is the last hit at or before the given
    // position, so 5 gives 4 and 3 gives 2.
    EXPECT_EQ(LastPosition(QStringLiteral("-"), QStringLiteral("a-b-c"), 5, false), 4);
    EXPECT_EQ(LastPosition(QStringLiteral("-"), QStringLiteral("a-b-c"), 3, false), 2);
    // With the last argument true "B" matches the "b" at 3; with false the case must agree and
    // nothing is found.
    EXPECT_EQ(LastPosition(QStringLiteral("B"), QStringLiteral("a-b-c"), 5, true), 3);
    EXPECT_EQ(LastPosition(QStringLiteral("B"), QStringLiteral("a-b-c"), 5, false), 0);
}

TEST(Util, SimilarityPercent) {
    // An empty text scores 0, an identical one 100, and texts that differ only in case score 0, so
    // the comparison keeps case.
    EXPECT_EQ(SimilarityPercent(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(SimilarityPercent(QStringLiteral("Abbey Road"), QStringLiteral("Abbey Road")), 100);
    EXPECT_EQ(SimilarityPercent(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // A text that starts with the whole other text scores somewhere between 30 and 100, not 100.
    const int close = SimilarityPercent(QStringLiteral("Abbey Road (Remastered)"), QStringLiteral("Abbey Road"));
    EXPECT_GT(close, 30);
    EXPECT_LT(close, 100);
    // Texts longer than 255 characters are compared over their whole length.
    const QString longA = QString(300, u'a') + QStringLiteral("xyz");
    // Both texts are 303 characters long.
    EXPECT_EQ(SimilarityPercent(longA, longA), 100);
}

TEST(Util, VersionsAndEnvironment) {
    // Each tuple is (a, b, whether a is older than b); an equal version is not older, and an empty
    // one is older than any real one.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"2.9.1.0", "3.0.0.0", true}, {"3.0.0.0", "3.0.0.0", false}, {"3.0.1.0", "3.0.0.5", false},
        {"", "3.0.0.0", true},         {"3.x.0.0", "3.1.0.0", false}, {"2.x.0.0", "3.0.0.0", true}, {"2.9", "3.0.0.0", true},
        {"3", "3.0.0.0", false}};
    for (const auto& [a, b, older] : cases) EXPECT_EQ(IsOlderVersion(QLatin1String(a), QLatin1String(b)), older) << a;

    // The test sets one variable and removes the other itself, so the results do not depend on the
    // environment it runs in.
    qputenv("ZV_TEST_VAR", "value");
    qunsetenv("ZV_UNSET_VAR");
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("%ZV_TEST_VAR%/x")), QStringLiteral("value/x"));
    // A reference to a variable that is not set is left as written, percent signs included, while
    // the set one after it is still expanded.
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("a%ZV_UNSET_VAR%b%ZV_TEST_VAR%")), QStringLiteral("a%ZV_UNSET_VAR%bvalue"));
    // A lone percent sign without a closing one is left untouched.
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("50% off")), QStringLiteral("50% off"));
}

TEST(Util, FoldersAndTemporaryFiles) {
    TestHome home;
    // TestHome points XDG_DATA_HOME into its own folder, and the data folder is the "Zevo" folder
    // below it, with a trailing slash.
    EXPECT_EQ(DataFolder(), home.Path() + QStringLiteral("/XDG_DATA_HOME/Zevo/"));
    EXPECT_TRUE(QDir(LogFolder()).exists());
    EXPECT_TRUE(TempFolder().endsWith(QStringLiteral("/Zevo/Temp/")));
    // The name is also created as a file, which is why the second call below cannot return the
    // same name.
    const QString temp = UniqueTempFileName(TempFolder());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral("zv")));
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_NE(UniqueTempFileName(TempFolder()), temp);
    // A file that does not exist has the date 0.
    EXPECT_EQ(GetFileDate(TempFolder() + QStringLiteral("missing")), 0);
    const double date = GetFileDate(temp);
    // Dates are counted in days, so the tolerance of 1/24 is one hour.
    EXPECT_NEAR(date, DateTimeToDouble(QDateTime::currentDateTime()), 1.0 / 24);
    EXPECT_LE(std::abs(DoubleToDateTime(date).secsTo(QFileInfo(temp).lastModified())), 1);
    // Day 0 is 1899-12-30: the next day counts 1.0 and noon adds 0.5.
    EXPECT_EQ(DateTimeToDouble(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);

    QStringList files;
    // The two temporary files from above sit at the top level; this adds a folder with one more
    // file inside it.
    QDir().mkpath(TempFolder() + QStringLiteral("sub"));
    QFile(TempFolder() + QStringLiteral("sub/deep.txt")).open(QIODevice::WriteOnly);
    // Without recursion only the two top-level files are listed, and the folder itself is not
    // counted; with recursion deep.txt makes 3.
    ListFiles(TempFolder(), false, files);
    EXPECT_EQ(files.size(), 2);
    files.clear();
    ListFiles(TempFolder(), true, files);
    EXPECT_EQ(files.size(), 3);
}

TEST(CodePage, ConversionsAndByteOrderMarks) {
    const QString text = QStringLiteral("€ café – Ÿ");
    // Each character maps to one byte of the single-byte code page, and converting back gives the
    // same text.
    EXPECT_EQ(ToCodePage(text), QByteArray("\x80 caf\xE9 \x96 \x9F"));
    EXPECT_EQ(FromCodePage(ToCodePage(text)), text);
    // Each character outside the code page becomes one '?', and FitsCodePage reports that the text
    // does not fit.
    EXPECT_EQ(ToCodePage(QStringLiteral("日本")), QByteArray("??"));
    EXPECT_FALSE(FitsCodePage(QStringLiteral("日本")));
    // Bytes that are valid UTF-8 are read as UTF-8; "caf\xE9" is not, so it is read through the
    // code page instead.
    EXPECT_EQ(FromUtf8OrCodePage("caf\xC3\xA9"), QStringLiteral("café"));
    EXPECT_EQ(FromUtf8OrCodePage("caf\xE9"), QStringLiteral("café"));

    // Data that begins with a zero byte gives an empty string.
    EXPECT_EQ(BytesToText(QByteArray("\0abc", 4)), QString());
    // A UTF-8 mark is dropped before decoding; FF FE selects little-endian and FE FF big-endian
    // UTF-16.
    EXPECT_EQ(BytesToText("\xEF\xBB\xBF" "caf\xC3\xA9"), QStringLiteral("café"));
    EXPECT_EQ(BytesToText(QByteArray("\xFF\xFE" "a\0b\0", 6)), QStringLiteral("ab"));
    EXPECT_EQ(BytesToText(QByteArray("\xFE\xFF\0a\0b", 6)), QStringLiteral("ab"));
    // Without a mark the bytes fall back to the code page.
    EXPECT_EQ(BytesToText("caf\xE9"), QStringLiteral("café"));
    // The output is FF FE followed by UTF-16LE; with true a two-byte zero terminator is appended,
    // and an empty string gives no bytes at all, not even the mark.
    EXPECT_EQ(UnicodeBytes(QStringLiteral("ab")), QByteArray("\xFF\xFE" "a\0b\0", 6));
    EXPECT_EQ(UnicodeBytes(QStringLiteral("a"), true), QByteArray("\xFF\xFE" "a\0\0\0", 6));
    EXPECT_TRUE(UnicodeBytes(QString()).isEmpty());
    // Each non-ASCII character becomes '?'.
    EXPECT_EQ(AsciiBytes(QStringLiteral("aé")), QByteArray("a?"));
}

TEST(Streams, PrimitivesRoundTripAndShortReadsThrow) {
    QByteArray bytes;
    TzvStreamWriter w(bytes);
    w.WriteByte(7);
    w.WriteBool(true);
    w.WriteInt32(-2);
    w.WriteInt64(1LL << 40);
    w.WriteDouble(3.5);
    w.WriteWideString(QStringLiteral("Zevo ☺"));
    w.WriteNarrowString(QStringLiteral("café"));
    // WriteByte and WriteBool take one byte each, so bytes 2 to 5 are the Int32 -2, least
    // significant byte first.
    EXPECT_EQ(bytes.mid(2, 4), QByteArray("\xFE\xFF\xFF\xFF"));

    TzvStreamReader r(bytes);
    EXPECT_EQ(r.ReadByte(), 7);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadInt64(), 1LL << 40);
    EXPECT_EQ(r.ReadDouble(), 3.5);
    EXPECT_EQ(r.ReadWideString(), QStringLiteral("Zevo ☺"));
    EXPECT_EQ(r.ReadNarrowString(), QStringLiteral("café"));
    EXPECT_TRUE(r.AtEnd());
    // A read past the end throws EStreamReadError instead of returning a default.
    EXPECT_THROW(r.ReadByte(), EStreamReadError);

    // A length that the data cannot back throws without moving the position.
    QByteArray bad;
    TzvStreamWriter(bad).WriteInt32(0x7FFFFFFF);
    bad.append("ab");
    TzvStreamReader rb(bad);
    EXPECT_THROW(rb.ReadWideString(), EStreamReadError);
    // Position 0 shows that even the four-byte length prefix is given back when the string cannot
    // be read.
    EXPECT_EQ(rb.Position(), 0);
    // An odd byte count is halved to whole code units.
    QByteArray odd;
    TzvStreamWriter(odd).WriteInt32(3);
    odd.append("a\0b", 3);
    TzvStreamReader ro(odd);
    // Three bytes hold one whole UTF-16 code unit, "a", and the odd byte is not turned into a
    // character.
    EXPECT_EQ(ro.ReadWideString(), QStringLiteral("a"));
}

TEST(Log, LineFormatRotationAndThreads) {
    TestHome home;
    // An untimed line has 19 spaces where the time would go, then two spaces, then the bracketed
    // module padded to 20 characters ("[MainForm]" is 10 characters plus 10 spaces), then the
    // text.
    const QString line = TzvLog::FormatLine(QStringLiteral("Hello"), QStringLiteral("MainForm"), false);
    EXPECT_EQ(line, QString(19, u' ') + QStringLiteral("  [MainForm]          Hello"));
    // mid(21) skips the 19-character time field and the two spaces; an empty module is written as
    // "[Unknown Module]".
    EXPECT_EQ(TzvLog::FormatLine(QStringLiteral("x"), QString(), false).mid(21), QStringLiteral("[Unknown Module]    x"));
    // A text of "=" gives a rule of 80 '=' characters with no time or module, even when timed.
    EXPECT_EQ(TzvLog::FormatLine(QStringLiteral("="), QStringLiteral("A"), true), QString(80, u'='));
    // A module name longer than the 20-character field is not cut, and no space follows it.
    EXPECT_EQ(TzvLog::FormatLine(QStringLiteral("x"), QStringLiteral("AVeryLongModuleName123"), false).mid(21),
              QStringLiteral("[AVeryLongModuleName123]x"));
    const QString timed = TzvLog::FormatLine(QStringLiteral("x"), QStringLiteral("Engine"), true);
    // The time field has the form dd-dd-yyyy hh:mm:ss, 19 characters, the same width as the spaces
    // of an untimed line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d  \\[Engine\\]")).match(timed).hasMatch());

    // The second Open moves the first run's file to Errors.log and starts an empty current file,
    // so the current file later holds only the thread lines.
    TzvLog::Open();
    WriteLog(QStringLiteral("first run"), QStringLiteral("Core"));
    TzvLog::Open();
    std::vector<std::unique_ptr<QThread>> threads;
    // Four threads write 200 lines each, 800 in all; every one must come out as a whole line of
    // its own, not mixed with another thread's line.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 200; ++i) WriteLog(QStringLiteral("thread %1 line %2").arg(t).arg(i), QStringLiteral("T"));
        }));
        threads.back()->start();
    }
    // All threads must be finished before Close, or late lines would be lost.
    for (auto& thread : threads) thread->wait();
    TzvLog::Close();

    QFile previous(LogFolder() + QStringLiteral("Errors.log"));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_TRUE(previous.readAll().contains("first run"));
    QFile current(TzvLog::FilePath());
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = current.readAll().split('\n');
    EXPECT_EQ(lines.size(), 801); // 800 whole lines and the empty rest after the last break
    for (int i = 0; i < 800; ++i) EXPECT_TRUE(lines[i].contains("[T]") && lines[i].contains("line")) << i;
}

TEST(Log, LongTextsAreCutAndTheFileStaysBelowItsSize) {
    struct Case {
        qsizetype length;
        bool cut;
    };
    // Texts up to kDefaultMaxTextLength are kept whole; longer ones are cut and marked with their
    // original length.
    const Case cases[] = {{0, false}, {TzvLog::kDefaultMaxTextLength, false},
                          {TzvLog::kDefaultMaxTextLength + 1, true}, {16 * 1024 * 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QString text = QString(c.length, u'x');
        const QString line = TzvLog::FormatLine(text, QStringLiteral("Automation"), true);
        // 41 is the fixed prefix of a timed line (19 for the time, 2 spaces, 20 for the module),
        // so even the cut marker fits within the text limit.
        EXPECT_LE(line.size(), 41 + TzvLog::kDefaultMaxTextLength);
        EXPECT_EQ(line.contains(QStringLiteral("[cut, %1 characters]").arg(c.length)), c.cut);
    }

    TestHome home;
    TzvLog::Open();
    // With a 64 KiB limit, 3000 lines of about 110 characters each make several times that size,
    // so the file is rotated more than once.
    TzvLog::SetMaxFileSize(64 * 1024);
    for (int i = 0; i < 3000; ++i) WriteLog(QStringLiteral("line %1 ").arg(i) + QString(100, u'y'), QStringLiteral("T"));
    // A 1 MiB text is cut to the text limit, so a single line cannot push the file over its size.
    WriteLog(QString(1 << 20, u'z'), QStringLiteral("T"));
    WriteLog(QStringLiteral("the last line"), QStringLiteral("T"));
    TzvLog::Close();
    // Puts the default size back before any other test opens the log.
    TzvLog::SetMaxFileSize(TzvLog::kDefaultMaxFileSize);
    const QStringList files = QDir(LogFolder()).entryList(QDir::Files, QDir::Name);
    // After several rotations only the current file and a single older part remain.
    EXPECT_EQ(files, (QStringList{"Application.log", "Application.log.1"}));
    for (const QString& name : files) EXPECT_LE(QFileInfo(LogFolder() + name).size(), 64 * 1024) << name.toStdString();
    QFile current(TzvLog::FilePath());
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    EXPECT_TRUE(current.readAll().trimmed().endsWith("the last line"));
    // A new run keeps the previous run's current file as Errors.log and drops its older part.
    TzvLog::Open();
    TzvLog::Close();
    EXPECT_EQ(QDir(LogFolder()).entryList(QDir::Files, QDir::Name), (QStringList{"Application.log", "Errors.log"}));
}

TEST(MessageBoxes, LineBreakMarkersAndSink) {
    CapturedBoxes boxes;
    // "\\EL" becomes a blank line and "\\lf" a single break, and the space before each marker is
    // dropped.
    ShowError(QStringLiteral("First. \\ELSecond. \\lfThird."));
    // A warning shown with false produces no box, so its text is not captured.
    ShowWarning(QStringLiteral("hidden"), false);
    // A captured question gets no answer, so AskYesNo returns false, but its text is still
    // recorded.
    EXPECT_FALSE(AskYesNo(QStringLiteral("Sure?")));
    EXPECT_EQ(boxes.Texts(), (QStringList{"First.\n\nSecond.\nThird.", "Sure?"}));
}

TEST(Log, UnwritableLogFolderDoesNotStopTheProgram) {
    TestHome home;
    // A file where the log folder should be: no log, but no error either.
    QDir(DataFolder()).rmdir(QStringLiteral("Logs"));
    QFile blocker(DataFolder() + QStringLiteral("Logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TzvLog::Open();
    EXPECT_FALSE(TzvLog::IsOpen());
    // With the log closed, WriteLog drops the line without throwing.
    EXPECT_NO_THROW(WriteLog(QStringLiteral("dropped"), QStringLiteral("Core")));
}
