#include "library/DBMaintainer_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "core/SynchedThreads.h"
#include "core/TaskThread_zv.h"
#include "core/Util_zv.h"
#include "library/PublicDM.h"
#include "library/TrackFields_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagUtil_zv.h"
#include "tags/Tags_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimerEvent>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kModule = QStringLiteral("DBMaintainer");
const char16_t kEmptyText[] = u"";
TzvDBMaintainer::TzvOrganizeWork gOrganizeWork;

// Per-thread nice values: the load runs a little below normal, the other tasks at the bottom.
// (Qt's thread priorities do nothing for normal Linux threads; a thread's own nice value does.)
constexpr int kLoadNice = 5;
constexpr int kTaskNice = 19;
// A list that gained or lost records is saved this long after the change.
constexpr int kQuickSaveDelayMs = 2000;
// ZM_SAVESTATE values.
constexpr WPARAM kStateSavingTags = 1;
constexpr WPARAM kStateAllSaved = 3;
constexpr WPARAM kStateUnsavedTags = 4;
constexpr WPARAM kStateUnsavedChanges = 5;

void Log(const QString& text) {
    WriteLog(text, kModule);
}

void SendMaintenanceText(const QString& text) {
    SendToAll(ZM_MAINTENANCETEXT, 0, LPARAM(text.utf16()));
}

void PostIdle() {
    PostToAll(ZM_PROGRESS, 0, 100);
    PostToAll(ZM_MAINTENANCETEXT, 0, LPARAM(kEmptyText));
}

// The named list of the data module, looked up on the main thread.
TzvTrackList* ListOnMain(const QString& name) {
    TzvTrackList* list = nullptr;
    RunOnMainThread([&] {
        if (auto* data = TzvPublicDataModule::Existing()) list = data->ListByName(name);
    });
    return list;
}

// Posts the percentage of a walk whenever it grows.
class TzvProgress {
public:
    void Step(int index, int count) {
        if (count <= 0) return;
        const int percent = int(qint64(index) * 100 / count);
        if (percent > last_) {
            last_ = percent;
            PostToAll(ZM_PROGRESS, WPARAM(percent), 100);
        }
    }

private:
    int last_ = 0;
};

// Holds a list's update bracket in a scope.
class TzvUpdateBracket {
public:
    explicit TzvUpdateBracket(TzvTrackList& list) : list_(list) { list_.BeginUpdate(); }
    ~TzvUpdateBracket() { list_.EndUpdate(); }
    /// Ends the bracket and opens a new one, so that the grids see the changes so far.
    void Flush() {
        list_.EndUpdate();
        list_.BeginUpdate();
    }
    TzvUpdateBracket(const TzvUpdateBracket&) = delete;
    TzvUpdateBracket& operator=(const TzvUpdateBracket&) = delete;

private:
    TzvTrackList& list_;
};

} // namespace

/// One maintenance task: runs its work at a lowered priority; errors are handled by the base.
class TzvMaintenanceThread : public TzvTaskThread {
public:
    TzvMaintenanceThread(int nice, std::function<void(TzvMaintenanceThread&)> work)
        : nice_(nice), work_(std::move(work)) {}
    bool Terminated() const { return isInterruptionRequested(); }

protected:
    void Execute() override {
        ::setpriority(PRIO_PROCESS, ::gettid(), nice_);
        work_(*this);
    }

private:
    int nice_;
    std::function<void(TzvMaintenanceThread&)> work_;
};

