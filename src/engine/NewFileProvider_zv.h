#pragma once
// TzvNewFileProvider: decides which track plays next. The queue supplies first (a queued
// record leaves the queue), then the CD or radio list when the playing track belongs to it or
// the user asks while looking at it, then the music library. A list supplies through the rows its
// data source shows (filtered and sorted as the user sees them): in that order, or at random
// from the list's play pool, or, in rated mode, from the library's rated pool. Repeat modes and
// the pools' rebuilding follow the settings (section "NewFileProvider").
//
// Thread: main.

#include "core/Classes_zv.h"
#include "library/Track_zv.h"

#include <QSet>
#include <random>
#include <unordered_map>

class TzvTrackList;

class TzvNewFileProvider : public TZevoObject {
    Q_OBJECT
public:
    enum TzvRandomMode { rmNormal, rmRated };
    Q_ENUM(TzvRandomMode)
    /// A set of ratings as stored in the settings: bit n = rating n.
    enum TzvRatingFlag {
        rtNone = 1 << 0,
        rtOutstanding = 1 << 1,
        rtVeryGood = 1 << 2,
        rtGood = 1 << 3,
        rtNormal = 1 << 4,
        rtBad = 1 << 5,
        rtVeryBad = 1 << 6,
        rtTerrible = 1 << 7,
    };
    Q_DECLARE_FLAGS(TzvRatingFlags, TzvRatingFlag)
    Q_FLAG(TzvRatingFlags)

    /// Which page of the main window the user looks at.
    enum class View { Library = 0, CD = 1, Radio = 2 };

private:
    Q_PROPERTY(bool RepeatAll READ RepeatAll WRITE SetRepeatAll)
    Q_PROPERTY(bool RepeatSong READ RepeatSong WRITE SetRepeatSong)
    Q_PROPERTY(bool RandomPlay READ RandomPlay WRITE SetRandomPlay)
    Q_PROPERTY(TzvRandomMode DBRandomMode READ DBRandomMode WRITE SetDBRandomMode)
    Q_PROPERTY(TzvRatingFlags DBRandomRatings READ RatingFlags WRITE SetRatingFlags)
    Q_PROPERTY(bool DBPlay READ DBPlay WRITE SetDBPlay)
    Q_PROPERTY(bool QueueRandom READ QueueRandom WRITE SetQueueRandom)

public:
    TzvNewFileProvider();
    /// The one provider, created on first use (main thread).
    static TzvNewFileProvider& Instance();
    static TzvNewFileProvider* Existing();

    /// The next track, or an empty track when none is found. userRequest: play, next and
    /// commands (true); the automatic continuation and cross-fading (false). The result is the
    /// provider's own record, overwritten by the next request.
    const TzvTrack& NextTrack(bool userRequest);
    /// The track to try after failedFile, which could not be played: chosen as the automatic
    /// continuation after it would be (from where it stands in its list, never repeating it),
    /// where every record whose file is in failed counts as missing, so that one row of
    /// failures tries each track at most once. An empty track when none is left.
    const TzvTrack& TrackAfterFailure(const QString& failedFile, const QSet<QString>& failed);
    /// A record for path with its tags read (the provider's own record, as NextTrack).
    const TzvTrack& TrackForFile(const QString& path);

    // ---- Settings.
    /// Wrap around at the end of a list and refill random pools by themselves. Setting it
    /// clears RepeatSong.
    bool RepeatAll() const { return repeatAll_; }
    void SetRepeatAll(bool on);
    /// A track that ends by itself plays again. Setting it clears RepeatAll.
    bool RepeatSong() const { return repeatSong_; }
    void SetRepeatSong(bool on);
    /// Random order for the library, CD and radio lists.
    bool RandomPlay() const { return randomPlay_; }
    void SetRandomPlay(bool on);
    TzvRandomMode DBRandomMode() const { return dbRandomMode_; }
    void SetDBRandomMode(TzvRandomMode mode) { dbRandomMode_ = mode; }
    /// Ratings allowed in rated mode.
    TzvRatingTypes DBRandomRatings() const { return dbRandomRatings_; }
    void SetDBRandomRatings(TzvRatingTypes ratings);
    /// The library may supply even when the playing track came from elsewhere.
    bool DBPlay() const { return dbPlay_; }
    void SetDBPlay(bool on) { dbPlay_ = on; }
    /// Random order for the queue.
    bool QueueRandom() const { return queueRandom_; }
    void SetQueueRandom(bool on);

    /// The page the user looks at (the main window sets it).
    View ActiveView() const { return activeView_; }
    void SetActiveView(View view) { activeView_ = view; }

    /// Rebuilds list's pools (reseeding the random generator).
    void BuildPools(TzvTrackList& list, TzvRatingTypes ratings);

    void Changed() override;

signals:
    /// RepeatAll or RepeatSong changed (the commands show them as check marks).
    void RepeatChanged();

protected:
    void WndProc(TzvMessage& msg) override;

private:
    TzvRatingFlags RatingFlags() const { return TzvRatingFlags(int(dbRandomRatings_.Byte())); }
    void SetRatingFlags(TzvRatingFlags flags) {
        SetDBRandomRatings(TzvRatingTypes::FromByte(quint8(int(flags))));
    }

    /// What one choice goes by: who asks, the file the choice follows (the playing track's,
    /// or the one that could not be played) and the files to pass over.
    struct Request {
        bool user = false;
        QString after;
        const QSet<QString>* passOver = nullptr;
    };
    /// A record the choice may take: a radio station, or a file that is there and not passed over.
    static bool Playable(const TzvTrack& record, const Request& request);
    const TzvTrack& Choose(const Request& request);
    /// Picks from list (random or in grid order); true when a track was found.
    bool PickFrom(TzvTrackList& list, const Request& request);
    bool PickRandom(TzvTrackList& list, const Request& request);
    bool PickInGridOrder(TzvTrackList& list, const Request& request);
    bool WalkGridOrder(TzvTrackList& list, const Request& request, bool& emptyRow);
    bool PickRated(TzvTrackList& library, const Request& request);
    /// The rebuild of the pools of the list a grid (form or view) shows.
    void GridChanged(quintptr sender);
    std::size_t RandomIndex(std::size_t size);

    bool repeatAll_ = false;
    bool repeatSong_ = false;
    bool randomPlay_ = true;
    TzvRandomMode dbRandomMode_ = rmNormal;
    TzvRatingTypes dbRandomRatings_{::rtOutstanding, ::rtVeryGood, ::rtGood, ::rtNormal};
    bool dbPlay_ = true;
    bool queueRandom_ = false;

    View activeView_ = View::Library;
    /// Each list's change serial when its pools were built: a notification of a change that
    /// the pools already hold rebuilds nothing (it would refill a pool that is being used up).
    std::unordered_map<const TzvTrackList*, quint64> poolSerials_;
    TzvTrack result_;
    std::mt19937 random_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TzvNewFileProvider::TzvRatingFlags)
