#pragma once
// TzvPublicDataModule: the program's shared, non-visual data module. It creates, names and owns
// the seven track lists and finds them by name, opens the application log, holds the genre and
// rating tables and the distinct artist/album values of the library, reacts to
// ZM_TRACKLISTCHANGED for the grids and the playing track, and offers the operations several
// surfaces share: adding files (with M3U play lists), exporting an M3U play list, appending the
// playing track to the play history.
//
// Parts built later connect through TzvLibraryHooks (player, library maintainer, tag reading):
// every hook is optional, and the module behaves sensibly without it (see each hook).
//
// Thread: main. SaveModifiedLists may run on a worker thread (it relies on the lists' locks).

#include "core/Messages_zv.h"
#include "library/Track_zv.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IzvGridView;
class TzvDataSource;
class TzvTrackList;
class TSimpleThread;

/// Connections to the parts that come later. Set them once at start-up (main thread).
struct TzvLibraryHooks {
    /// Starts the application log for the run. Without it the module rotates and opens the log
    /// (the program's own run); a tool that must leave the user's log alone sets an empty action.
    std::function<void()> OpenLog;
    /// The player's play operation; it plays a copy of the record. Without it nothing plays.
    std::function<void(const TzvTrack& track)> Play;
    /// The file name of the playing track, and a refresh of the playing track from a list's
    /// record (after a list change). Without them nothing is refreshed.
    std::function<QString()> PlayingFileName;
    std::function<void(const TzvTrack& record)> RefreshPlayingTrack;
    /// Start the load of the stored lists, and report whether they are loaded / being loaded.
    /// Without them the library maintainer (TzvDBMaintainer) does it; a tool that must not
    /// touch the user's lists sets its own.
    std::function<void()> StartLoading;
    std::function<bool()> ListsLoaded;
    std::function<bool()> Loading;
    /// Refresh the tags of the list's newly added records. Without it the library maintainer
    /// runs a tag refresh of new records.
    std::function<void(TzvTrackList& list)> RefreshNewTags;
    /// Tag reading into a record of list (list may be null). Without it AddFile reads no tags.
    std::function<void(TzvTrackList* list, TzvTrack& track)> ReadTags;
};

/// The names of the lists Zevo keeps in files ("Database", "Queue", "Radio"), in creation order.
QStringList StoredListNames();

/// What AddFiles did.
struct TzvAddResult {
    /// Records added to the target (or played).
    int added = 0;
    /// The names that were refused, each as "name: reason".
    QStringList refused;
};

/// One row of the genre and rating tables.
struct TzvLookupRow {
    int ID;
    QString Description;
    bool operator==(const TzvLookupRow&) const = default;
};

class TzvPublicDataModule : public QObject {
    Q_OBJECT
public:
    TzvPublicDataModule();
    /// Unregisters, frees the lists from the last to the first and closes the log.
    ~TzvPublicDataModule() override;

    /// The one module, created on first use (main thread).
    static TzvPublicDataModule& Instance();
    /// The living module (the singleton, or one a test made), or nullptr.
    static TzvPublicDataModule* Existing();
    /// Installs the hooks (replacing the previous ones).
    static void SetHooks(TzvLibraryHooks hooks);
    static const TzvLibraryHooks& Hooks();

    // ---- Lists.
    /// The list registered under name (without regard to case), or nullptr.
    TzvTrackList* ListByName(const QString& name) const;
    /// The data source the module keeps for one of its lists (rows in list order until a grid
    /// sorts or filters them); grids show their list through it. nullptr for other lists.
    TzvDataSource* DataSourceOf(const TzvTrackList* list) const;
    /// The seven lists in registry order: Database, Queue, Radio, CD, History, Encoder, Burner.
    std::vector<TzvTrackList*> Lists() const;
    /// Saves every list that is Modified and has a file name, in registry order. Every list is
    /// tried; the first error is rethrown at the end.
    void SaveModifiedLists();
    /// True once the stored lists are loaded (asks the library maintainer).
    bool ListsLoaded() const;
    /// Starts the load when nothing loads yet and handles events until the lists are loaded, so
    /// that nothing added meanwhile is lost to the load.
    void WaitForLists();

