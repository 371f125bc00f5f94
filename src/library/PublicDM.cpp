/*
 * Owns the program's track lists, one per row of a fixed table, some stored in the data folder,
 * plus one data source per list, and routes adding files, grid selections, play lists, value lists
 * and messages through them. Hooks set with SetHooks replace the defaults for logging, loading,
 * tag refresh, tag reading and playing; where a hook is empty the library maintainer or the log
 * does the work. Loading is asynchronous: WaitForLists handles events until the lists are in,
 * AddFiles runs a TzvFileAdder to the end at once, and AddFilesInSteps runs it from timers.
 * Messages arrive as TzvMessageEvent and go to HandleMessage; a std::exception there is shown to
 * the user and EAbort is dropped silently.
 */
#include "library/PublicDM.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/RegularFile_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "core/SynchedThreads.h"
#include "core/Util_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/DataSource_zv.h"
#include "library/FileManager_zv.h"
#include "library/GridView_zv.h"
#include "library/M3U_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/Genres_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

// Shared by every module instance; each empty member means the method that would call it falls
// back to its default.
TzvLibraryHooks gHooks;
// The module constructed last and not yet destroyed; Existing returns it so callers can look
// without creating one.
TzvPublicDataModule* gCurrent = nullptr;

// One row of the list table: the name ListByName matches, the caption, the data-folder file (if
// any), whether a file may appear only once, and whether a record leaves the list when played.
struct ListRow {
    const char* name;
    const char* caption;
    const char* file; // nullptr: not stored
    bool unique;
    bool consumeOnPlay;
};

// Creation and registry order.
const ListRow kLists[] = {
    {"Database", "Music files", "Default.zvd", true, false},
    {"Queue", "Queued records", "Queue.zvd", false, true},
    {"Radio", "Radio stations", "Radio.zvd", true, false},
    {"CD", "CD tracks", nullptr, true, false},
    {"History", "History records", nullptr, false, false},
    {"Encoder", "Tracks to encode", nullptr, true, false},
    {"Burner", "Tracks to burn to CD", nullptr, true, false},
};

// Static storage, so the pointer carried by the posted status message stays valid whenever the
// message is handled.
const char16_t kEmptyText[] = u"";

} // namespace

// Only rows with a file count, in table order, so this gives Database, Queue and Radio.
QStringList StoredListNames() {
    QStringList names;
    for (const ListRow& row : kLists)
        if (row.file) names << QString::fromLatin1(row.name);
    return names;
}

// The log opens before anything can write to it, and loading starts only after every list and data
// source exists, because the load fills these lists.
TzvPublicDataModule::TzvPublicDataModule() {
    Register(this, QStringLiteral("TzvPublicDataModule"));
    gCurrent = this;
    if (gHooks.OpenLog)
        gHooks.OpenLog();
    else
        TzvLog::Open();
    // The tag settings live on the main thread; record setters on worker threads read them.
    TzvTagSettings::Instance();
    for (const ListRow& row : kLists) {
        auto list = std::make_unique<TzvTrackList>();
        list->SetName(QString::fromLatin1(row.name));
        list->SetCaption(QString::fromLatin1(row.caption));
        if (row.file) list->SetFileName(DataFolder() + QLatin1String(row.file));
        list->SetUnique(row.unique);
        list->SetConsumeOnPlay(row.consumeOnPlay);
        lists_.push_back(std::move(list));
    }
    // Until a grid shows a list, its rows are the whole list in list order: the next track
    // follows the list as it stands.
    for (const auto& list : lists_)
        dataSources_.push_back(std::make_unique<TzvDataSource>(list.get()));
    StartLoading();
}

// Tasks stop first because they work on the lists; data sources go before the lists they point at,
// and the lists go in reverse creation order.
TzvPublicDataModule::~TzvPublicDataModule() {
    // A maintenance task still working on the lists ends before they go.
    if (TzvDBMaintainer* maintainer = TzvDBMaintainer::Existing()) maintainer->StopTasks();
    Unregister(this);
    if (gCurrent == this) gCurrent = nullptr;
    dataSources_.clear();
    while (!lists_.empty())
        lists_.pop_back();
    TzvLog::Close();
}

// Creates the module on first use, unlike Existing, which only reports one that is already there.
TzvPublicDataModule& TzvPublicDataModule::Instance() {
    return TzvSingleton<TzvPublicDataModule>::Instance();
}

