#include "encoder/EncoderProcess_zv.h"

#include "core/Errors_zv.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

TzvEncoderProcess::TzvEncoderProcess(const QStringList& argv) {
    if (argv.isEmpty()) throw EZevoError(QStringLiteral("No encoder program given"));
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw EZevoError(SystemError(errno));

    std::vector<QByteArray> bytes;
    for (const QString& arg : argv)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The program gets default signal handling whatever this thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int result = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeEnds[0]);
    if (result != 0) {
        close(pipeEnds[1]);
        pid_ = -1;
        throw EZevoError(QStringLiteral("%1: %2").arg(argv.first(), SystemError(result)));
    }
    input_ = pipeEnds[1];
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