namespace {

// ---- The thread work of each task.

void LoadLists(TzvMaintenanceThread& thread) {
    for (const char* name : {"Queue", "Radio", "Database"}) {
        if (thread.Terminated()) break;
        if (TzvTrackList* list = ListOnMain(QString::fromLatin1(name))) list->LoadFromFile();
    }
    LoadWordLists();
}

void CheckFiles(TzvMaintenanceThread& thread) {
    for (const QString& name : TzvDBMaintainer::CheckedListNames()) {
        TzvTrackList* list = ListOnMain(name);
        if (!list) continue;
        TzvUpdateBracket bracket(*list);
        TzvProgress progress;
        const int count = list->Count();
        for (int i = 0; i < list->Count() && !thread.Terminated(); ++i) {
            QString fileName;
            {
                TzvListReadGuard guard(*list);
                const TzvTrack* track = list->Get(i);
                if (!track || track->Format() == QLatin1String("RADIO")) continue;
                fileName = track->FileName();
            }
            // The file system is asked outside the lock; the record is found again under it.
            const bool exists = QFile::exists(fileName);
            {
                TzvListWriteGuard guard(*list);
                TzvTrack* track = list->Get(i);
                if (track && track->FileName() == fileName) {
                    TzvTrackStates states = track->State();
                    if (exists)
                        states.Exclude(tsFileNotFound);
                    else
                        states.Include(tsFileNotFound);
                    if (!(states == track->State())) track->SetState(states);
                }
            }
            progress.Step(i, count);
        }
        if (thread.Terminated()) break;
    }
}

void RefreshTags(TzvMaintenanceThread& thread, const QString& listName, bool newOnly) {
    TzvTrackList* list = ListOnMain(listName);
    if (!list) return;
    TzvTags tags; // one reader for the whole run
    TzvUpdateBracket bracket(*list);
    TzvProgress progress;
    for (int i = 0; i < list->Count() && !thread.Terminated(); ++i) {
        if (i % 50 == 0) bracket.Flush();
        QString fileName;
        double fileDate = 0;
        TzvTrackStates states;
        {
            TzvListReadGuard guard(*list);
            const TzvTrack* track = list->Get(i);
            if (!track) break;
            fileName = track->FileName();
            fileDate = track->FileDate();
            states = track->State();
        }
        bool read = false;
        if (!newOnly || states.Contains(tsNewlyAdded))
            read = fileDate != GetFileDate(fileName) || states.Contains(tsTagNotRead);
        else
            read = states.Contains(tsTagNotRead);
        if (read) {
            // The file is read into a copy: the main thread may delete the list's record while
            // the file is read (the Queue hands its records to the player). The record is only
            // touched under the list's lock, and only while it still names the same file.
            TzvTrack copy;
            {
                TzvListReadGuard guard(*list);
                const TzvTrack* track = list->Get(i);
                if (!track || track->FileName() != fileName) continue;
                copy.Assign(*track);
            }
            ReadTags(nullptr, copy, &tags);
            TzvListWriteGuard guard(*list);
            TzvTrack* track = list->Get(i);
            if (track && track->FileName() == fileName) track->Assign(copy);
        }
        progress.Step(i, list->Count());
    }
}

// True when the two records hold the same file name and the same values in every field a
// file's tag mirrors.
bool SameTagFields(const TzvTrack& a, const TzvTrack& b) {
    bool same = a.FileName() == b.FileName();
    ForEachTrackField([&](const auto& field) {
        if constexpr (std::decay_t<decltype(field)>::kTagged)
            same = same && a.*field.member == b.*field.member;
    });
    return same;
}

void SaveAllTags(TzvMaintenanceThread& thread) {
    TzvTags tags; // one writer for the whole run
    for (const QString& name : TzvDBMaintainer::CheckedListNames()) {
        TzvTrackList* list = ListOnMain(name);
        if (!list || !list->HasUnsavedTags()) continue;
        TzvUpdateBracket bracket(*list);
        TzvProgress progress;
        for (int i = 0; i < list->Count() && !thread.Terminated(); ++i) {
            // The file is written from a copy: the main thread may delete the list's record
            // meanwhile (the Queue hands its records to the player), or the user may edit it.
            TzvTrack before;
            {
                TzvListReadGuard guard(*list);
                const TzvTrack* track = list->Get(i);
                if (!track || !track->State().Contains(tsTagNotSaved)) continue;
                before.Assign(*track);
            }
            // The playing file is open for playback: its tag waits for a later run.
            QString playing;
            RunOnMainThread([&] {
                if (const auto& hook = TzvPublicDataModule::Hooks().PlayingFileName) playing = hook();
            });
            if (!playing.isEmpty() && before.FileName() == playing) continue;
            TzvTrack saved;
            saved.Assign(before);
            SaveTags(nullptr, saved, &tags);
            // The record takes the result only while it still holds what was written; a record
            // edited meanwhile keeps the edit, stays unsaved and is written on the next run.
            TzvListWriteGuard guard(*list);
            TzvTrack* track = list->Get(i);
            if (track && SameTagFields(*track, before)) track->Assign(saved);
            progress.Step(i, list->Count());
        }
        if (thread.Terminated()) break;
    }
}

} // namespace

