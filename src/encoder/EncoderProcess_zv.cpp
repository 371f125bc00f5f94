#include "encoder/EncoderProcess_zv.h"

#include "core/Errors_zv.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Makes fd the program's descriptor target, open across exec (a system call only: it runs in
/// the forked child).
bool InheritAs(int fd, int target) {
    if (fd == target) return fcntl(target, F_SETFD, 0) == 0; // dup2 would leave close-on-exec set
    return dup2(fd, target) >= 0;                            // the copy is open across exec
}
} // namespace

TzvEncoderProcess::TzvEncoderProcess(const QStringList& argv) {
    if (argv.isEmpty()) throw EZevoError(QStringLiteral("No encoder program given"));
    // Everything the child needs is made before the fork: after it, in a process with other
    // threads, the child may only make system calls.
    QString program = argv.first();
    if (!program.contains(u'/')) {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty())
            throw EZevoError(QStringLiteral("%1: %2").arg(argv.first(), SystemError(ENOENT)));
    }
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> bytes;
    for (const QString& arg : argv)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);

    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) throw EZevoError(SystemError(errno));
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        close(input[0]);
        close(input[1]);
        throw EZevoError(SystemError(error));
    }
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // The program ends with the thread that started it: a killed player takes it along
        // instead of leaving it to finish a file no one will use. A parent gone before the
        // request would never send the signal, so that case ends here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        // Default signal handling whatever this thread blocks or ignores.
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (InheritAs(input[0], STDIN_FILENO) && devNull >= 0 && InheritAs(devNull, STDOUT_FILENO) &&
            InheritAs(devNull, STDERR_FILENO))
            execv(path.constData(), args.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof(error));
        _exit(127);
    }
    const int forkError = errno;
    close(input[0]);
    close(report[1]);
    if (pid_ < 0) {
        close(input[1]);
        close(report[0]);
        pid_ = -1;
        throw EZevoError(QStringLiteral("%1: %2").arg(argv.first(), SystemError(forkError)));
    }
    int execError = 0;
    ssize_t got;
    do {
        got = read(report[0], &execError, sizeof(execError));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof(execError))) {
        close(input[1]);
        Stop();
        throw EZevoError(QStringLiteral("%1: %2").arg(argv.first(), SystemError(execError)));
    }
    input_ = input[1];
}

TzvEncoderProcess::~TzvEncoderProcess() {
    Stop();
}

bool TzvEncoderProcess::IsActive() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    exitCode_ = (done == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

bool TzvEncoderProcess::Write(const char* data, size_t size) {
    while (size > 0 && input_ >= 0) {
        const ssize_t written = write(input_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) {
                // Take the blocked SIGPIPE of this write, so it never reaches the process.
                sigset_t pipeSet;
                sigemptyset(&pipeSet);
                sigaddset(&pipeSet, SIGPIPE);
                const timespec zero{0, 0};
                sigtimedwait(&pipeSet, nullptr, &zero);
            }
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return size == 0;
}

int TzvEncoderProcess::Stop() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        pid_t done;
        do {
            done = waitpid(pid_, &status, 0);
        } while (done < 0 && errno == EINTR);
        exitCode_ = (done == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    return exitCode_;
}

void TzvEncoderProcess::BlockBrokenPipe() {
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);
}
