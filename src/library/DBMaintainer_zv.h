#pragma once
// TzvDBMaintainer: the library's background work. Loads the stored lists at start, saves the
// modified lists periodically, checks that the files of "Database", "Queue" and "History" still
// exist (optionally removing the records of missing files), re-reads the tags of changed or new
// files, writes changed tags back into the files and runs the organizer (connected later through
// SetOrganizeTask). At most one task runs at a time, each on its own thread at a lowered
// priority; a task asked to start while another runs is deferred and retried by its timer.
//
// Thread: main. The maintainer, its timers and every task's end handler run on the main thread;
// the task threads change records only through the record setters and list operations, inside
// the lists' brackets.
//
// Besides the periodic auto-save, a stored list that gained or lost records, and the lists after
// a tag save, are saved a few seconds later (while AutoSave is on), so that a crash loses no
// scan. ZM_SAVESTATE tells the truth meanwhile: 4 while tags wait to be written, 5 while a stored
// list has unsaved changes, 3 once everything is saved.

#include "core/Classes_zv.h"

#include <QBasicTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <map>

class TzvTrackList;
class TzvMaintenanceThread;

class TzvDBMaintainer : public TZevoObject {
    Q_OBJECT
public:
    enum TzvOrganizeDirPart {
        odpNone,
        odpArtist,
        odpAlbum,
        odpArtist_Album,
        odpAlbum_Artist,
        odpArtistSubAlbum,
        odpGenreSubArtist_Album,
        odpGenreSubArtistSubAlbum
    };
    Q_ENUM(TzvOrganizeDirPart)
    enum TzvOrganizeFilePart { ofpNone, ofpTrackNumber, ofpArtist, ofpTitle, ofpAlbumName, ofpGenre };
    Q_ENUM(TzvOrganizeFilePart)

private:
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(int AutoSaveInterval READ AutoSaveInterval WRITE SetAutoSaveInterval)
    Q_PROPERTY(bool FileCheck READ FileCheck WRITE SetFileCheck)
    Q_PROPERTY(int FileCheckInterval READ FileCheckInterval WRITE SetFileCheckInterval)
    Q_PROPERTY(bool FileCheckAutoRemove MEMBER FileCheckAutoRemove)
    Q_PROPERTY(bool TagRefresh READ TagRefresh WRITE SetTagRefresh)
    Q_PROPERTY(int TagRefreshInterval READ TagRefreshInterval WRITE SetTagRefreshInterval)
    Q_PROPERTY(bool Organize READ Organize WRITE SetOrganize)
    Q_PROPERTY(int OrganizeInterval READ OrganizeInterval WRITE SetOrganizeInterval)
    Q_PROPERTY(QString OrganizeRootDir MEMBER OrganizeRootDir)
    Q_PROPERTY(TzvOrganizeDirPart OrganizeDirPart MEMBER OrganizeDirPart)
    Q_PROPERTY(TzvOrganizeFilePart OrganizeFilePart1 MEMBER OrganizeFilePart1)
    Q_PROPERTY(TzvOrganizeFilePart OrganizeFilePart2 MEMBER OrganizeFilePart2)
    Q_PROPERTY(TzvOrganizeFilePart OrganizeFilePart3 MEMBER OrganizeFilePart3)
    Q_PROPERTY(bool OrganizeSmartMode MEMBER OrganizeSmartMode)

public:
    /// Task codes (Busy, PendingTask).
    enum : quint8 {
        kNoTask = 0,
        kLoadTask = 1,
        kAutoSaveTask = 2,
        kFileCheckTask = 3,
        kOrganizeTask = 4,
        kTagRefreshTask = 5,
        kTagSaveTask = 6
    };

    /// The organizer's work on "Database", run on the organize task's thread. It stops early when
    /// terminated() turns true. Connected by the organizer; without it the task does nothing.
    using TzvOrganizeWork = std::function<void(TzvTrackList& database, bool interactive,
                                               const std::function<bool()>& terminated)>;

    TzvDBMaintainer();
    ~TzvDBMaintainer() override;
    /// The one maintainer, created on first use (main thread).
    static TzvDBMaintainer& Instance();
    static TzvDBMaintainer* Existing();
    static void SetOrganizeWork(TzvOrganizeWork work);

    // ---- Requests.
    /// Nothing when code is the running task; otherwise stops the running tasks and starts code
    /// on the next tick of the request timer once nothing runs.
    void RequestTask(quint8 code);
    void RequestLoad() { RequestTask(kLoadTask); }
    void RequestFileCheck() { RequestTask(kFileCheckTask); }
    /// listName empty means "Database"; newOnly re-reads only new or never-read records.
    void RequestTagRefresh(bool newOnly, const QString& listName = {});
    void RequestTagSave() { RequestTask(kTagSaveTask); }
    /// Refuses (a warning box when interactive, else a log line) while "Database" has unsaved tags.
    void RequestOrganize(bool interactive);
    /// Cancels the pending task, asks the running file check, tag refresh, tag save or organize
    /// to end, and handles events until no task runs.
    void StopTasks();
    /// Deletes the records of missing files from "Database", "Queue" and "History".
    void RemoveMissingFiles();

