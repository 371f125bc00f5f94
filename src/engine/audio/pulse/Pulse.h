#pragma once
// Owners of PulseAudio's asynchronous client objects and a lock guard for the threaded main
// loop. Contexts are disconnected and streams are disconnected before they are released.

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zv::audio::pulse {

struct MainloopFree {
    void operator()(pa_threaded_mainloop* m) const noexcept {
        pa_threaded_mainloop_stop(m);
        pa_threaded_mainloop_free(m);
    }
};
/// A threaded main loop; stopped and freed on release (never release it while holding its lock).
using Mainloop = std::unique_ptr<pa_threaded_mainloop, MainloopFree>;

struct ContextFree {
    void operator()(pa_context* c) const noexcept {
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
using Context = std::unique_ptr<pa_context, ContextFree>;

struct StreamFree {
    void operator()(pa_stream* s) const noexcept {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};
using Stream = std::unique_ptr<pa_stream, StreamFree>;

struct OperationFree {
    void operator()(pa_operation* o) const noexcept { pa_operation_unref(o); }
};
using Operation = std::unique_ptr<pa_operation, OperationFree>;

/// Holds the main loop's lock for a scope.
class Lock {
public:
    explicit Lock(pa_threaded_mainloop* m) : m_(m) { pa_threaded_mainloop_lock(m_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { pa_threaded_mainloop_unlock(m_); }

private:
    pa_threaded_mainloop* m_;
};

/// A started main loop with a context connected to the user's server (never spawning one).
/// Returns false when no server answers within timeoutMs.
struct Connection {
    Mainloop mainloop;
    Context context;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }
    /// Stops the main loop thread first, so the objects are released while nothing runs.
    void Close() noexcept {
        if (mainloop) pa_threaded_mainloop_stop(mainloop.get());
        context.reset();
        mainloop.reset();
    }
    bool Connect(const char* clientName, int timeoutMs);
    /// Under the lock: waits until predicate holds, the context fails or timeoutMs passes.
    template <class Predicate> bool WaitLocked(Predicate predicate, int timeoutMs);
};

template <class Predicate> bool Connection::WaitLocked(Predicate predicate, int timeoutMs) {
    // The main loop's wait has no time-out: poll in short steps, releasing the lock between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        pa_threaded_mainloop_unlock(mainloop.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pa_threaded_mainloop_lock(mainloop.get());
    }
    return true;
}

} // namespace zv::audio::pulse
