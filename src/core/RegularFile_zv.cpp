/*
 * Checks and opens read-only input paths with POSIX calls. RegularFileProblem checks the link
 * entry, then its target, its type and read permission, in that order. OpenRegularFile opens
 * without blocking, tests the open descriptor, then hands it to QFile. Both use ErrnoText for
 * system errors.
 */
#include "core/RegularFile_zv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// EACCES and EPERM both read as permission denied; other codes use the system text.
QString ErrnoText(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("file not found");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

std::optional<QString> RegularFileProblem(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("no file name given");
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) return ErrnoText(errno);
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        const int error = errno;
        // Only a link whose target is missing passes lstat and then fails stat with ENOENT.
        if (S_ISLNK(entry.st_mode) && error == ENOENT)
            return QStringLiteral("a dangling link (its target %1 does not exist)")
                .arg(QFile::symLinkTarget(path));
        return ErrnoText(error);
    }
    if (S_ISDIR(target.st_mode)) return QStringLiteral("a folder, not a file");
    if (S_ISFIFO(target.st_mode)) return QStringLiteral("a named pipe (FIFO), not a file");
    if (S_ISSOCK(target.st_mode)) return QStringLiteral("a socket, not a file");
    if (!S_ISREG(target.st_mode)) return QStringLiteral("a device, not a file");
    if (::access(name.constData(), R_OK) != 0) return ErrnoText(errno);
    return std::nullopt;
}

bool OpenRegularFile(QFile& file, const QString& path, QString* reason) {
    auto fail = [&](const QString& fallback) {
        // A reason found by RegularFileProblem comes first; the fallback is used only when that
        // check finds nothing wrong.
        if (reason) *reason = RegularFileProblem(path).value_or(fallback);
        return false;
    };
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(ErrnoText(errno));
    struct stat st {};
    // Testing the descriptor, not the path, checks the type of the file that was actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored once the file is known to be regular.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason) *reason = file.errorString();
        return false;
    }
    return true;
}
