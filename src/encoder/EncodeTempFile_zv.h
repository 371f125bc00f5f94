#pragma once
// The temporary file an encoding job writes to: "zv<pid>-XXXXXX.tmp" in the system's temporary
// folder, created empty and held locked (flock) by the job's process for the life of the object.
// A process that is killed leaves its file behind; the next job removes such files
// (RemoveStaleEncodeFiles), and only those: a file is stale when it is ours (our user, a regular
// file), the process named in it is gone and no one holds its lock. Files of the earlier form
// "zvXXXXXX.tmp" carry no process and go once they are a day old.
//
// Thread: any; one object per job.

#include <QString>

class TzvEncodeTempFile {
public:
    /// Creates the file in folder (the system's temporary folder when empty). Throws EZevoError
    /// naming the folder and the system's reason when it cannot.
    explicit TzvEncodeTempFile(const QString& folder = {});
    /// Removes the file when it is still there (a finished file has been moved away) and lets go
    /// of the lock.
    ~TzvEncodeTempFile();
    TzvEncodeTempFile(const TzvEncodeTempFile&) = delete;
    TzvEncodeTempFile& operator=(const TzvEncodeTempFile&) = delete;

    QString Path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

/// Removes the stale files of killed encoding jobs from folder (the system's temporary folder
/// when empty); see above. Returns how many were removed.
int RemoveStaleEncodeFiles(const QString& folder = {});
