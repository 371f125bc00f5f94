#pragma once
// TzvTrackLoader: one track load on its own thread. The engine starts one per LoadTrack; the
// loader opens the stream through its stream engine (which fills the playing track) and ends.
// The engine's LoaderFinished then runs on the main thread and installs or discards the
// result, and frees the loader.
//
// Thread: created, started, cancelled and freed on the main thread; run() on the loader thread.
// Cancel() may be called from any thread; the cancelled flag is the only field both threads
// change.

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class TzvTrack;
class TzvCustomStreamEngine;

class TzvTrackLoader : public QThread {
    Q_OBJECT
public:
    /// Takes ownership of engine (a playback stream engine) and of a copy of track.
    TzvTrackLoader(const TzvTrack& track, TzvCustomStreamEngine* engine, bool reverse, int startSeconds,
                   bool overlap);
    /// Frees the stream engine unless TakeEngine took it.
    ~TzvTrackLoader() override;

    /// Sets the loader's and its stream engine's cancelled flags. A stream being opened on the
    /// loader thread gives up at once (its I/O is interrupted), so the loader ends soon after.
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    /// Milliseconds of the monotonic clock when the loader was made.
    qint64 StartTick() const { return startTick_; }
    int StartSeconds() const { return startSeconds_; }
    bool Overlap() const { return overlap_; }
    const TzvTrack& Track() const { return *track_; }
    TzvCustomStreamEngine* Engine() const { return engine_; }
    /// Hands the stream engine to the caller.
    TzvCustomStreamEngine* TakeEngine();
    /// The text of the exception the load ended with (not the silent abort); empty if none.
    QString ErrorText() const { return error_; }

    /// The monotonic clock in milliseconds.
    static qint64 Tick();

protected:
    void run() override;

private:
    std::unique_ptr<TzvTrack> track_;
    TzvCustomStreamEngine* engine_;
    bool reverse_;
    std::atomic<bool> cancelled_{false};
    qint64 startTick_;
    int startSeconds_;
    bool overlap_;
    QString error_;
};
