/*
 * Chooses the track to play next from the public data module's lists: the queue first, then the CD
 * and Radio lists, then the database library. Each call clears result_ and returns it, so the
 * reference is valid until the next call. Random choice draws from a list's play pool or rated
 * pool and removes each drawn entry; ordered choice walks the rows the list's data source shows,
 * starting after the file given. Pools are rebuilt when settings change, when a grid's grouping or
 * filter changes, and when a list reports a change with a serial not yet seen.
 */
#include "engine/NewFileProvider_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/DataSource_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"

#include <QFileInfo>
#include <chrono>

namespace {

// Shown only to a user request in rated random mode with no rating chosen.
const char kNoRatingsWarning[] =
    "Unable to select a track to play\r\n\r\nYou've selected rated random mode but you didn't select "
    "any ratings\r\nGoto menu 'View->Player Settings' to select one or more ratings or to switch back "
    "to normal random mode";
// Shown only to a user request when the rated pool is still empty after a rebuild.
const char kNoRatedTrackWarning[] =
    "Unable to select a track to play\r\n\r\nThere are no items that match your current random "
    "selection\r\nE.G. You selected to play only 'outstanding' files while you don't have any file "
    "rated as such";
const char kEmptyListText[] = "The track list is empty.";

// Returns nullptr when no list has that name; every caller checks it.
TzvTrackList* List(const char* name) {
    return TzvPublicDataModule::Instance().ListByName(QString::fromLatin1(name));
}

/// The rows the list's data source shows, in displayed order; none without a data source.
std::vector<TzvTrack*> VisibleRows(const TzvTrackList& list) {
    const IzvTrackListView* view = list.DataSource();
    return view ? view->FilteredTracks() : std::vector<TzvTrack*>{};
}

/// A list can supply when its data source shows at least one row.
bool CanSupply(const TzvTrackList* list) {
    return list && !VisibleRows(*list).empty();
}

/// True when list has a record of file.
bool Holds(const TzvTrackList& list, const QString& file) {
    // An empty file name is never held.
    return !file.isEmpty() && list.FindByFileName(file);
}

} // namespace

TzvNewFileProvider::TzvNewFileProvider()
    : random_(unsigned(std::chrono::steady_clock::now().time_since_epoch().count())) {
    SetSection(QStringLiteral("NewFileProvider"));
    SetStoresSettings(true);
}

TzvNewFileProvider& TzvNewFileProvider::Instance() {
    return TzvSingleton<TzvNewFileProvider>::Instance();
}

TzvNewFileProvider* TzvNewFileProvider::Existing() {
    return TzvSingleton<TzvNewFileProvider>::Existing();
}

// ---- Settings.

void TzvNewFileProvider::SetRepeatAll(bool on) {
    // Repeat all and repeat song exclude each other: switching one on switches the other off,
    // while switching one off leaves the other alone.
    repeatAll_ = on;
    if (on) repeatSong_ = false;
    emit RepeatChanged();
}

void TzvNewFileProvider::SetRepeatSong(bool on) {
    repeatSong_ = on;
    if (on) repeatAll_ = false;
    emit RepeatChanged();
}

void TzvNewFileProvider::SetRandomPlay(bool on) {
    // Unchanged values return early, so no pool rebuild happens.
    if (randomPlay_ == on) return;
    randomPlay_ = on;
    Change();
}

void TzvNewFileProvider::SetDBRandomRatings(TzvRatingTypes ratings) {
    if (dbRandomRatings_.Byte() == ratings.Byte()) return;
    dbRandomRatings_ = ratings;
    Change();
}

void TzvNewFileProvider::SetQueueRandom(bool on) {
    if (queueRandom_ == on) return;
    queueRandom_ = on;
    Change();
}

void TzvNewFileProvider::Changed() {
    // The library pools are filtered by the rated random ratings; CD and Radio use no ratings.
    if (randomPlay_) {
        if (TzvTrackList* library = List("Database")) BuildPools(*library, dbRandomRatings_);
        if (TzvTrackList* cd = List("CD")) BuildPools(*cd, {});
        if (TzvTrackList* radio = List("Radio")) BuildPools(*radio, {});
    }
    if (queueRandom_)
        if (TzvTrackList* queue = List("Queue")) BuildPools(*queue, {});
    // Posted whether or not any pool was rebuilt.
    PostToAll(ZM_NEXTTRACKSETTINGSCHANGED);
}

