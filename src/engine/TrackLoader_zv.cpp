/*
 * Runs one playback load of a track on its own thread. The constructor copies the track and takes
 * the stream engine; run() opens the channel, and may try once more after the engine loads
 * plugins. Exceptions other than EAbort become ErrorText. Cancel reaches a running load through
 * both cancelled flags.
 */
#include "engine/TrackLoader_zv.h"

#include "core/Errors_zv.h"
#include "engine/Engine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/Track_zv.h"

#include <QElapsedTimer>

TzvTrackLoader::TzvTrackLoader(const TzvTrack& track, TzvCustomStreamEngine* engine, bool reverse,
                               int startSeconds, bool overlap)
    : track_(std::make_unique<TzvTrack>()), engine_(engine), reverse_(reverse), startTick_(Tick()),
      startSeconds_(startSeconds), overlap_(overlap) {
    track_->Assign(track);
}

TzvTrackLoader::~TzvTrackLoader() {
    // engine_ is null after TakeEngine, so only an engine still held is freed here.
    if (engine_) ZevoFree(engine_);
}

void TzvTrackLoader::Cancel() {
    cancelled_ = true;
    if (engine_) engine_->Cancel();
}

TzvCustomStreamEngine* TzvTrackLoader::TakeEngine() {
    return std::exchange(engine_, nullptr);
}

qint64 TzvTrackLoader::Tick() {
    // A function-local static starts on the first Tick call, so ticks only compare with each
    // other.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void TzvTrackLoader::run() {
    // Cancel() sets the flag: a stream being opened here then gives up at once.
    const zv::audio::CancelScope scope(cancelled_);
    try {
        if (cancelled_) return;
        engine_->LoadTrack(*track_, TzvLoadPurpose::Playback, reverse_);
        TzvEngine* engine = TzvEngine::Existing();
        // The retry happens only when the first attempt left no channel, nothing cancelled it, an
        // engine exists and its LoadPlugins returns true.
        if (!cancelled_ && engine_->Channel() == 0 && engine && engine->LoadPlugins())
            engine_->LoadTrack(*track_, TzvLoadPurpose::Playback, reverse_);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // EAbort is swallowed above, so a cancelled load leaves error_ empty.
        error_ = ExceptionText(e);
    } catch (...) {
        error_ = QStringLiteral("Unknown error");
    }
}