TzvPublicDataModule* TzvPublicDataModule::Existing() {
    return gCurrent;
}

void TzvPublicDataModule::SetHooks(TzvLibraryHooks hooks) {
    gHooks = std::move(hooks);
}

const TzvLibraryHooks& TzvPublicDataModule::Hooks() {
    return gHooks;
}

// ---- Lists.

TzvTrackList* TzvPublicDataModule::ListByName(const QString& name) const {
    for (const auto& list : lists_)
        if (list->Name().compare(name, Qt::CaseInsensitive) == 0) return list.get();
    return nullptr;
}

// Null for a list this module does not own.
TzvDataSource* TzvPublicDataModule::DataSourceOf(const TzvTrackList* list) const {
    for (const auto& source : dataSources_)
        if (source->List() == list) return source.get();
    return nullptr;
}

std::vector<TzvTrackList*> TzvPublicDataModule::Lists() const {
    std::vector<TzvTrackList*> result;
    for (const auto& list : lists_)
        result.push_back(list.get());
    return result;
}

// Every modified list with a file is tried even after one fails; only the first error is rethrown,
// once all have been attempted. Lists without a file, such as CD or History, are never saved.
void TzvPublicDataModule::SaveModifiedLists() {
    std::exception_ptr first;
    for (const auto& list : lists_) {
        if (!list->Modified() || list->FileName().isEmpty()) continue;
        try {
            list->SaveToFile();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void TzvPublicDataModule::StartLoading() {
    if (gHooks.StartLoading)
        gHooks.StartLoading();
    else
        TzvDBMaintainer::Instance().RequestLoad();
}

bool TzvPublicDataModule::ListsLoaded() const {
    if (gHooks.ListsLoaded) return gHooks.ListsLoaded();
    const TzvDBMaintainer* maintainer = TzvDBMaintainer::Existing();
    return maintainer && maintainer->Loaded();
}

// True both while the load task runs and while it is still queued, so callers do not request a
// second load.
bool TzvPublicDataModule::Loading() const {
    if (gHooks.Loading) return gHooks.Loading();
    const TzvDBMaintainer* maintainer = TzvDBMaintainer::Existing();
    return maintainer && (maintainer->Busy() == TzvDBMaintainer::kLoadTask ||
                          maintainer->PendingTask() == TzvDBMaintainer::kLoadTask);
}

// A load is requested only when none is done or under way; events keep being handled while
// waiting, so the load's own messages still arrive.
void TzvPublicDataModule::WaitForLists() {
    if (!ListsLoaded() && !Loading()) StartLoading();
    WaitHandlingEvents([this] { return ListsLoaded(); });
}

// ---- Adding files.

namespace {
// Lines checked, or records handed to the target, per step.
constexpr int kStepSize = 2000;
} // namespace

// One AddFiles run: lines are checked and become records a step at a time, then the records
// join the target a step at a time.
class TzvFileAdder {
public:
    // Any line-break style splits the text and empty lines are dropped, so "a\r\n\r\nb" gives two
    // lines.
    TzvFileAdder(const QString& text, TzvTrackList* target, bool playFirst)
        : target_(target), playFirst_(playFirst) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        lines_ = text.split(lineBreak, Qt::SkipEmptyParts);
    }

    /// Does the next step; true when all is done.
    bool Step() {
        // The phases run in order: every line is checked, including lines added by play lists,
        // before any record joins the target.
        if (nextLine_ < lines_.size()) {
            CheckLines();
            return false;
        }
        if (nextRecord_ < records_.size()) {
            AddRecords();
            return false;
        }
        // The new records' tags are refreshed only for Database and Queue; added also counts a
        // first record that went only to the player.
        if (target_ && result_.added > 0) {
            const QString name = target_->Name();
            if (name == QLatin1String("Database") || name == QLatin1String("Queue")) {
                if (gHooks.RefreshNewTags)
                    gHooks.RefreshNewTags(*target_);
                else
                    TzvDBMaintainer::Instance().RequestTagRefresh(true, name);
            }
        }
        return true;
    }

    const TzvAddResult& Result() const { return result_; }

private:
    // Each line is either a stream address, taken when its format is supported, an .m3u play list,
    // whose lines are appended to be checked later, or a file that needs a supported format and no
    // RegularFileProblem; refused files are kept with their reason.
    void CheckLines() {
        const TzvStreamFormats& formats = TzvStreamFormats::Instance();
        const qsizetype end = std::min(lines_.size(), nextLine_ + kStepSize);
        // Lines that play lists append are walked too (the size is read again each step).
        for (; nextLine_ < end; ++nextLine_) {
            const QString line = lines_[nextLine_];
            bool scheme = false;
            // Lower case so that ".MP3" matches the same format as ".mp3".
            const QString key = StreamKeyView(line, &scheme).toString().toLower();
            if (scheme) {
                if (formats.IsSupported(key)) Take(line);
                continue;
            }
            const bool playList = key == QLatin1String(".m3u");
            if (!playList && !formats.IsSupported(key)) continue;
            // A relative line is resolved against the current folder and cleaned, so "a/./b.mp3"
            // and "a/b.mp3" give one path.
            const QString path = QDir::cleanPath(QFileInfo(line).absoluteFilePath());
            if (const auto problem = RegularFileProblem(path)) {
                result_.refused << line + QLatin1String(": ") + *problem;
                continue;
            }
            if (!playList) {
                Take(path);
            } else if (const QString canonical = QFileInfo(path).canonicalFilePath();
                       !readLists_.contains(canonical)) {
                readLists_.insert(canonical); // each play list once, so lists naming each other end
                TzvPublicDataModule::ReadM3U(path, lines_);
            }
        }
    }

    // The first record, when playFirst was asked for, goes to the player; with no target or a
    // consume-on-play target it is counted as added but kept nowhere.
    void Take(const QString& fileName) {
        auto record = std::make_unique<TzvTrack>();
        record->SetFileName(fileName);
        if (playFirst_) {
            playFirst_ = false;
            if (gHooks.Play) gHooks.Play(*record); // the player keeps its own copy
            // It plays now, and a queue does not get it for later as well.
            if (!target_ || target_->ConsumeOnPlay()) {
                ++result_.added;
                return;
            }
        }
        // Without a target every other record is dropped here.
        if (target_) records_.push_back(std::move(record));
    }

    // Added is counted as the change in Count, so records a unique target refuses are not counted:
    // 2000 handed over with 5 already present adds 1995. The step's records are released once
    // AddTracks returns.
    void AddRecords() {
        const std::size_t end = std::min(records_.size(), nextRecord_ + kStepSize);
        std::vector<TzvTrack*> batch;
        batch.reserve(end - nextRecord_);
        for (std::size_t i = nextRecord_; i < end; ++i)
            batch.push_back(records_[i].get());
        const int before = target_->Count();
        target_->AddTracks(batch);
        result_.added += target_->Count() - before;
        for (std::size_t i = nextRecord_; i < end; ++i)
            records_[i].reset();
        nextRecord_ = end;
    }

    TzvTrackList* target_;
    bool playFirst_;
    QStringList lines_;
    // Index of the next unchecked line; lines_ may grow past it while play lists are read.
    qsizetype nextLine_ = 0;
    // Canonical paths of play lists already read.
    QSet<QString> readLists_;
    std::vector<std::unique_ptr<TzvTrack>> records_;
    // Index of the first record not yet handed to the target.
    std::size_t nextRecord_ = 0;
    TzvAddResult result_;
};

// Static so that the utf16 pointer sent with the status message outlives the call.
static const QString kAddingFilesText = QStringLiteral("Adding files...");

// Runs all steps without returning to the event loop; a call from another thread is only logged
// and goes ahead.
TzvAddResult TzvPublicDataModule::AddFiles(const QString& text, TzvTrackList* target, bool playFirst) {
    if (QThread::currentThread() != thread())
        WriteLog(QStringLiteral("Error! PDM is Running in Third Party Thread!"));
    SendToAll(ZM_STATUSTEXT, 0, LPARAM(kAddingFilesText.utf16()));
    WaitForLists();
    TzvFileAdder adder(text, target, playFirst);
    while (!adder.Step()) {
    }
    PostToAll(ZM_STATUSTEXT, 0, LPARAM(kEmptyText));
    return adder.Result();
}

// Returns at once; the steps run from timers so the event loop runs between them, and done gets
// the result after the last one.
void TzvPublicDataModule::AddFilesInSteps(const QString& text, TzvTrackList* target, bool playFirst,
                                          std::function<void(const TzvAddResult&)> done) {
    SendToAll(ZM_STATUSTEXT, 0, LPARAM(kAddingFilesText.utf16()));
    if (!ListsLoaded() && !Loading()) StartLoading();
    auto adder = std::make_shared<TzvFileAdder>(text, target, playFirst);
    // Held only by the pending timer lambdas; the function itself keeps just a weak reference, so
    // once no timer is scheduled after the last step it is freed.
    auto step = std::make_shared<std::function<void()>>();
    // The function holds itself only through the timer calls it schedules.
    *step = [this, adder, done = std::move(done), weakStep = std::weak_ptr(step)] {
        // Nothing is scheduled again when the function is gone.
        auto again = weakStep.lock();
        if (!again) return;
        // Records added before the stored lists are in would be lost to the load.
        if (!ListsLoaded()) {
            // Polls every 20 ms until the stored lists are loaded.
            QTimer::singleShot(20, this, [again] { (*again)(); });
            return;
        }
        if (!adder->Step()) {
            QTimer::singleShot(0, this, [again] { (*again)(); });
            return;
        }
        PostToAll(ZM_STATUSTEXT, 0, LPARAM(kEmptyText));
        if (done) done(adder->Result());
    };
    QTimer::singleShot(0, this, [step] { (*step)(); });
}

// False for an unsupported format or for a file that a unique list already holds.
bool TzvPublicDataModule::CanAdd(const QString& fileName, const TzvTrackList& target) {
    if (!TzvStreamFormats::Instance().IsSupported(StreamKeyOf(fileName))) return false;
    return !(target.Unique() && target.FindByFileName(fileName));
}

// The readTags argument wins over the ReadTags hook; EndUpdate runs on both paths, so the update
// bracket closes even when tag reading throws.
bool TzvPublicDataModule::AddFile(const QString& fileName, TzvTrackList* target,
                                  const std::function<void(TzvTrackList*, TzvTrack&)>& readTags) {
    if (!target || !CanAdd(fileName, *target)) return false;
    target->BeginUpdate();
    try {
        TzvTrack* track = target->AddNew();
        track->SetFileName(fileName);
        if (readTags)
            readTags(target, *track);
        else if (gHooks.ReadTags)
            gHooks.ReadTags(target, *track);
    } catch (...) {
        target->EndUpdate();
        throw;
    }
    target->EndUpdate();
    return true;
}

// ---- The selection of a grid.

const std::vector<TzvTrack*>& TzvPublicDataModule::GetSelection(const IzvGridView* view) {
    // The same member is reused, so the returned reference holds only until the next call.
    selection_.clear();
    if (view) selection_ = view->SelectedRecords();
    return selection_;
}

// Empty without a view, a list or a data source; otherwise the rows the data source's filter lets
// through.
const std::vector<TzvTrack*>& TzvPublicDataModule::GetVisibleRecords(const IzvGridView* view) {
    visible_.clear();
    TzvTrackList* list = view ? view->List() : nullptr;
    if (list && list->DataSource()) visible_ = list->DataSource()->FilteredTracks();
    return visible_;
}

void TzvPublicDataModule::PlaySelection(IzvGridView* view) {
    SelectionToQueue(view, true);
}

void TzvPublicDataModule::EnqueueSelection(IzvGridView* view) {
    SelectionToQueue(view, false);
}

// From an ordinary list the selection joins the Queue, minus the focused record when playing:
// three selected with the focused one among them queues two and plays one. From the queue itself
// nothing is queued and the focused record is played and its row deleted.
void TzvPublicDataModule::SelectionToQueue(IzvGridView* view, bool play) {
    TzvTrackList* list = view ? view->List() : nullptr;
    if (!list) return;
    TzvTrack* focused = view->FocusedRecord();
    const bool fromQueue = list->ConsumeOnPlay();
    if (!fromQueue) {
        if (TzvTrackList* queue = ListByName(QStringLiteral("Queue"))) {
            std::vector<TzvTrack*> records = GetSelection(view);
            // The focused record plays now, so it does not wait in the queue as well.
            if (play && focused) {
                const auto it = std::find(records.begin(), records.end(), focused);
                if (it != records.end()) records.erase(it);
            }
            TzvListWriteGuard bracket(*queue);
            queue->AddTracks(records);
        }
    }
    if ((play || fromQueue) && focused) {
        if (gHooks.Play) gHooks.Play(*focused);
        // The player has its own copy: the queue's record has been handed over.
        if (fromQueue) view->DeleteFocusedRow();
    }
}

void TzvPublicDataModule::SelectionToEncoder(IzvGridView* view) {
    TzvTrackList* encoder = ListByName(QStringLiteral("Encoder"));
    if (!encoder || !view) return;
    encoder->AddTracks(GetSelection(view));
}

// False when no playing-name hook exists, nothing plays, the list lacks the file or the focus
// cannot move to it.
bool TzvPublicDataModule::LocatePlayingTrack(IzvGridView* view) {
    TzvTrackList* list = view ? view->List() : nullptr;
    if (!list || !gHooks.PlayingFileName) return false;
    const QString playing = gHooks.PlayingFileName();
    if (playing.isEmpty()) return false;
    TzvTrack* record = list->FindByFileName(playing);
    if (!record || !view->FocusRecord(record)) return false;
    CenterFocusedRow(view);
    return true;
}

void TzvPublicDataModule::CenterFocusedRow(IzvGridView* view) {
    if (view) view->CenterFocusedRow();
}

// The grid is found through the data source of the record's owner; null when that list is not
// shown in a grid.
TzvTrack* TzvPublicDataModule::FocusNextRow(TzvTrack* record) const {
    TzvDataSource* source = record ? DataSourceOf(record->Owner()) : nullptr;
    auto* grid = source ? dynamic_cast<IzvGridView*>(source->GridView()) : nullptr;
    return grid ? grid->FocusRowAfter(record) : nullptr;
}

void TzvPublicDataModule::OpenInExplorer(IzvGridView* view) {
    const TzvTrack* record = view ? view->FocusedRecord() : nullptr;
    if (!record || record->FileName().isEmpty()) return;
    const QString path = record->FileName();
    // Any name containing "://" is taken for an internet stream.
    if (path.contains(QLatin1String("://"))) {
        // A radio station in the Queue or History: there is no file to show.
        ShowInfo(QStringLiteral("\"%1\" is an internet stream, not a file on this computer.").arg(path));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        ShowError(QStringLiteral("The file \"%1\" does not exist.\n\nIt may have been moved or deleted; "
                                 "\"Check for missing files\" marks such records in the lists.")
                      .arg(QDir::toNativeSeparators(path)));
        return;
    }
    ShowInFileManager(path);
}

// ---- Play lists and history.

void TzvPublicDataModule::ReadM3U(const QString& fileName, QStringList& list) {
    ::ReadM3U(fileName, list);
}

void TzvPublicDataModule::ExportM3U(const QString& path, const std::vector<TzvTrack*>& records) {
    ::ExportM3U(path, records);
}

// Each played record appends one line to PlayHistory.txt in the data folder.
void TzvPublicDataModule::AppendPlayHistory(const TzvTrack& playing) {
    AppendPlayHistoryLine(DataFolder() + QStringLiteral("PlayHistory.txt"), playing);
}

// ---- Tables and values.

const std::vector<TzvLookupRow>& TzvPublicDataModule::GenreTable() {
    // Built once; each row keeps its ID3 genre index as id, and the stable sort by name ignoring
    // case keeps index order for equal names.
    static const std::vector<TzvLookupRow> table = [] {
        std::vector<TzvLookupRow> rows;
        const QStringList& names = ID3Genres();
        for (int i = 0; i < names.size(); ++i)
            rows.push_back({i, names[i]});
        std::stable_sort(rows.begin(), rows.end(), [](const TzvLookupRow& a, const TzvLookupRow& b) {
            return a.Description.compare(b.Description, Qt::CaseInsensitive) < 0;
        });
        return rows;
    }();
    return table;
}

// Ids run from 0 to kRatingCount - 1 in rating order.
const std::vector<TzvLookupRow>& TzvPublicDataModule::RatingTable() {
    static const std::vector<TzvLookupRow> table = [] {
        std::vector<TzvLookupRow> rows;
        for (int i = 0; i < kRatingCount; ++i)
            rows.push_back({i, RatingText(i)});
        return rows;
    }();
    return table;
}

// Returns when there is no Database or a rebuild is already running. Values are distinct ignoring
// case, keeping the first spelling met: "ABBA" then "Abba" leaves "ABBA".
void TzvPublicDataModule::RebuildValueLists() {
    TzvTrackList* library = ListByName(QStringLiteral("Database"));
    if (!library || valueListThread_) return;
    QStringList artists, albums, albumArtists;
    try {
        // The walk runs under the list's read lock in the wait thread while this thread keeps
        // handling events.
        RunInWaitThread(valueListThread_, false, [&] {
            QSet<QString> seen[3];
            QStringList* lists[3] = {&artists, &albums, &albumArtists};
            TzvListReadGuard guard(*library);
            for (int i = 0; i < library->Count(); ++i) {
                const TzvTrack* track = library->Get(i);
                const QString values[3] = {track->Artist(), track->Album(), track->AlbumArtist()};
                for (int f = 0; f < 3; ++f) {
                    const QString upper = values[f].toUpper();
                    if (seen[f].contains(upper)) continue;
                    seen[f].insert(upper);
                    *lists[f] << values[f];
                }
            }
            // The order of the drop-down lists: alphabetical, without regard to case.
            artists.sort(Qt::CaseInsensitive);
            albums.sort(Qt::CaseInsensitive);
            albumArtists.sort(Qt::CaseInsensitive);
        });
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
        return;
    }
    // Reached only on success, so after an error the old value lists stay.
    artistValues_ = artists;
    albumValues_ = albums;
    albumArtistValues_ = albumArtists;
    PostToAll(ZM_TAGVALUELISTSCHANGED);
}

// ---- Messages.

bool TzvPublicDataModule::event(QEvent* event) {
    // Other events take Qt's normal path.
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    auto& message = static_cast<TzvMessageEvent*>(event)->Message;
    try {
        HandleMessage(message);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
    return true;
}

void TzvPublicDataModule::HandleMessage(TzvMessage& msg) {
    switch (msg.Msg) {
    case WM_QUERYENDSESSION:
        // Never objects to the session ending.
        msg.Result = 1;
        break;
    case ZM_TRACKLISTCHANGED:
        // Once ZM_SHUTDOWN has arrived, list changes are ignored.
        if (!closing_) TrackListChanged(reinterpret_cast<TzvTrackList*>(msg.wParam));
        break;
    case ZM_PLAYPENDINGTRACK:
        PlayPendingTrack();
        break;
    case ZM_STARTMAINTENANCE:
        if (!ListsLoaded() && !Loading()) StartLoading();
        break;
    case ZM_SHUTDOWN:
        closing_ = true;
        break;
    default:
        break;
    }
}

// Forwards the change to the list's view, then re-reads the playing record from the changed list
// for the player.
void TzvPublicDataModule::TrackListChanged(TzvTrackList* list) {
    // Only the module's own lists: a scratch or foreign list may be gone by now.
    const auto owned =
        std::find_if(lists_.begin(), lists_.end(), [&](const auto& l) { return l.get() == list; });
    if (owned == lists_.end()) return;
    // Copied, so later changes to the list do not alter what is reported here.
    const TzvChangeRecord change = *list->ChangeRecord();
    if (IzvTrackListView* view = list->DataSource()) view->ListChanged(change.Kind, change.Index);
    if (gHooks.PlayingFileName && gHooks.RefreshPlayingTrack) {
        const QString playing = gHooks.PlayingFileName();
        if (!playing.isEmpty()) {
            TzvListReadGuard guard(*list);
            // A negative index means the change has no single record, so the playing file is
            // searched for by name.
            const TzvTrack* record = change.Index >= 0 ? list->Get(change.Index) : nullptr;
            if (!record || record->FileName() != playing) record = list->FindByFileName(playing);
            if (record) gHooks.RefreshPlayingTrack(*record);
        }
    }
    // The value lists feed the grids' drop-downs: only worth rebuilding while a grid shows them.
    if (list->Name() == QLatin1String("Database") && list->DataSource() &&
        list->DataSource()->ShownInGrid() && !valueListThread_)
        RebuildValueLists();
}

// After playing, the pending record is removed from its owner only when the owner is one of this
// module's lists and consumes on play; the first record with the same file name is removed.
void TzvPublicDataModule::PlayPendingTrack() {
    if (gHooks.Play) gHooks.Play(pendingTrack_);
    TzvTrackList* owner = pendingTrack_.Owner();
    const auto owned =
        std::find_if(lists_.begin(), lists_.end(), [&](const auto& l) { return l.get() == owner; });
    if (owned == lists_.end() || !owner->ConsumeOnPlay()) return;
    if (TzvTrack* record = owner->FindByFileName(pendingTrack_.FileName())) owner->Remove(record);
}
