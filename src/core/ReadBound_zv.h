#pragma once
// TzvReadBound: how long the calling thread may spend reading one file, and a flag that stops it
// sooner. A hostile file (gigabytes of nothing named .mp3) makes a decoder resynchronise or a tag
// library search for a tag through the whole file; those readers ask Exceeded() between their
// reads and give up, as at the end of the file, once it says true. Without a bound on the thread
// Exceeded() is false, so playback and everything else read as before.
//
// Thread: a bound belongs to the thread that made it; bounds nest (the innermost one counts).

#include <atomic>
#include <chrono>

class TzvReadBound {
public:
    /// Bounds the calling thread's reads to milliseconds from now; cancel, when given, ends the
    /// bound at once when it turns true (it must outlive the bound).
    explicit TzvReadBound(int milliseconds, const std::atomic<bool>* cancel = nullptr);
    ~TzvReadBound();
    TzvReadBound(const TzvReadBound&) = delete;
    TzvReadBound& operator=(const TzvReadBound&) = delete;

    /// True when the calling thread's innermost bound has run out or was cancelled.
    static bool Exceeded() noexcept;
    /// True when this bound's time has run out (cancelling does not count).
    bool TimedOut() const noexcept;

private:
    std::chrono::steady_clock::time_point deadline_;
    const std::atomic<bool>* cancel_;
    TzvReadBound* outer_;
};
