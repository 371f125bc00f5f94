/*
 * Plays interleaved float stereo on a PulseAudio sink through a threaded main loop. Enumerate and
 * Open each build a pulse::Connection, and Open then connects a playback stream and waits under
 * the loop's lock until it is ready. The stream callbacks only signal the loop, which wakes a
 * waiting Write and lets WaitLocked's polling see state changes. Write, QueuedFrames and Idle take
 * the loop's lock; Idle corks the stream and the next Write uncorks it.
 */
#include "engine/audio/output/PulseOutput.h"

#include "engine/audio/AudioError_zv.h"

#include <algorithm>

namespace zv::audio {

namespace {

constexpr int kConnectTimeoutMs = 2000;

struct SinkList {
    std::vector<OutputDevice>* devices;
    bool done = false;
};

// Runs once per sink and once more with eol set; done is what Enumerate's wait polls, so without
// the eol branch Enumerate would sit out the full timeout. A sink without a description is listed
// by its name.
void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* list = static_cast<SinkList*>(userdata);
    if (eol) {
        list->done = true;
        return;
    }
    if (!info || !info->name) return;
    const QString description = QString::fromUtf8(info->description ? info->description : info->name);
    list->devices->push_back({QStringLiteral("PulseAudio: ") + description, QStringLiteral("pulse"),
                              QString::fromUtf8(info->name)});
}

} // namespace

void PulseOutput::Enumerate(std::vector<OutputDevice>& devices) {
    pulse::Connection connection;
    if (!connection.Connect("Zevo", kConnectTimeoutMs)) return;
    SinkList list{&devices};
    pulse::Lock lock(connection.mainloop.get());
    pulse::Operation op(pa_context_get_sink_info_list(connection.context.get(), &OnSink, &list));
    // When the request cannot be made, op is null and nothing is waited for.
    if (op) connection.WaitLocked([&] { return list.done; }, kConnectTimeoutMs);
}

void PulseOutput::Signal(pa_stream*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

void PulseOutput::SignalWrite(pa_stream*, size_t, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

void PulseOutput::Open(const OutputSettings& settings) {
    if (!connection_.Connect("Zevo", kConnectTimeoutMs))
        throw EAudioError(kErrorDriver, QStringLiteral("no PulseAudio server"));
    rate_ = settings.rate;
    pa_threaded_mainloop* mainloop = connection_.mainloop.get();
    pulse::Lock lock(mainloop);
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rate_, 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream_.reset(pa_stream_new(connection_.context.get(), "Zevo", &format, &map));
    if (!stream_) throw EAudioError(kErrorDriver, QStringLiteral("PulseAudio stream"));
    pa_stream_set_state_callback(stream_.get(), &Signal, mainloop);
    pa_stream_set_write_callback(stream_.get(), &SignalWrite, mainloop);
    // Each frame is two 4-byte floats, so 8 bytes; at 44100 Hz this is 44100 * 8 / 1000 = 352
    // bytes per ms, the fraction dropped.
    const uint32_t bytesPerMs = rate_ * 8 / 1000;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // At 352 bytes per ms, 500 ms asks for a target length of 176000 bytes; anything under 20 ms
    // is raised to 20.
    attr.tlength = std::max<uint32_t>(settings.bufferMs, 20) * bytesPerMs;
    attr.prebuf = 10 * bytesPerMs; // start as soon as a little audio is there
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const QByteArray sink = sink_.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_ADJUST_LATENCY);
    // An empty sink name passes nullptr, so the server picks its default sink.
    if (pa_stream_connect_playback(stream_.get(), sink_.isEmpty() ? nullptr : sink.constData(), &attr, flags,
                                   nullptr, nullptr) < 0)
        throw EAudioError(kErrorDriver, QStringLiteral("PulseAudio connect"));
    const bool ready = connection_.WaitLocked(
        [&] {
            const pa_stream_state_t s = pa_stream_get_state(stream_.get());
            return s == PA_STREAM_READY || s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED;
        },
        kConnectTimeoutMs);
    if (!ready || pa_stream_get_state(stream_.get()) != PA_STREAM_READY)
        throw EAudioError(kErrorDriver, QStringLiteral("PulseAudio sink ") + sink_);
}

bool PulseOutput::Write(const float* frames, size_t count) noexcept {
    if (!stream_) return false;
    pulse::Lock lock(connection_.mainloop.get());
    if (corked_) {
        // Playback resumes before new data goes in; the operation is released at once, not waited
        // for.
        pulse::Operation(pa_stream_cork(stream_.get(), 0, nullptr, nullptr));
        corked_ = false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
    size_t left = count * 8;
    while (left > 0) {
        if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return false;
        size_t room = pa_stream_writable_size(stream_.get());
        if (room == size_t(-1)) return false;
        // Room is cut to whole frames so no write splits one: 1005 writable bytes become 1000.
        room -= room % 8;
        if (room == 0) {
            // Releases the lock while it waits; SignalWrite wakes it when the server wants more
            // data.
            pa_threaded_mainloop_wait(connection_.mainloop.get());
            continue;
        }
        const size_t n = std::min(room, left);
        if (pa_stream_write(stream_.get(), bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
        bytes += n;
        left -= n;
    }
    return true;
}

size_t PulseOutput::QueuedFrames() noexcept {
    if (!stream_) return 0;
    pulse::Lock lock(connection_.mainloop.get());
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_.get(), &latency, &negative) < 0 || negative) return 0;
    // Latency in microseconds times the rate: 250000 µs at 44100 Hz gives 11025 frames. A failed
    // or negative latency reports 0.
    return size_t(latency * rate_ / 1000000);
}

void PulseOutput::Idle() noexcept {
    if (!stream_) return;
    pulse::Lock lock(connection_.mainloop.get());
    pulse::Operation(pa_stream_flush(stream_.get(), nullptr, nullptr));
    pulse::Operation(pa_stream_cork(stream_.get(), 1, nullptr, nullptr));
    corked_ = true;
}

void PulseOutput::Close() noexcept {
    // The loop thread stops before the stream is released, so no callback runs while StreamFree
    // disconnects it.
    if (connection_.mainloop) pa_threaded_mainloop_stop(connection_.mainloop.get());
    stream_.reset();
    connection_.Close();
}

} // namespace zv::audio
