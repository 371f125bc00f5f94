#pragma once
// TzvThreadTimer: a timer driven by its own thread, for frame ticks (about 15 ms) that must not
// depend on the main loop's timer resolution. With Synchronize set, OnTimer runs on the main
// thread and the timer thread waits for it, so a busy main thread slows the ticks down instead of
// queueing them. Disabling stops the ticks at once: no tick arrives after SetEnabled(false).
//
// Thread: properties are set on the main thread; OnTimer runs on the main thread (Synchronize)
// or on the timer thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TzvThreadTimer {
public:
    using Handler = std::function<void(TzvThreadTimer* sender)>;

    TzvThreadTimer();
    ~TzvThreadTimer();
    TzvThreadTimer(const TzvThreadTimer&) = delete;
    TzvThreadTimer& operator=(const TzvThreadTimer&) = delete;

    bool Enabled() const { return enabled_; }
    /// A new value restarts the timer; the same value does nothing.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    /// Milliseconds; a new value restarts the timer; 0 stops it.
    void SetInterval(int interval);
    bool Synchronize() const { return synchronize_; }
    void SetSynchronize(bool synchronize) { synchronize_ = synchronize; }
    /// Assigning the handler restarts the timer.
    void SetOnTimer(Handler handler);

private:
    void Restart();
    void Loop();
    void Fire(unsigned generation);
    void HandleException();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    Handler onTimer_;
    std::atomic<bool> enabled_{false};
    std::atomic<int> interval_{0};
    std::atomic<bool> synchronize_{true};
    bool terminated_ = false;
    bool running_ = false;      // "resumed": waiting out intervals and firing
    unsigned generation_ = 0;   // bumped on every restart; a tick of an older generation is dropped
    struct Alive;
    std::shared_ptr<Alive> alive_;
};