// ---- The maintainer.

TzvDBMaintainer::TzvDBMaintainer() {
    SetSection(QStringLiteral("DBMaintainer"));
    SetStoresSettings(true);
    // The organized tree lives in the user's music folder unless the user picks another.
    OrganizeRootDir = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    for (TimerSlot slot : {kAutoSaveTimer, kFileCheckTimer, kTagRefreshTimer, kOrganizeTimer})
        Rearm(slot);
}

TzvDBMaintainer::~TzvDBMaintainer() = default;

TzvDBMaintainer& TzvDBMaintainer::Instance() {
    return TzvSingleton<TzvDBMaintainer>::Instance();
}

TzvDBMaintainer* TzvDBMaintainer::Existing() {
    return TzvSingleton<TzvDBMaintainer>::Existing();
}

void TzvDBMaintainer::SetOrganizeWork(TzvOrganizeWork work) {
    gOrganizeWork = std::move(work);
}

const QStringList& TzvDBMaintainer::CheckedListNames() {
    static const QStringList names = {QStringLiteral("Database"), QStringLiteral("Queue"),
                                      QStringLiteral("History")};
    return names;
}

// ---- Requests.

void TzvDBMaintainer::RequestTask(quint8 code) {
    if (code == busy_) return;
    StopTasks();
    pendingTask_ = code;
    SetTimer(kRequestTimer, 100);
}

void TzvDBMaintainer::RequestTagRefresh(bool newOnly, const QString& listName) {
    refreshListName_ = listName;
    refreshNewOnly_ = newOnly;
    RequestTask(kTagRefreshTask);
}

void TzvDBMaintainer::RequestOrganize(bool interactive) {
    if (busy_ == kOrganizeTask) return;
    auto* data = TzvPublicDataModule::Existing();
    TzvTrackList* library = data ? data->ListByName(QStringLiteral("Database")) : nullptr;
    if (library && library->HasUnsavedTags()) {
        if (interactive)
            ShowWarning(QStringLiteral(
                "You can't organize now because the database contains unsaved tags, try again later."));
        else
            Log(QStringLiteral("Warning! Can't organize now because the database contains unsaved tags."));
        return;
    }
    organizeInteractive_ = interactive;
    RequestTask(kOrganizeTask);
}

void TzvDBMaintainer::StopTasks() {
    timers_[kRequestTimer].stop();
    pendingTask_ = kNoTask;
    if (thread_ && busy_ != kLoadTask && busy_ != kAutoSaveTask) thread_->requestInterruption();
    // The end handlers run on this thread: waiting means handling events until Busy falls.
    WaitHandlingEvents([this] { return busy_ == kNoTask; });
}

void TzvDBMaintainer::RemoveMissingFiles() {
    Log(QStringLiteral("Removing missing files from the databases"));
    auto* data = TzvPublicDataModule::Existing();
    for (const QString& name : CheckedListNames()) {
        TzvTrackList* list = data ? data->ListByName(name) : nullptr;
        if (!list) continue;
        {
            TzvUpdateBracket bracket(*list);
            for (int i = 0; i < list->Count();) {
                const TzvTrack* track = list->Get(i);
                if (track && track->State().Contains(tsFileNotFound))
                    list->Delete(i);
                else
                    ++i;
            }
        }
        QCoreApplication::processEvents();
    }
    Log(QStringLiteral("Succes! Removed missing files from the databases"));
}

void TzvDBMaintainer::Shutdown() {
    TZevoObject::Shutdown();
    StopTasks();
}

// ---- Settings.

