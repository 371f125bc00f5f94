/*
 * Connects a PulseAudio context on a new threaded main loop and waits, under the loop's lock,
 * until the context is ready; the state callback only signals the loop. A false return leaves the
 * partly built objects for Close to release.
 */
#include "engine/audio/pulse/Pulse.h"

namespace zv::audio::pulse {

namespace {
void Signal(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}
} // namespace

bool Connection::Connect(const char* clientName, int timeoutMs) {
    mainloop.reset(pa_threaded_mainloop_new());
    if (!mainloop) return false;
    context.reset(pa_context_new(pa_threaded_mainloop_get_api(mainloop.get()), clientName));
    if (!context) return false;
    pa_context_set_state_callback(context.get(), &Signal, mainloop.get());
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(mainloop.get()) < 0) return false;
    Lock lock(mainloop.get());
    return WaitLocked([&] { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; }, timeoutMs);
}

} // namespace zv::audio::pulse
