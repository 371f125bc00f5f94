#pragma once
// The external encoder program, started with an argument list (no shell, so no text of a track
// can change what runs) and fed through a pipe on its standard input. Its own output goes to
// /dev/null; the encoded file is named on its command line. The program is killed when the
// thread that started it ends, so it never outlives a killed process; that thread must
// therefore keep running until Stop.
//
// Thread: one thread at a time, the one that made the object. The thread that writes should block SIGPIPE
// (TzvEncoderProcess::BlockBrokenPipe) so that a dying program gives a failed Write, not the
// end of the process.

#include <QStringList>
#include <cstddef>
#include <sys/types.h>

class TzvEncoderProcess {
public:
    /// Starts argv[0] (looked up in PATH when it holds no "/") with the other items as its
    /// arguments. Throws EZevoError with the system's reason when it cannot be started.
    explicit TzvEncoderProcess(const QStringList& argv);
    /// Stop().
    ~TzvEncoderProcess();
    TzvEncoderProcess(const TzvEncoderProcess&) = delete;
    TzvEncoderProcess& operator=(const TzvEncoderProcess&) = delete;

    /// True while the program runs.
    bool IsActive();
    /// Writes all of data to the program's input; false when the program no longer reads it.
    bool Write(const char* data, size_t size);
    /// Closes the input (the program finishes its file) and waits for the program's end.
    /// Returns its exit code, -1 when it was killed or was not running. Safe to call again.
    int Stop();

    /// Blocks SIGPIPE for the calling thread.
    static void BlockBrokenPipe();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int exitCode_ = -1;
};