void TzvNewFileProvider::BuildPools(TzvTrackList& list, TzvRatingTypes ratings) {
    // Reseeding at each rebuild gives each new pool a fresh draw order.
    random_.seed(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    TzvListWriteGuard bracket(list);
    list.BuildPools(ratings);
    // ZM_TRACKLISTCHANGED compares against this serial and skips a rebuild when it is unchanged.
    poolSerials_[&list] = list.ChangeSerial();
}

std::size_t TzvNewFileProvider::RandomIndex(std::size_t size) {
    // Callers only pass the size of a non-empty pool; a size of 0 would make the upper bound wrap.
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
}

// ---- Choosing.

bool TzvNewFileProvider::Playable(const TzvTrack& record, const Request& request) {
    // Files in the pass-over set are refused; radio records pass without a file check; any other
    // record needs a file that exists and is not flagged as not found.
    if (request.passOver && request.passOver->contains(record.FileName())) return false;
    if (record.Format() == QLatin1String("RADIO")) return true;
    return !record.State().Contains(tsFileNotFound) && QFileInfo::exists(record.FileName());
}

const TzvTrack& TzvNewFileProvider::NextTrack(bool userRequest) {
    const std::unique_ptr<TzvTrack> playing = TzvPlayingTrack::Instance().TrackCopy();
    // Repeat song replays the playing track only for automatic advances; a user request still
    // chooses a new track.
    if (repeatSong_ && !userRequest && !playing->FileName().isEmpty()) {
        result_.Clear();
        result_.Assign(*playing);
        return result_;
    }
    return Choose({userRequest, playing->FileName(), nullptr});
}

const TzvTrack& TzvNewFileProvider::TrackAfterFailure(const QString& failedFile,
                                                      const QSet<QString>& failed) {
    // Passing the failed file as "after" continues the order from it, and the set stops any failed
    // file from being chosen again.
    return Choose({false, failedFile, &failed});
}

const TzvTrack& TzvNewFileProvider::Choose(const Request& request) {
    result_.Clear();
    TzvTrackList* queue = List("Queue");
    // A queue with rows but nothing playable falls through to the other lists.
    if (CanSupply(queue) && PickFrom(*queue, request)) return result_;

    const struct {
        const char* name;
        View view;
    } sideLists[] = {{"CD", View::CD}, {"Radio", View::Radio}};
    for (const auto& side : sideLists) {
        TzvTrackList* list = List(side.name);
        if (!CanSupply(list)) continue;
        // A side list is used only when it holds the file played last, or for a user request while
        // its view is active.
        if (!Holds(*list, request.after) && !(request.user && activeView_ == side.view)) continue;
        if (PickFrom(*list, request)) return result_;
    }

    TzvTrackList* library = List("Database");
    if (!CanSupply(library)) return result_;
    // Example: after a radio stream the library does not hold, with dbPlay_ off and no user
    // request, nothing is chosen and result_ stays empty.
    const bool mayPlay = Holds(*library, request.after) || (request.user && activeView_ == View::Library) ||
                         dbPlay_ || request.after.isEmpty();
    if (!mayPlay) return result_;
    if (randomPlay_ && dbRandomMode_ == rmRated)
        PickRated(*library, request);
    else
        PickFrom(*library, request);
    return result_;
}

const TzvTrack& TzvNewFileProvider::TrackForFile(const QString& path) {
    result_.Clear();
    result_.SetFileName(path);
    // Without the hook the result carries only the file name.
    if (const auto& readTags = TzvPublicDataModule::Hooks().ReadTags) readTags(nullptr, result_);
    return result_;
}

bool TzvNewFileProvider::PickFrom(TzvTrackList& list, const Request& request) {
    // Lists that consume on play, such as the queue, follow queueRandom_; all others follow
    // randomPlay_.
    const bool random = list.ConsumeOnPlay() ? queueRandom_ : randomPlay_;
    return random ? PickRandom(list, request) : PickInGridOrder(list, request);
}

bool TzvNewFileProvider::PickRandom(TzvTrackList& list, const Request& request) {
    TzvListWriteGuard bracket(list);
    // An exhausted pool is refilled only with repeat all or for a user request; otherwise random
    // play ends here.
    if (list.PlayPool().empty() && (repeatAll_ || request.user)) BuildPools(list, {});
    while (!list.PlayPool().empty()) {
        // Every drawn entry leaves the pool whether or not it is playable, so the loop always
        // ends.
        const std::size_t at = RandomIndex(list.PlayPool().size());
        TzvTrack* record = list.PlayPool()[at];
        const bool found = Playable(*record, request);
        if (found) result_.Assign(*record);
        if (list.ConsumeOnPlay())
            list.Remove(record); // leaves the pool with the list
        else
            list.RemoveFromPlayPool(at);
        if (found) return true;
    }
    return false;
}

bool TzvNewFileProvider::PickInGridOrder(TzvTrackList& list, const Request& request) {
    bool emptyRow = false;
    const bool found = WalkGridOrder(list, request, emptyRow);
    // Shown once the list is free again: other threads must not wait for the user.
    if (emptyRow) ShowInfo(QString::fromLatin1(kEmptyListText));
    return found;
}

bool TzvNewFileProvider::WalkGridOrder(TzvTrackList& list, const Request& request, bool& emptyRow) {
    TzvListWriteGuard bracket(list);
    const std::vector<TzvTrack*> rows = VisibleRows(list);
    const int count = int(rows.size());
    // Lists that consume on play start at row 0, because their played rows are already gone.
    int start = 0;
    if (!list.ConsumeOnPlay()) {
        const TzvTrack* after = request.after.isEmpty() ? nullptr : list.FindByFileName(request.after);
        const auto it = after ? std::find(rows.begin(), rows.end(), after) : rows.end();
        // Example: 5 rows with the last file at row 4 start at 5, which wraps to row 0 only with
        // repeat all or a user request.
        start = it == rows.end() ? 0 : int(it - rows.begin()) + 1;
    }
    for (int step = 0; step < count; ++step) {
        int row = start + step;
        if (row >= count) {
            if (!repeatAll_ && !request.user) return false;
            row -= count;
        }
        TzvTrack* record = rows[std::size_t(row)];
        // A null row ends the walk and is reported as an empty list.
        if (!record) {
            emptyRow = true;
            return false;
        }
        const bool found = Playable(*record, request);
        if (found) result_.Assign(*record);
        if (list.ConsumeOnPlay()) list.Remove(record);
        if (found) return true;
    }
    return false;
}

bool TzvNewFileProvider::PickRated(TzvTrackList& library, const Request& request) {
    // An automatic advance with no ratings chosen goes on and finds whatever the rebuilt pool
    // holds.
    if (dbRandomRatings_.Byte() == 0 && request.user) {
        ShowWarning(QString::fromLatin1(kNoRatingsWarning));
        return false;
    }
    bool poolWasEmpty = false;
    {
        TzvListWriteGuard bracket(library);
        if (library.RatedPool().empty()) BuildPools(library, dbRandomRatings_);
        // Taken after any rebuild, so the warning below means nothing matched the ratings at all,
        // not that every drawn track was unplayable.
        poolWasEmpty = library.RatedPool().empty();
        while (!library.RatedPool().empty()) {
            const std::size_t at = RandomIndex(library.RatedPool().size());
            TzvTrack* record = library.RatedPool()[at];
            // Unlike Playable, there is no radio case and no check that the file exists on disk.
            const bool found = !record->State().Contains(tsFileNotFound) &&
                               !(request.passOver && request.passOver->contains(record->FileName()));
            if (found) result_.Assign(*record);
            library.RemoveFromRatedPool(at);
            if (found) return true;
        }
    }
    // Shown once the guard's scope has closed and the library is released.
    if (poolWasEmpty && request.user) ShowWarning(QString::fromLatin1(kNoRatedTrackWarning));
    return false;
}

// ---- Messages.

void TzvNewFileProvider::GridChanged(quintptr sender) {
    // The sender is the grid's form or view; only compared, never followed, since it may be
    // gone by the time the posted message arrives.
    auto* data = TzvPublicDataModule::Existing();
    if (!data || sender == 0) return;
    for (TzvTrackList* list : data->Lists()) {
        const auto* source = dynamic_cast<const TzvDataSource*>(list->DataSource());
        if (!source) continue;
        const QObject* view = source->GridView();
        // A list matches when the sender is its data source, the source's grid view or that view's
        // parent; every matching list is rebuilt.
        if (quintptr(source) == sender ||
            (view && (quintptr(view) == sender || quintptr(view->parent()) == sender)))
            BuildPools(*list, dbRandomRatings_);
    }
}

void TzvNewFileProvider::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_TRACKLISTCHANGED: {
        auto* data = TzvPublicDataModule::Existing();
        if (!data) break;
        // Only the module's lists: a list named in a posted message may be gone by now.
        for (TzvTrackList* list : data->Lists())
            if (quintptr(list) == quintptr(msg.wParam) && list->ChangeRecord()->Kind == kChangeList &&
                list->Name() != QLatin1String("History") && poolSerials_[list] != list->ChangeSerial())
                BuildPools(*list, dbRandomRatings_);
        break;
    }
    case ZM_GRIDGROUPINGCHANGED:
    case ZM_GRIDFILTERCHANGED:
        GridChanged(quintptr(msg.wParam));
        break;
    default:
        // Every other message goes to the base object.
        TZevoObject::WndProc(msg);
        break;
    }
}
