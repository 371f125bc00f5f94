/*
 * Each bound puts itself in front of the calling thread's current bound and restores that one when
 * destroyed, so Exceeded() sees only the innermost bound.
 */
#include "core/ReadBound_zv.h"

namespace {
thread_local TzvReadBound* tBound = nullptr;
}

TzvReadBound::TzvReadBound(int milliseconds, const std::atomic<bool>* cancel)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)), cancel_(cancel),
      outer_(tBound) {
    tBound = this;
}

TzvReadBound::~TzvReadBound() {
    // Restoring outer_ needs bounds to end in reverse order of creation, as scoped objects do.
    tBound = outer_;
}

bool TzvReadBound::Exceeded() noexcept {
    const TzvReadBound* bound = tBound;
    if (!bound) return false;
    return (bound->cancel_ && bound->cancel_->load(std::memory_order_relaxed)) || bound->TimedOut();
}

bool TzvReadBound::TimedOut() const noexcept {
    return std::chrono::steady_clock::now() >= deadline_;
}
