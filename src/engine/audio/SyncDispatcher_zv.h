#pragma once
// Calls the sync callbacks. The mixer queues what happened (lock-free, never waiting) and the
// dispatcher's own thread calls the callbacks; decoding channels call Fire on their reading
// thread instead. Once Remove returns, a sync's callback is not running on the dispatcher's
// thread and will not be called again. An event may carry the time it is heard: the
// dispatcher holds it back until then (the end of a channel is announced when it is heard).
//
// Thread-safe; Post only from the mixer thread (single producer).

#include "engine/audio/AudioDefs_zv.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zv::audio {

struct SyncEvent {
    SyncHandle sync = 0;
    ChannelHandle channel = 0;
    uintptr_t data = 0;
    uint32_t metaId = 0; // kSyncMeta: the text kept by KeepMeta
    int64_t dueNs = 0;   // steady-clock time before which the callback is not called (0: at once)
};

class SyncDispatcher {
public:
    SyncDispatcher();
    ~SyncDispatcher();
    SyncDispatcher(const SyncDispatcher&) = delete;
    SyncDispatcher& operator=(const SyncDispatcher&) = delete;

    void Add(SyncHandle sync, ChannelHandle channel, uint32_t type, SyncProc proc, uintptr_t user);
    /// False when the sync is unknown.
    bool Remove(SyncHandle sync);
    /// Removes every sync of channel.
    void RemoveChannel(ChannelHandle channel);
    /// Mixer thread: queues an event. Dropped (counted) when the queue is full.
    void Post(const SyncEvent& event) noexcept;
    /// Calls the event's callback on this thread.
    void Fire(const SyncEvent& event);
    /// Keeps a metadata text for the events that will carry it; returns its id. Not the mixer.
    uint32_t KeepMeta(std::string text);
    /// Events the mixer had to drop because the queue was full.
    uint64_t Dropped() const noexcept { return dropped_.load(); }

private:
    struct Entry {
        ChannelHandle channel;
        uint32_t type;
        SyncProc proc;
        uintptr_t user;
    };
    void Run();
    void WaitUntil(int64_t dueNs);
    void Deliver(const SyncEvent& event);

    std::mutex mutex_;
    std::condition_variable callbackDone_;
    std::unordered_map<SyncHandle, Entry> entries_;
    SyncHandle running_ = 0; // the sync whose callback the dispatcher thread runs
    std::deque<std::pair<uint32_t, std::string>> meta_;
    uint32_t nextMeta_ = 1;

    std::vector<SyncEvent> queue_;  // single-producer ring
    std::atomic<uint64_t> head_{0}; // next to write (mixer)
    std::atomic<uint64_t> tail_{0}; // next to read (dispatcher)
    std::atomic<uint32_t> signal_{0};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> dropped_{0};
    std::thread thread_;
};

} // namespace zv::audio
