#pragma once
// TzvChannels: the engine's channel pair. Two slots, each holding a stream engine or nothing,
// and the index of the current slot. Installing a new stream engine makes the other slot
// current, so the channel that played keeps playing as the other channel (cross-fading).
//
// The pair owns its stream engines. Freeing a slot first sends ZM_CHANNELFREED (1873) to all
// (wParam: channel handle, lParam: slot index) while holding the pair's lock, so receivers can
// detach from the channel before it goes; the lock is re-entrant because those receivers, on
// the same thread, call Current() and Other() again.
//
// Thread: main (the lock also makes reads from other threads safe).

#include "core/Classes_zv.h"

#include <array>
#include <mutex>

class TzvCustomStreamEngine;

class TzvChannels : public TZevoObject {
    Q_OBJECT
public:
    TzvChannels();
    /// Frees both slots.
    ~TzvChannels() override;

    /// slot[current] and slot[1 - current]; nullptr for an empty slot.
    TzvCustomStreamEngine* Current() const;
    TzvCustomStreamEngine* Other() const;
    int CurrentIndex() const;
    /// Sends ZM_CHANNELFREED for the slot's channel, then frees its stream engine.
    void FreeCurrent();
    void FreeOther();
    /// current := 1 - current; frees what the new current slot holds (as FreeCurrent) and puts
    /// engine there. Takes ownership.
    void Install(TzvCustomStreamEngine* engine);

    std::recursive_mutex& Lock() const { return lock_; }

private:
    void FreeSlot(int index);

    mutable std::recursive_mutex lock_;
    std::array<TzvCustomStreamEngine*, 2> slots_{};
    int current_ = 0;
};