void TzvDBMaintainer::SetAutoSave(bool value) {
    autoSave_ = value;
    Rearm(kAutoSaveTimer);
}
void TzvDBMaintainer::SetAutoSaveInterval(int ms) {
    autoSaveInterval_ = ms;
    Rearm(kAutoSaveTimer);
}
void TzvDBMaintainer::SetFileCheck(bool value) {
    fileCheck_ = value;
    Rearm(kFileCheckTimer);
}
void TzvDBMaintainer::SetFileCheckInterval(int ms) {
    fileCheckInterval_ = ms;
    Rearm(kFileCheckTimer);
}
void TzvDBMaintainer::SetTagRefresh(bool value) {
    tagRefresh_ = value;
    Rearm(kTagRefreshTimer);
}
void TzvDBMaintainer::SetTagRefreshInterval(int ms) {
    tagRefreshInterval_ = ms;
    Rearm(kTagRefreshTimer);
}
void TzvDBMaintainer::SetOrganize(bool value) {
    organize_ = value;
    Rearm(kOrganizeTimer);
}
void TzvDBMaintainer::SetOrganizeInterval(int ms) {
    organizeInterval_ = ms;
    Rearm(kOrganizeTimer);
}

void TzvDBMaintainer::SetTimer(TimerSlot slot, int ms) {
    timers_[slot].start(std::max(ms, 1), this);
}

void TzvDBMaintainer::Rearm(TimerSlot slot) {
    timers_[slot].stop();
    switch (slot) {
    case kAutoSaveTimer:
        if (autoSave_) SetTimer(slot, autoSaveInterval_);
        break;
    case kFileCheckTimer:
        if (fileCheck_) SetTimer(slot, fileCheckInterval_);
        break;
    case kTagRefreshTimer:
        if (tagRefresh_) SetTimer(slot, tagRefreshInterval_);
        break;
    case kOrganizeTimer:
        if (organize_) SetTimer(slot, organizeInterval_);
        break;
    default:
        break;
    }
}

// ---- Messages and timers.

void TzvDBMaintainer::WndProc(TzvMessage& msg) {
    if (msg.Msg == ZM_TRACKLISTCHANGED) {
        // (While the lists load they are locked for writing and hold no edits yet: no need to
        // look at them.)
        if (!IsShutDown() && busy_ != kLoadTask) ListsChanged();
        return;
    }
    TZevoObject::WndProc(msg);
}

