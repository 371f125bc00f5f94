#include "core/RWLock_zv.h"

#include <utility>
#include <vector>

namespace {
// Read holds of the calling thread, per lock. A thread rarely holds more than a few locks.
thread_local std::vector<std::pair<const TzvRWLock*, int>> tOwnReads;
} // namespace

int& TzvRWLock::OwnReads() {
    for (auto& entry : tOwnReads)
        if (entry.first == this) return entry.second;
    tOwnReads.emplace_back(this, 0);
    return tOwnReads.back().second;
}

void TzvRWLock::BeginRead() {
    int& own = OwnReads();
    std::unique_lock lock(mutex_);
    const auto me = std::this_thread::get_id();
    // A thread that already reads or writes never waits, or nested reads could deadlock
    // behind a waiting writer.
    if (own == 0 && writer_ != me)
        changed_.wait(lock, [&] { return writeDepth_ == 0 && writersWaiting_ == 0; });
    ++own;
    ++readers_;
}

void TzvRWLock::EndRead() {
    int& own = OwnReads();
    std::lock_guard lock(mutex_);
    if (own == 0) return;
    --own;
    --readers_;
    changed_.notify_all();
}

void TzvRWLock::BeginWrite() {
    const int own = OwnReads();
    std::unique_lock lock(mutex_);
    const auto me = std::this_thread::get_id();
    if (writeDepth_ > 0 && writer_ == me) {
        ++writeDepth_;
        return;
    }
    ++writersWaiting_;
    changed_.wait(lock, [&] { return writeDepth_ == 0 && readers_ - own == 0; });
    --writersWaiting_;
    writer_ = me;
    writeDepth_ = 1;
}

void TzvRWLock::EndWrite() {
    std::lock_guard lock(mutex_);
    if (writeDepth_ == 0 || writer_ != std::this_thread::get_id()) return;
    if (--writeDepth_ == 0) {
        writer_ = {};
        changed_.notify_all();
    }
}

bool TzvRWLock::IsWriter() const {
    std::lock_guard lock(mutex_);
    return writeDepth_ > 0 && writer_ == std::this_thread::get_id();
}
