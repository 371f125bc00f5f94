/*
 * Implements the shared helpers: folder paths under the XDG locations (created on demand), text
 * functions, a fuzzy similarity score, atomic saving, and conversion between QDateTime and days
 * since 1899-12-30. The text functions use 1-based positions, with 0 meaning not found.
 * Case-insensitive search looks each code unit up in one upper-case table of all 65,536 UTF-16
 * units, built on first use.
 */
#include "core/Util_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSaveFile>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
QString EnsureFolder(QString path) {
    // The slash lets callers append file names directly. mkpath's result is ignored, so a folder
    // that cannot be created still yields its path.
    if (!path.endsWith(u'/')) path += u'/';
    QDir().mkpath(path);
    return path;
}

QString XdgHome(const char* variable, const char* fallbackBelowHome) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty()) base = QDir::homePath() + QLatin1String(fallbackBelowHome);
    return base;
}

// Upper-case forms of all 65,536 UTF-16 code units, built once on first use.
const std::array<char16_t, 65536>& UpperTable() {
    static const auto table = [] {
        std::array<char16_t, 65536> t{};
        for (int i = 0; i < 65536; ++i) {
            const QChar c(static_cast<char16_t>(i));
            // Surrogate halves map to themselves, so the table never turns one half of a pair into
            // another unit.
            t[i] = c.isSurrogate() ? static_cast<char16_t>(i) : c.toUpper().unicode();
        }
        return t;
    }();
    return table;
}
} // namespace

QString ProgramFolder() {
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return EnsureFolder(dir);
}

QString DataFolder() { return EnsureFolder(XdgHome("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/Zevo")); }
QString LogFolder() { return EnsureFolder(DataFolder() + QStringLiteral("Logs")); }
QString TempFolder() { return EnsureFolder(DataFolder() + QStringLiteral("Temp")); }

QString SettingsFilePath() {
    const QString folder = EnsureFolder(XdgHome("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/Zevo"));
    return folder + QStringLiteral("Zevo.conf");
}

QString ExpandEnvironment(const QString& text) {
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        // For example, with HOME=/h, "a%HOME%b" gives "a/hb". "%%" has an empty name and stays as
        // it is, and so does an unset "%X%".
        const qsizetype open = text.indexOf(u'%', i);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'%', open + 1);
        // An opening % without a closing one ends the scan, and the rest of the text, that %
        // included, is appended unchanged below.
        if (close < 0) break;
        result += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        const QString value = name.isEmpty() ? QString() : qEnvironmentVariable(name.toLocal8Bit().constData());
        result += value.isEmpty() ? text.mid(open, close - open + 1) : value;
        // Scanning resumes after the closing %, which is never reused as an opening one, so
        // "%A%B%" only tries the name A.
        i = close + 1;
    }
    result += text.mid(i);
    return result;
}

QString UniqueTempFileName(const QString& folder) {
    QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    if (!dir.endsWith(u'/')) dir += u'/';
    QTemporaryFile file(dir + QStringLiteral("zvXXXXXX.tmp"));
    // The file is kept after the object is destroyed, which keeps the name reserved;
    // QTemporaryFile replaces XXXXXX with unique characters.
    file.setAutoRemove(false);
    if (!file.open()) return {};
    return file.fileName();
}

QString FormatSeconds(qint64 seconds) {
    if (seconds < 0) return QStringLiteral("0:00");
    // For example, 125 gives "2:05" and 3600 gives "60:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SafeFileName(const QString& s) {
    QString result = s.trimmed();
    for (QChar& c : result)
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
    return result;
}

QString SafeFolderPath(const QString& s) {
    QString result = s.trimmed();
    // The drive's colon is noted before the loop turns every colon into "_", and it is put back at
    // the end.
    const bool drive = result.size() >= 2 && result[0].isLetter() && result[1] == u':';
    if (!result.endsWith(u'/')) result += u'/';
    for (QChar& c : result)
        if (QStringView(u"\\:*?\"<>|").contains(c)) c = u'_';
    // This turns "a/./b/" into "a/_/b/" and "../" into "._/".
    result.replace(QStringLiteral("./"), QStringLiteral("_/"));
    while (result.contains(QStringLiteral("//"))) result.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (drive) result[1] = u':';
    return result;
}

QString FileNameWithoutExt(const QString& path) { return QFileInfo(path).completeBaseName(); }

double GetFileDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return 0;
    return DateTimeToDouble(info.lastModified());
}

QStringList SplitText(const QString& s, QChar delimiter) {
    QStringList list;
    if (s.isEmpty()) return list;
    // Only code units 1 to 32 count as blanks, so a NUL character stays inside a piece.
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    qsizetype start = 0;
    while (true) {
        qsizetype end = s.indexOf(delimiter, start);
        const qsizetype stop = end < 0 ? s.size() : end;
        qsizetype a = start, b = stop;
        while (a < b && isBlank(s[a])) ++a;
        while (b > a && isBlank(s[b - 1])) --b;
        list << s.mid(a, b - a);
        if (end < 0) break;
        start = end + 1;
        // For example, "a; b;" gives "a", "b" and a final "". An empty s gives no items, while ";"
        // gives two empty items.
        if (start == s.size()) {
            list << QString();
            break;
        }
    }
    return list;
}