    // ---- Adding files.
    /// Adds the files named in text (one a line; M3U play lists are expanded, each read once)
    /// whose key is a known stream format to target (none: only play). With playFirst the first
    /// file is handed to the player (and, for a ConsumeOnPlay target, not queued as well). A
    /// local name is made absolute (against the current folder) and taken only when it is a
    /// readable regular file (RegularFileProblem); the others come back in the result with the
    /// reason. Stream addresses are taken as they are. Waits, handling events, until the stored
    /// lists are loaded. Announces itself with ZM_STATUSTEXT.
    TzvAddResult AddFiles(const QString& text, TzvTrackList* target, bool playFirst);
    /// The same work in steps of a few thousand lines run from the event loop, so that a long
    /// list never freezes the window and nothing waits: returns at once, and done gets the
    /// result on the main thread when every file has been added (never after the module is
    /// gone). Waits for the stored lists without blocking.
    void AddFilesInSteps(const QString& text, TzvTrackList* target, bool playFirst,
                         std::function<void(const TzvAddResult&)> done);
    /// True when fileName's key is a known stream format and target may take it (a Unique
    /// target does not hold it yet).
    static bool CanAdd(const QString& fileName, const TzvTrackList& target);
    /// Adds one file to target and reads its tags (readTags, else the ReadTags hook); false when
    /// its key is not a known stream format or a Unique target already holds it.
    bool AddFile(const QString& fileName, TzvTrackList* target,
                 const std::function<void(TzvTrackList*, TzvTrack&)>& readTags = {});

    // ---- The selection of a grid (view may be null: nothing is selected).
    /// The records of the view's selected rows in selection order (a selected group row brings
    /// its whole group, each record once), in the shared selection list.
    const std::vector<TzvTrack*>& GetSelection(const IzvGridView* view);
    /// The shared selection list as the last GetSelection left it.
    const std::vector<TzvTrack*>& Selection() const { return selection_; }
    /// The records of every row of the view that passes its filters, in displayed order.
    const std::vector<TzvTrack*>& GetVisibleRecords(const IzvGridView* view);
    /// A list other than the queue: the selection joins the queue, except the focused record,
    /// which is handed to the player. The queue's own grid: its focused record is played and
    /// leaves the queue.
    void PlaySelection(IzvGridView* view);
    /// A list other than the queue: the selection joins the queue. The queue's own grid plays
    /// its focused record, which then leaves the queue.
    void EnqueueSelection(IzvGridView* view);
    /// Appends the selection to the list "Encoder".
    void SelectionToEncoder(IzvGridView* view);
    /// Focuses and centres the playing file's row in the view; false when it is not shown.
    bool LocatePlayingTrack(IzvGridView* view);
    /// Scrolls the view so that its focused row stands about in the middle.
    static void CenterFocusedRow(IzvGridView* view);
    /// In the grid that shows record's list: focuses the row after the record's row (after the
    /// last row the first) and returns its record; nullptr when no grid shows the list.
    TzvTrack* FocusNextRow(TzvTrack* record) const;
    /// Shows the view's focused record's file selected in the desktop's file manager (see
    /// FileManager_zv.h); tells the user when the file does not exist.
    static void OpenInExplorer(IzvGridView* view);

    // ---- Play lists and history.
    /// See ReadM3U in M3U_zv.h.
    static void ReadM3U(const QString& fileName, QStringList& list);
    /// Exports records to path as an M3U play list (see M3U_zv.h); nothing for none.
    static void ExportM3U(const QString& path, const std::vector<TzvTrack*>& records);
    /// Appends the playing track's line to "PlayHistory.txt" in the data folder.
    /// Throws EInOutError when the file cannot be written.
    void AppendPlayHistory(const TzvTrack& playing);

    // ---- Tables and values.
    /// The 148 genres, sorted by Description without regard to case.
    static const std::vector<TzvLookupRow>& GenreTable();
    /// The eight ratings, sorted by ID.
    static const std::vector<TzvLookupRow>& RatingTable();
    QStringList ArtistValues() const { return artistValues_; }
    QStringList AlbumValues() const { return albumValues_; }
    QStringList AlbumArtistValues() const { return albumArtistValues_; }
    /// Collects the distinct Artist, Album and AlbumArtist values of "Database" (first form of
    /// each, compared in upper case), sorts them, replaces the three lists and posts
    /// ZM_TAGVALUELISTSCHANGED. The work runs on a worker thread while events are handled.
    void RebuildValueLists();

    /// The record that ZM_PLAYPENDINGTRACK plays.
    TzvTrack& PendingTrack() { return pendingTrack_; }
    /// True from ZM_SHUTDOWN on.
    bool Closing() const { return closing_; }

protected:
    bool event(QEvent* event) override;

private:
    void HandleMessage(TzvMessage& msg);
    void TrackListChanged(TzvTrackList* list);
    void PlayPendingTrack();
    /// Asks the StartLoading hook, else the library maintainer, to load the stored lists.
    void StartLoading();
    bool Loading() const;

    std::vector<std::unique_ptr<TzvTrackList>> lists_;
    std::vector<std::unique_ptr<TzvDataSource>> dataSources_; // freed before the lists
    void SelectionToQueue(IzvGridView* view, bool play);

    TzvTrack pendingTrack_;
    std::vector<TzvTrack*> selection_;
    std::vector<TzvTrack*> visible_;
    bool closing_ = false;
    TSimpleThread* valueListThread_ = nullptr;
    QStringList artistValues_;
    QStringList albumValues_;
    QStringList albumArtistValues_;
};