    // ---- State.
    quint8 Busy() const { return busy_; }
    quint8 PendingTask() const { return pendingTask_; }
    /// True once the first load task has ended (however it ended).
    bool Loaded() const { return loaded_; }
    bool FileCheckRunning() const { return busy_ == kFileCheckTask; }
    bool TagRefreshRunning() const { return busy_ == kTagRefreshTask; }
    bool TagSaveRunning() const { return busy_ == kTagSaveTask; }
    bool OrganizeRunning() const { return busy_ == kOrganizeTask; }

    /// Stops the tasks after the inherited shutdown; timers are ignored from then on.
    void Shutdown() override;

    // ---- Settings. Each flag or interval setter re-arms that task's periodic timer.
    bool AutoSave() const { return autoSave_; }
    void SetAutoSave(bool value);
    int AutoSaveInterval() const { return autoSaveInterval_; }
    void SetAutoSaveInterval(int ms);
    bool FileCheck() const { return fileCheck_; }
    void SetFileCheck(bool value);
    int FileCheckInterval() const { return fileCheckInterval_; }
    void SetFileCheckInterval(int ms);
    bool TagRefresh() const { return tagRefresh_; }
    void SetTagRefresh(bool value);
    int TagRefreshInterval() const { return tagRefreshInterval_; }
    void SetTagRefreshInterval(int ms);
    bool Organize() const { return organize_; }
    void SetOrganize(bool value);
    int OrganizeInterval() const { return organizeInterval_; }
    void SetOrganizeInterval(int ms);

    bool FileCheckAutoRemove = false;
    QString OrganizeRootDir;
    TzvOrganizeDirPart OrganizeDirPart = odpArtistSubAlbum;
    TzvOrganizeFilePart OrganizeFilePart1 = ofpTrackNumber;
    TzvOrganizeFilePart OrganizeFilePart2 = ofpArtist;
    TzvOrganizeFilePart OrganizeFilePart3 = ofpTitle;
    bool OrganizeSmartMode = true;

    /// The lists the file check, the tag save and the removal of missing files walk.
    static const QStringList& CheckedListNames();

protected:
    void WndProc(TzvMessage& msg) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum TimerSlot {
        kRequestTimer,
        kAutoSaveTimer,
        kFileCheckTimer,
        kTagRefreshTimer,
        kTagSaveTimer,
        kOrganizeTimer,
        kLoadTimer,
        kQuickSaveTimer,
        kTimerCount
    };

    void StartTask(quint8 code);
    void StartLoad();
    /// retry: the timer that tries again while another task runs or waits.
    void StartAutoSave(TimerSlot retry = kAutoSaveTimer);
    /// Saves the stored lists a few seconds from now (once, however many changes come first).
    void RequestQuickSave();
    /// After a change of the lists: the save state they are in, and a quick save when a stored
    /// list gained or lost records.
    void ListsChanged();
    /// Posts ZM_SAVESTATE for the lists as they are: 4 unsaved tags, 5 unsaved changes, else 3.
    void PostSaveState();
    void StartFileCheck();
    void StartTagRefresh();
    void StartTagSave();
    void StartOrganize();
    /// The common frame: false (and the task's timer set to retry) when another task runs.
    bool BeginTask(quint8 code, TimerSlot retryTimer, int retryMs);
    void Launch(quint8 code, TzvMaintenanceThread* thread, std::function<void()> onEnd);
    void EndCommon(const char* successLine, TimerSlot periodic);
    void Rearm(TimerSlot slot);
    void SetTimer(TimerSlot slot, int ms);
    bool AnyUnsavedTags() const;
    /// True when a list that is stored in a file has changes not saved yet.
    bool AnyUnsavedList() const;

    bool autoSave_ = true;
    int autoSaveInterval_ = 900000;
    bool fileCheck_ = true;
    int fileCheckInterval_ = 300000;
    bool tagRefresh_ = true;
    int tagRefreshInterval_ = 600000;
    bool organize_ = false;
    int organizeInterval_ = 1800000;

    quint8 busy_ = kNoTask;
    quint8 pendingTask_ = kNoTask;
    bool loaded_ = false;
    bool organizeInteractive_ = false;
    QString refreshListName_;
    bool refreshNewOnly_ = false;
    QPointer<TzvMaintenanceThread> thread_; // the running task's thread
    QBasicTimer timers_[kTimerCount];
    std::map<const TzvTrackList*, int> seenCounts_; // record counts at the last list change
};