QChar UpperCaseChar(QChar c) { return QChar(UpperTable()[c.unicode()]); }

int FindText(const QString& pattern, const QString& s, int start) {
    if (pattern.isEmpty() || start < 1) return 0;
    const auto& upper = UpperTable();
    const qsizetype n = s.size(), m = pattern.size();
    // i starts at start - 1 because start is 1-based. The bound keeps the whole pattern inside s,
    // so a pattern longer than s gives 0.
    for (qsizetype i = start - 1; i + m <= n; ++i) {
        qsizetype k = 0;
        while (k < m && upper[s[i + k].unicode()] == upper[pattern[k].unicode()]) ++k;
        if (k == m) return static_cast<int>(i + 1);
    }
    return 0;
}

int SimilarityPercent(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return 0;
    // A is the longer text. The matched flags cover the whole of A, however long it is.
    const QString& A = a.size() >= b.size() ? a : b;
    const QString& B = a.size() >= b.size() ? b : a;
    const int la = static_cast<int>(A.size()), lb = static_cast<int>(B.size());
    // Characters match only when their positions differ by at most this window. For example,
    // lengths 9 and 6 give a window of 3 + 3 = 6.
    const int window = std::abs(la - lb) + std::max(la, lb) / 3;
    std::vector<bool> matched(la + 1, false);
    int highest = 0; // highest matched position of A, 0 when none
    int i = 1, j = 1, count = 0;
    // When i runs past the end of A, the current character of B gives up. The scan moves to the
    // next character of B, restarting at A's highest matched position, or at 1 when nothing has
    // matched yet.
    auto wrapBack = [&] {
        i = highest > 0 ? highest : 1;
        ++j;
    };
    while (j <= lb) {
        // A position already matched is skipped, so each character of A counts at most once.
        if (matched[i]) {
            if (++i > la) wrapBack();
        } else if (B[j - 1] == A[i - 1] && std::abs(i - j) <= window) {
            matched[i] = true;
            highest = std::max(highest, i);
            ++count;
            ++i;
            ++j;
            if (i > la) i = 1;
        } else {
            if (++i > la) wrapBack();
        }
    }
    // The result is the share of A's characters that matched, rounded down. For example, 6 matches
    // in a 9-character A give 66.
    return count * 100 / la;
}

int LastPosition(const QString& sub, const QString& s, int from, bool ignoreCase) {
    if (sub.isEmpty() || from < 1) return 0;
    // s.left(from) keeps each match ending at or before position from; a from beyond s's length
    // searches all of s.
    const QString hay = s.left(from);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype pos = hay.lastIndexOf(sub, -1, cs);
    return pos < 0 ? 0 : static_cast<int>(pos + 1);
}

bool SaveFileAtomically(const QString& path, QByteArrayView data, QString* error) {
    // The folder is created first because QSaveFile writes its temporary file beside the target.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        if (error) *error = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(data.data(), data.size()) != data.size()) return fail(file.errorString());
    if (!file.flush()) return fail(file.errorString());
    // On disk before the rename, so a crash leaves either the old or the new file whole.
    if (::fsync(file.handle()) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    // Matching device and inode also covers hard links and links that stat follows. If either name
    // is missing, the result is false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void ListFiles(const QString& folder, bool recursive, QStringList& list) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) list << it.next();
}

bool IsOlderVersion(const QString& a, const QString& b) {
    // An empty a is older even than an empty b.
    if (a.isEmpty()) return true;
    const QStringList pa = a.split(u'.'), pb = b.split(u'.');
    for (qsizetype k = 0; k < pa.size() && k < pb.size(); ++k) {
        bool okA = false, okB = false;
        const int x = pa[k].toInt(&okA), y = pb[k].toInt(&okB);
        if (!okA || !okB) return false;
        if (x < y) return true;
        if (x > y) return false;
    }
    return false;
}

QString ProgramVersion() { return QStringLiteral(ZEVO_VERSION); }

double DateTimeToDouble(const QDateTime& dt) {
    if (!dt.isValid()) return 0;
    // The epoch and the wall time are both built as UTC, so msecsTo adds no offset or
    // daylight-saving shift.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Local wall-clock time, as the earlier platform stored it.
    const QDateTime local = dt.toLocalTime();
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    // For example, 1900-01-01 12:00 local time gives 2.5.
    return static_cast<double>(epoch.msecsTo(wall)) / 86400000.0;
}

QDateTime DoubleToDateTime(double value) {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // Rounding to the nearest millisecond, away from zero for negative values, absorbs the
    // floating-point error of the multiplication. The wall time is then read back as local time.
    const QDateTime wall = epoch.addMSecs(static_cast<qint64>(value * 86400000.0 + (value >= 0 ? 0.5 : -0.5)));
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}
