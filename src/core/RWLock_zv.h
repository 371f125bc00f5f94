#pragma once
// A multi-reader/single-writer lock that is re-entrant: a thread may take it for reading or
// writing again while it holds it, and a thread that holds it for reading may also take it for
// writing (it then waits only for the readers of other threads).
//
// Thread-safe. Not for real-time code: callers may block.

#include <condition_variable>
#include <mutex>
#include <thread>

class TzvRWLock {
public:
    TzvRWLock() = default;
    TzvRWLock(const TzvRWLock&) = delete;
    TzvRWLock& operator=(const TzvRWLock&) = delete;

    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

    /// True when the calling thread holds the lock for writing.
    bool IsWriter() const;

private:
    int& OwnReads();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int readers_ = 0;        // read holds of all threads, nested ones counted
    int writersWaiting_ = 0; // waiting writers keep new readers out
    std::thread::id writer_;
    int writeDepth_ = 0;
};

/// Holds a TzvRWLock for reading in a scope.
class TzvReadGuard {
public:
    explicit TzvReadGuard(TzvRWLock& lock) : lock_(lock) { lock_.BeginRead(); }
    ~TzvReadGuard() { lock_.EndRead(); }
    TzvReadGuard(const TzvReadGuard&) = delete;
    TzvReadGuard& operator=(const TzvReadGuard&) = delete;

private:
    TzvRWLock& lock_;
};

/// Holds a TzvRWLock for writing in a scope.
class TzvWriteGuard {
public:
    explicit TzvWriteGuard(TzvRWLock& lock) : lock_(lock) { lock_.BeginWrite(); }
    ~TzvWriteGuard() { lock_.EndWrite(); }
    TzvWriteGuard(const TzvWriteGuard&) = delete;
    TzvWriteGuard& operator=(const TzvWriteGuard&) = delete;

private:
    TzvRWLock& lock_;
};
