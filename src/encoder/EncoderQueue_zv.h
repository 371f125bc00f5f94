#pragma once
// TzvEncoderQueue: works through the list "Encoder" one track after the other, as the encoder
// view does it: Start makes waiting and aborted tracks wait again and starts a 200 ms timer;
// each tick (while the encoder is idle) removes completed tracks when AutoRemove is on and hands
// the first waiting track to the encoder. The encoder's notifications set the current track's
// Progress (0 waiting, 1-99 percent, 100 completed, -1 aborted).
//
// Thread: main.

#include "core/Classes_zv.h"

#include <QTimer>

class TzvTrack;
class TzvTrackList;

class TzvEncoderQueue : public TZevoObject {
    Q_OBJECT
public:
    /// list: the tracks to encode (the list "Encoder").
    explicit TzvEncoderQueue(TzvTrackList& list);

    /// The program's queue over the public data module's list "Encoder", created on first use.
    static TzvEncoderQueue& Instance();
    static TzvEncoderQueue* Existing();

    /// Resets every track below 100 to waiting, clears the stopped flag, starts the timer.
    void Start();
    /// Stops the encoder, sets the stopped flag and stops the timer.
    void Stop();
    /// One timer tick (see the header comment).
    void Tick();
    bool Running() const { return timer_.isActive(); }
    bool Stopped() const { return stopped_; }
    /// The list worked through.
    TzvTrackList& List() const { return list_; }
    /// The track being encoded, or nullptr.
    TzvTrack* CurrentJob() const { return current_; }

protected:
    void WndProc(TzvMessage& msg) override;

private:
    void SetProgress(int progress);
    void EndJob();

    TzvTrackList& list_;
    QTimer timer_;
    TzvTrack* current_ = nullptr;
    bool stopped_ = false;
};
