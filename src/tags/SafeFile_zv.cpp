#include "tags/SafeFile_zv.h"

#include "core/Log_zv.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A POSIX file descriptor, closed on destruction.
class TzvFd {
public:
    explicit TzvFd(int fd = -1) : fd_(fd) {}
    TzvFd(TzvFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TzvFd& operator=(TzvFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    TzvFd(const TzvFd&) = delete;
    TzvFd& operator=(const TzvFd&) = delete;
    ~TzvFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    /// Closes now; false (errno set) when close reports an error.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A new file that is removed again unless Keep() was called.
class TzvTempPath {
public:
    explicit TzvTempPath(QByteArray path) : path_(std::move(path)) {}
    ~TzvTempPath() {
        if (!kept_) ::unlink(path_.constData());
    }
    TzvTempPath(const TzvTempPath&) = delete;
    TzvTempPath& operator=(const TzvTempPath&) = delete;
    void Keep() { kept_ = true; }

private:
    QByteArray path_;
    bool kept_ = false;
};

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies from in (at offset) to out until the end of in.
bool CopyRest(int in, qint64 offset, int out) {
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t n = ::pread(in, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!WriteAll(out, buffer.data(), n)) return false;
        offset += n;
    }
}

} // namespace

TzvWritableResult EnsureOwnerWritable(const QString& fileName, const QString& module, QString* error) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        if (error) *error = SystemError(errno);
        return TzvWritableResult::Failed;
    }
    if (st.st_mode & S_IWUSR) return TzvWritableResult::AlreadyWritable;
    if (::chmod(path.constData(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        if (error) *error = SystemError(errno);
        return TzvWritableResult::Failed;
    }
    WriteLog(QStringLiteral("The file %1 was read-only; it was made writable for its owner.").arg(fileName), module);
    return TzvWritableResult::MadeWritable;
}

TzvReplaceError ReplaceFileHead(const QString& fileName, const QByteArray& head, qint64 oldHeadLength,
                                QString* error) {
    auto fail = [error](TzvReplaceError kind, int code) {
        if (error) *error = SystemError(code);
        return kind;
    };
    // Replace the target of a link, not the link itself.
    const QFileInfo info(fileName);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (target.isEmpty()) return fail(TzvReplaceError::CannotCreate, ENOENT);
    const QFileInfo targetInfo(target);
    const QByteArray targetPath = QFile::encodeName(target);

    TzvFd in(::open(targetPath.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) return fail(TzvReplaceError::CannotCreate, errno);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return fail(TzvReplaceError::CannotCreate, errno);

    // The new copy is an unnamed file in the target's folder (O_TMPFILE): a save killed midway
    // leaves nothing behind. It gets a name only once it is complete and on disk, just before
    // the rename. Where the file system has no unnamed files, a hidden named one is used.
    const QByteArray folderPath = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray tempBase =
        QFile::encodeName(targetInfo.absolutePath() + u'/' + u'.' + targetInfo.fileName());
    QByteArray tempPath;
    std::optional<TzvTempPath> temp;
    TzvFd out(::open(folderPath.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!out.Valid()) {
        tempPath = tempBase + ".zvXXXXXX";
        out.Reset(::mkostemp(tempPath.data(), O_CLOEXEC));
        if (!out.Valid()) return fail(TzvReplaceError::CannotCreate, errno);
        temp.emplace(tempPath);
    }

    // Same permissions and, where allowed, the same owner as the old file.
    // Only root may give a file away; for others the new file stays theirs.
    [[maybe_unused]] const int owned = ::fchown(out.Get(), st.st_uid, st.st_gid);
    if (::fchmod(out.Get(), st.st_mode & 07777) != 0) return fail(TzvReplaceError::WriteFailed, errno);

    if (!WriteAll(out.Get(), head.constData(), head.size())) return fail(TzvReplaceError::WriteFailed, errno);
    if (oldHeadLength < st.st_size && !CopyRest(in.Get(), oldHeadLength, out.Get()))
        return fail(TzvReplaceError::WriteFailed, errno);
    if (::fsync(out.Get()) != 0) return fail(TzvReplaceError::WriteFailed, errno);
    if (!temp) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.Get());
        for (int attempt = 0;; ++attempt) {
            tempPath = tempBase + ".zv" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, tempPath.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            if (errno != EEXIST || attempt == 100) return fail(TzvReplaceError::CannotReplace, errno);
        }
        temp.emplace(tempPath);
    }
    if (!out.Close()) return fail(TzvReplaceError::WriteFailed, errno);

    if (::rename(tempPath.constData(), targetPath.constData()) != 0)
        return fail(TzvReplaceError::CannotReplace, errno);
    temp->Keep();
    // Make the rename itself durable.
    TzvFd folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) ::fsync(folder.Get());
    return TzvReplaceError::None;
}
