/*
 * Delivers sync callbacks on the dispatcher's own thread. The mixer pushes events into a fixed
 * ring with head_ and tail_ counters and bumps signal_ to wake the thread. Run pops each event,
 * waits until its due time, and calls Deliver. Deliver looks up the sync's entry under mutex_ and
 * calls the callback outside the lock. running_ and callbackDone_ let Remove and RemoveChannel
 * wait until a callback running on that thread returns. Fire runs Deliver on the caller's thread,
 * and such calls are not waited for.
 */
#include "engine/audio/SyncDispatcher_zv.h"

#include "engine/audio/Channel_zv.h"

#include <algorithm>
#include <chrono>

namespace zv::audio {

namespace {
constexpr size_t kQueueSize = 4096; // power of two
constexpr size_t kKeptMeta = 64;
} // namespace

SyncDispatcher::SyncDispatcher() : queue_(kQueueSize) {
    thread_ = std::thread([this] { Run(); });
}

SyncDispatcher::~SyncDispatcher() {
    // stop_ is set before the wake-up, so Run drains what is queued and then returns. WaitUntil
    // stops waiting once stop_ is set, so the remaining events are delivered without their delay.
    stop_ = true;
    signal_.fetch_add(1);
    signal_.notify_one();
    thread_.join();
}

void SyncDispatcher::Add(SyncHandle sync, ChannelHandle channel, uint32_t type, SyncProc proc,
                         uintptr_t user) {
    std::lock_guard lock(mutex_);
    entries_[sync] = Entry{channel, type, proc, user};
}

bool SyncDispatcher::Remove(SyncHandle sync) {
    std::unique_lock lock(mutex_);
    if (entries_.erase(sync) == 0) return false;
    // A callback that removes its own sync must not wait for itself.
    if (std::this_thread::get_id() != thread_.get_id())
        callbackDone_.wait(lock, [&] { return running_ != sync; });
    return true;
}

void SyncDispatcher::RemoveChannel(ChannelHandle channel) {
    std::unique_lock lock(mutex_);
    SyncHandle waitFor = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.channel == channel) {
            // Only the running sync's callback needs waiting for; entries erased here are no
            // longer found by later events.
            if (it->first == running_) waitFor = running_;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (waitFor && std::this_thread::get_id() != thread_.get_id())
        callbackDone_.wait(lock, [&] { return running_ != waitFor; });
}

void SyncDispatcher::Post(const SyncEvent& event) noexcept {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    // head and tail only grow, so their difference is the number queued; 4096 queued means the
    // ring is full.
    if (head - tail_.load(std::memory_order_acquire) >= kQueueSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    queue_[head & (kQueueSize - 1)] = event;
    head_.store(head + 1, std::memory_order_release);
    // signal_ changes on every post, so a Run that is about to wait on the old value returns at
    // once.
    signal_.fetch_add(1, std::memory_order_release);
    signal_.notify_one();
}

uint32_t SyncDispatcher::KeepMeta(std::string text) {
    std::lock_guard lock(mutex_);
    const uint32_t id = nextMeta_++;
    meta_.emplace_back(id, std::move(text));
    // Only the 64 most recent texts are kept; an event whose id is older delivers an empty text.
    if (meta_.size() > kKeptMeta) meta_.pop_front();
    return id;
}

void SyncDispatcher::Fire(const SyncEvent& event) {
    Deliver(event);
}

void SyncDispatcher::Deliver(const SyncEvent& event) {
    Entry entry;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(event.sync);
        // An event queued before its sync was removed is dropped here.
        if (it == entries_.end()) return; // removed meanwhile
        entry = it->second;
        // The low 16 bits of type hold the sync kind; the higher bits hold flags such as
        // kSyncOneTime.
        if ((entry.type & 0xFFFF) == kSyncMeta) {
            for (const auto& [id, kept] : meta_)
                if (id == event.metaId) text = kept;
        }
        // A one-time sync is erased before its callback runs, so a second queued event for it
        // finds nothing.
        if (entry.type & kSyncOneTime) entries_.erase(it);
        if (std::this_thread::get_id() == thread_.get_id()) running_ = event.sync;
    }
    const uintptr_t data =
        (entry.type & 0xFFFF) == kSyncMeta ? reinterpret_cast<uintptr_t>(text.c_str()) : event.data;
    entry.proc(event.sync, event.channel, data, entry.user);
    if (std::this_thread::get_id() == thread_.get_id()) {
        std::lock_guard lock(mutex_);
        running_ = 0;
        callbackDone_.notify_all();
    }
}

void SyncDispatcher::WaitUntil(int64_t dueNs) {
    using namespace std::chrono;
    // In short steps, so that stopping never waits for long. dueNs is on the mixer's clock.
    for (;;) {
        const int64_t now = MixEnvironment::NowNs();
        if (dueNs <= now || stop_) return;
        // Each sleep is at most 5 ms, so a stop is noticed within that time.
        std::this_thread::sleep_for(nanoseconds(std::min<int64_t>(dueNs - now, 5000000)));
    }
}

void SyncDispatcher::Run() {
    uint32_t seen = 0;
    while (true) {
        while (tail_.load(std::memory_order_relaxed) != head_.load(std::memory_order_acquire)) {
            const uint64_t tail = tail_.load(std::memory_order_relaxed);
            const SyncEvent event = queue_[tail & (kQueueSize - 1)];
            // The slot is freed before the possibly long wait, so the mixer can reuse it
            // meanwhile.
            tail_.store(tail + 1, std::memory_order_release);
            WaitUntil(event.dueNs);
            Deliver(event);
        }
        if (stop_) return;
        // Blocks only while signal_ still equals seen; seen is then updated so the next wait
        // covers posts made after this point.
        signal_.wait(seen, std::memory_order_acquire);
        seen = signal_.load(std::memory_order_acquire);
    }
}

} // namespace zv::audio