void TzvDBMaintainer::timerEvent(QTimerEvent* event) {
    int slot = 0;
    while (slot < kTimerCount && timers_[slot].timerId() != event->timerId())
        ++slot;
    if (slot == kTimerCount) return TZevoObject::timerEvent(event);
    if (IsShutDown()) {
        timers_[slot].stop();
        return;
    }
    try {
        switch (TimerSlot(slot)) {
        case kRequestTimer:
            if (busy_ != kNoTask) break;
            timers_[kRequestTimer].stop();
            {
                const quint8 code = pendingTask_;
                pendingTask_ = kNoTask;
                StartTask(code);
            }
            break;
        case kAutoSaveTimer:
            StartAutoSave();
            break;
        case kFileCheckTimer:
            StartFileCheck();
            break;
        case kTagRefreshTimer:
            StartTagRefresh();
            break;
        case kTagSaveTimer:
            StartTagSave();
            break;
        case kOrganizeTimer:
            StartOrganize();
            break;
        case kLoadTimer:
            StartLoad();
            break;
        case kQuickSaveTimer:
            StartAutoSave(kQuickSaveTimer);
            break;
        default:
            break;
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

void TzvDBMaintainer::ListsChanged() {
    if (AnyUnsavedTags()) {
        // One second after the last tag change the tag save starts.
        PostToAll(ZM_SAVESTATE, kStateUnsavedTags);
        SetTimer(kTagSaveTimer, 1000);
    } else if (busy_ != kTagSaveTask && busy_ != kAutoSaveTask && AnyUnsavedList()) {
        // (A running save reports the state when it ends.)
        PostToAll(ZM_SAVESTATE, kStateUnsavedChanges);
    }
    auto* data = TzvPublicDataModule::Existing();
    if (!data) return;
    bool gainedOrLost = false;
    for (const TzvTrackList* list : data->Lists()) {
        if (list->FileName().isEmpty()) continue;
        const int count = list->Count();
        int& seen = seenCounts_[list];
        if (count != seen && list->Modified()) gainedOrLost = true;
        seen = count;
    }
    if (gainedOrLost) RequestQuickSave();
}

void TzvDBMaintainer::RequestQuickSave() {
    // Lists not loaded from their files (yet, or in a program that keeps them in memory) are
    // never saved over those files.
    if (autoSave_ && loaded_ && !timers_[kQuickSaveTimer].isActive())
        SetTimer(kQuickSaveTimer, kQuickSaveDelayMs);
}

void TzvDBMaintainer::PostSaveState() {
    if (AnyUnsavedTags())
        PostToAll(ZM_SAVESTATE, kStateUnsavedTags);
    else
        PostToAll(ZM_SAVESTATE, AnyUnsavedList() ? kStateUnsavedChanges : kStateAllSaved);
}

bool TzvDBMaintainer::AnyUnsavedList() const {
    auto* data = TzvPublicDataModule::Existing();
    if (!data) return false;
    for (const TzvTrackList* list : data->Lists())
        if (!list->FileName().isEmpty() && list->Modified()) return true;
    return false;
}

bool TzvDBMaintainer::AnyUnsavedTags() const {
    auto* data = TzvPublicDataModule::Existing();
    if (!data) return false;
    for (const QString& name : CheckedListNames())
        if (TzvTrackList* list = data->ListByName(name); list && list->HasUnsavedTags()) return true;
    return false;
}

// ---- Tasks.

void TzvDBMaintainer::StartTask(quint8 code) {
    switch (code) {
    case kLoadTask:
        StartLoad();
        break;
    case kAutoSaveTask:
        StartAutoSave();
        break;
    case kFileCheckTask:
        StartFileCheck();
        break;
    case kOrganizeTask:
        StartOrganize();
        break;
    case kTagRefreshTask:
        StartTagRefresh();
        break;
    case kTagSaveTask:
        StartTagSave();
        break;
    default:
        break;
    }
}

bool TzvDBMaintainer::BeginTask(quint8 code, TimerSlot retryTimer, int retryMs) {
    timers_[retryTimer].stop();
    if (busy_ != kNoTask) {
        SetTimer(retryTimer, retryMs);
        return false;
    }
    busy_ = code;
    return true;
}

void TzvDBMaintainer::Launch(quint8 code, TzvMaintenanceThread* thread, std::function<void()> onEnd) {
    thread_ = thread;
    connect(
        thread, &QThread::finished, this,
        [this, thread, code, onEnd = std::move(onEnd)] {
            thread->deleteLater();
            if (busy_ == code) busy_ = kNoTask;
            onEnd();
        },
        Qt::QueuedConnection);
    thread->start();
}

void TzvDBMaintainer::EndCommon(const char* successLine, TimerSlot periodic) {
    Log(QString::fromLatin1(successLine));
    PostIdle();
    Rearm(periodic);
}

void TzvDBMaintainer::StartLoad() {
    if (!BeginTask(kLoadTask, kLoadTimer, 100)) return;
    Launch(kLoadTask, new TzvMaintenanceThread(kLoadNice, LoadLists), [this] { loaded_ = true; });
}

void TzvDBMaintainer::StartAutoSave(TimerSlot retry) {
    // A quick save asks again soon; the periodic one in 10 s.
    const int retryMs = retry == kQuickSaveTimer ? 1000 : 10000;
    // The auto-save also yields to a task that waits for its start.
    if (pendingTask_ != kNoTask && busy_ == kNoTask) {
        SetTimer(retry, retryMs);
        return;
    }
    if (!BeginTask(kAutoSaveTask, retry, retryMs)) return;
    timers_[kQuickSaveTimer].stop(); // this save takes every change so far
    Log(QStringLiteral("Auto-saving the databases"));
    SendMaintenanceText(QStringLiteral("Saving Databases..."));
    Launch(kAutoSaveTask,
           new TzvMaintenanceThread(kTaskNice,
                                    [](TzvMaintenanceThread&) {
                                        if (auto* data = TzvPublicDataModule::Existing())
                                            data->SaveModifiedLists();
                                    }),
           [this] {
               EndCommon("Succes! Auto-saved the databases", kAutoSaveTimer);
               PostSaveState();
           });
}

void TzvDBMaintainer::StartFileCheck() {
    if (!BeginTask(kFileCheckTask, kFileCheckTimer, 10000)) return;
    Log(QStringLiteral("Checking the databases for missing files"));
    SendMaintenanceText(QStringLiteral("Checking for missing files..."));
    Launch(kFileCheckTask, new TzvMaintenanceThread(kTaskNice, CheckFiles), [this] {
        EndCommon("Succes! Checked the databases for missing files", kFileCheckTimer);
        if (FileCheckAutoRemove) RemoveMissingFiles();
    });
}

void TzvDBMaintainer::StartTagRefresh() {
    if (!BeginTask(kTagRefreshTask, kTagRefreshTimer, 10000)) return;
    const QString listName = refreshListName_.isEmpty() ? QStringLiteral("Database") : refreshListName_;
    const bool newOnly = refreshNewOnly_;
    refreshListName_.clear();
    refreshNewOnly_ = false;
    Log(QStringLiteral("Refreshing the tags"));
    SendMaintenanceText(QStringLiteral("Refreshing tags..."));
    Launch(kTagRefreshTask,
           new TzvMaintenanceThread(
               kTaskNice,
               [listName, newOnly](TzvMaintenanceThread& thread) { RefreshTags(thread, listName, newOnly); }),
           [this] { EndCommon("Succes! Refreshed the tags", kTagRefreshTimer); });
}

void TzvDBMaintainer::StartTagSave() {
    if (!BeginTask(kTagSaveTask, kTagSaveTimer, 10000)) return;
    Log(QStringLiteral("Saving tags in the background"));
    PostToAll(ZM_SAVESTATE, kStateSavingTags);
    Launch(kTagSaveTask, new TzvMaintenanceThread(kTaskNice, SaveAllTags), [this] {
        PostToAll(ZM_MAINTENANCETEXT, 0, LPARAM(kEmptyText));
        if (!AnyUnsavedTags()) {
            Log(QStringLiteral("Succes! Saved the tags"));
            // The records now hold what their files hold: the lists are saved soon after.
            if (AnyUnsavedList()) {
                PostToAll(ZM_SAVESTATE, kStateUnsavedChanges);
                RequestQuickSave();
            } else {
                PostToAll(ZM_SAVESTATE, kStateAllSaved);
            }
            Log(QStringLiteral("Clean-up the temp directory"));
            QDir temp(TempFolder());
            for (const QString& name : temp.entryList({QStringLiteral("*.tmp")}, QDir::Files))
                temp.remove(name);
        } else {
            Log(QStringLiteral("Warning! Unable to save all tags, will try again later"));
            PostToAll(ZM_SAVESTATE, kStateUnsavedTags);
            SetTimer(kTagSaveTimer, 10000);
        }
    });
}

void TzvDBMaintainer::StartOrganize() {
    timers_[kOrganizeTimer].stop();
    auto* data = TzvPublicDataModule::Existing();
    TzvTrackList* library = data ? data->ListByName(QStringLiteral("Database")) : nullptr;
    if (busy_ != kNoTask || (library && library->HasUnsavedTags())) {
        SetTimer(kOrganizeTimer, 10000);
        return;
    }
    if (OrganizeRootDir.isEmpty()) {
        SetOrganize(false);
        throw EZevoError(QStringLiteral(
            "Unable to organize files (root directory missing)\r\n\r\nGoto menu 'Tools->Organize music "
            "files...' to supply a root directory for your music files\r\nThe scheduled organizer is now "
            "disabled"));
    }
    busy_ = kOrganizeTask;
    const bool interactive = organizeInteractive_;
    organizeInteractive_ = false;
    Log(QStringLiteral("Organizing music files"));
    SendMaintenanceText(QStringLiteral("Organizing files..."));
    Launch(kOrganizeTask,
           new TzvMaintenanceThread(
               kTaskNice,
               [library, interactive, work = gOrganizeWork](TzvMaintenanceThread& thread) {
                   if (library && work)
                       work(*library, interactive, [&thread] { return thread.Terminated(); });
               }),
           [this] {
               PostIdle();
               Rearm(kOrganizeTimer);
           });
}
