#include "encoder/EncodeTempFile_zv.h"

#include "core/Errors_zv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Files of the earlier form, which name no process, are stale after this long: a running
/// job writes to its file all the time.
constexpr time_t kEarlierFormAgeSeconds = 24 * 60 * 60;

QString FolderOf(const QString& folder) {
    QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

/// The process named by an encoding job's file name "zv<pid>-XXXXXX.tmp"; 0 for the earlier
/// form "zvXXXXXX.tmp"; none for any other name.
std::optional<pid_t> OwnerOf(const QString& name) {
    static const QRegularExpression current(QStringLiteral("^zv([1-9][0-9]{0,9})-[A-Za-z0-9]{6}\\.tmp$"));
    static const QRegularExpression earlier(QStringLiteral("^zv[A-Za-z0-9]{6}\\.tmp$"));
    const QRegularExpressionMatch match = current.match(name);
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        if (ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max()) return pid_t(pid);
        return std::nullopt;
    }
    if (earlier.match(name).hasMatch()) return pid_t(0);
    return std::nullopt;
}

/// The mode a new file of this process gets: 0666 less the file-mode mask (read without changing
/// it, which no thread may do while others create files).
mode_t NewFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return mode_t(0666 & ~mask);
            }
        }
    }
    return 0644;
}

/// True while process pid exists, also when it belongs to another user.
bool ProcessExists(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

TzvEncodeTempFile::TzvEncodeTempFile(const QString& folder) {
    const QString dir = FolderOf(folder);
    QByteArray name = QFile::encodeName(dir + QStringLiteral("zv%1-XXXXXX.tmp").arg(::getpid()));
    fd_ = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd_ < 0)
        throw EZevoError(QStringLiteral("No temporary file could be made in %1 (%2)")
                             .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    path_ = QFile::decodeName(name);
    // The encoder writes into this file and it becomes the music file: it gets the mode of any
    // new file, not the private one of a temporary file.
    ::fchmod(fd_, NewFileMode());
    // The lock lives as long as this process holds the file open: it tells the file of a running
    // job from a stale one even where the process number was reused or cannot be seen.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

TzvEncodeTempFile::~TzvEncodeTempFile() {
    ::unlink(QFile::encodeName(path_).constData()); // gone already when the file was moved
    ::close(fd_);
}

int RemoveStaleEncodeFiles(const QString& folder) {
    const QString dir = FolderOf(folder);
    const time_t now = std::time(nullptr);
    int removed = 0;
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("zv*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const std::optional<pid_t> owner = OwnerOf(name);
        if (!owner || *owner == ::getpid() || (*owner > 0 && ProcessExists(*owner))) continue;
        const QByteArray path = QFile::encodeName(dir + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        const bool stale = *owner > 0 || now - st.st_mtime > kEarlierFormAgeSeconds;
        if (ours && stale && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
