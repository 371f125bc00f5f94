/*
 * Implements the channel pair: every public call takes the recursive lock, and all freeing goes
 * through FreeSlot, which announces the channel before the engine goes.
 */
#include "engine/Channels_zv.h"

#include "core/Dispatcher_zv.h"
#include "engine/StreamEngines_zv.h"

using Guard = std::lock_guard<std::recursive_mutex>;

// The pair is built without registration.
TzvChannels::TzvChannels() : TZevoObject(/*noRegistration=*/true) {}

TzvChannels::~TzvChannels() {
    Guard guard(lock_);
    FreeSlot(1 - current_);
    FreeSlot(current_);
}

TzvCustomStreamEngine* TzvChannels::Current() const {
    Guard guard(lock_);
    return slots_[current_];
}

TzvCustomStreamEngine* TzvChannels::Other() const {
    Guard guard(lock_);
    return slots_[1 - current_];
}

int TzvChannels::CurrentIndex() const {
    Guard guard(lock_);
    return current_;
}

void TzvChannels::FreeCurrent() {
    Guard guard(lock_);
    FreeSlot(current_);
}

void TzvChannels::FreeOther() {
    Guard guard(lock_);
    FreeSlot(1 - current_);
}

void TzvChannels::Install(TzvCustomStreamEngine* engine) {
    Guard guard(lock_);
    // Flipping first makes the previous current slot Other, so its channel keeps playing; the
    // older Other is freed.
    current_ = 1 - current_;
    FreeSlot(current_);
    slots_[current_] = engine;
}

void TzvChannels::FreeSlot(int index) {
    TzvCustomStreamEngine* engine = slots_[index];
    if (!engine) return;
    SendToAll(ZM_CHANNELFREED, WPARAM(engine->Channel()), LPARAM(index));
    // A receiver may have freed the slot meanwhile (re-entrant calls on this thread).
    if (slots_[index] != engine) return;
    // The slot is emptied before the engine is released, so Current() and Other() no longer return
    // it.
    slots_[index] = nullptr;
    ZevoFree(engine);
}
