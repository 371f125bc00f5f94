#pragma once
// TzvDataSource: the table model between one track list and the grids (and the next-track
// provider) that show it. It never copies records: rows are list indexes, values are read from
// the records under the list's lock, edits go back through the record setters.
//
// Columns are bound to record fields by a column identifier (TzvColumnId). The model keeps its
// own vector of visible rows in displayed order: the list's records that pass the filter (the
// text filter and the filter predicate of the grid), stably sorted by the sort columns. Sorting
// and the text filter work on case-folded keys; the sort keys of a column are kept until the list
// changes (a change of one record updates its own keys), so a header click only sorts indexes
// and a library of hundreds of thousands of records sorts and filters in tens of milliseconds;
// no proxy model sits between the grid and this model.
//
// The list is told about the data source (TzvTrackList::SetDataSource) for its lifetime, so
// BuildPools walks the visible rows in displayed order.
//
// Thread: main. The list may be changed on other threads meanwhile: every read takes the list's
// lock and a row whose record has gone reads as empty until the list's notification arrives.

#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Column identifiers: which record field a grid column shows.
enum TzvColumnId : int {
    ciAlbum = 1,
    ciArtist = 2,
    ciDuration = 3,
    ciFileName = 4,
    ciFormat = 5,
    ciGenre = 6,
    ciPlayCounter = 7,
    ciRating = 8,
    ciState = 9,
    ciTitle = 10,
    ciTrackNo = 11,
    ciYear = 12,
    ciAlbumArtist = 13,
    ciBitRate = 14,
    ciNone = 15,
    ciProgress = 16,
    ciVRMS = 17,
};
inline constexpr int kColumnIdCount = 17;
/// Not a grid column: the disc of a record, the first number after its album's sort text
/// ("Best Of [Disc 2]" is disc 2; 0 without one). Sorts by artist end with album, disc and "#".
inline constexpr int ciDisc = 100;

/// One sort column: an identifier and its direction.
struct TzvSortColumn {
    int Id = ciNone;
    Qt::SortOrder Order = Qt::AscendingOrder;
};

class TzvDataSource : public QAbstractTableModel, public IzvTrackListView {
    Q_OBJECT
public:
    /// Role of the raw value (the same as Qt::EditRole).
    static constexpr int ValueRole = Qt::EditRole;

    /// Shows list (borrowed; it must outlive the data source) and becomes its data source.
    explicit TzvDataSource(TzvTrackList* list, QObject* parent = nullptr);
    /// Clears the list's data source when it is still this one.
    ~TzvDataSource() override;

    TzvTrackList* List() const { return list_; }
    /// The grid view that shows the rows (set by the grid form; nullptr while none does). A
    /// message whose wParam names the view or its form finds the data source through it.
    /// While a grid shows the rows, the sort keys and ranks of its text columns are prepared in
    /// idle time (see StartIdleWork), so a first header click needs no folding and no full sort.
    void SetGridView(QObject* view);
    QObject* GridView() const { return gridView_; }
    bool ShownInGrid() const override { return !gridView_.isNull(); }

    // ---- The answers for one record (usable without a model; errors give empty answers).
    /// The cell value of column id: texts as QString, numbers as int or double.
    static QVariant Value(const TzvTrack& track, int id);
    /// The display text: formatted duration and VRMS, the rating's text, else the value.
    static QString DisplayText(const TzvTrack& track, int id);
    /// Stores an edited value through the record's setter; false for a read-only column. A null
    /// value stores the empty text, or 0 for the integer columns.
    static bool SetValue(TzvTrack& track, int id, const QVariant& value);
    /// True when column id may be edited.
    static bool IsEditable(int id);
    /// The column's sorting rule (also of ciDisc): -1, 0 or +1.
    static int Compare(const TzvTrack& a, const TzvTrack& b, int id);
    /// The header caption of column id ("Album", "#", ...; empty for 7 and 15).
    static QString Caption(int id);

    // ---- Columns, sort order, filter.
    /// The identifiers of the model's columns, in column order (all 17 in identifier order
    /// unless set). Resets the model.
    void SetColumns(std::vector<int> ids);
    const std::vector<int>& Columns() const { return columns_; }
    /// The sort columns, most significant first; empty: list order. Re-sorts the rows.
    void SetSortColumns(std::vector<TzvSortColumn> columns);
    const std::vector<TzvSortColumn>& SortColumns() const { return sortColumns_; }
    /// The order the rows take for sort columns: those columns, and after a sort by artist or
    /// album artist, for the records of one artist, album, disc and track number (ascending).
    static std::vector<TzvSortColumn> OrderOf(const std::vector<TzvSortColumn>& columns);
    /// A record passes when text occurs, ignoring case, in its artist, title, album, album
    /// artist or file name (the empty text lets every record pass); a "*" in text stands for any
    /// run of characters within one field. Re-filters the rows.
    void SetFilterText(const QString& text);
    QString FilterText() const { return filterText_; }
    /// The grid's own filters (column filters, quick filter): a record is shown only when the
    /// predicate says so (with the text filter). An empty function lets every record pass.
    using Predicate = std::function<bool(const TzvTrack&)>;
    void SetFilterPredicate(Predicate predicate);
    /// Filters and sorts again (after the predicate's own conditions changed).
    void Refresh();

    // ---- Visible rows.
    /// The number of visible rows.
    int VisibleCount() const { return int(rows_.size()); }
    /// The record of visible row (nullptr when out of range or gone).
    TzvTrack* RecordAt(int row) const;
    /// The visible row of track, or -1.
    int RowOf(const TzvTrack* track) const;
    /// The visible rows of tracks (-1 for each that is not shown), in one walk over the rows.
    std::vector<int> RowsOf(const std::vector<TzvTrack*>& tracks) const;
    /// The records of visible rows (rows out of range or gone are left out), under one lock.
    std::vector<TzvTrack*> RecordsAt(const std::vector<int>& rows) const;

    /// True when visible rows rowA and rowB have equal keys for sort column level (the rows of
    /// one group when the grid groups by the leading sort columns).
    bool SortKeysEqual(int rowA, int rowB, int level) const;

    /// True while idle time still prepares the sort keys of shown columns.
    bool PreparingKeys() const;
    /// The most records one idle step folds, sorts or merges, the time after which a slice
    /// takes no further step (small figures spread the work of a small list over many slices, as
    /// in the tests; a slice takes one step at least), and how long the list must stay unchanged
    /// before the preparation starts (0 in the tests).
    void SetIdleSlice(std::size_t records, qint64 nanoseconds, int settleMs = 0) {
        idleStep_ = std::max<std::size_t>(records, 1);
        idleSliceNs_ = nanoseconds;
        settleTimer_->setInterval(settleMs);
    }

    // ---- IzvTrackListView.
    /// The records of the visible rows in displayed order (brought up to date first when the
    /// list changed since the last refresh).
    std::vector<TzvTrack*> FilteredTracks() const override;
    /// One record changed (kind 1, index >= 0): its row is refreshed, and moved when its sort
    /// position or its filter result changed. Anything else: every row is filtered and sorted
    /// again. Emits Refreshed afterwards, for the grid to re-centre its focused row.
    void ListChanged(int kind, int index) override;

    // ---- QAbstractTableModel.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// Appends new records (AddNew on the list), then refreshes every row.
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    /// Deletes the records of the visible rows row..row+count-1 from the list.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

signals:
    /// The rows were refreshed after a list change.
    void Refreshed();

private:
    /// The sort key of one record in one column. A text is folded to one case as UTF-8 and kept
    /// in ColumnKeys::text; its first sixteen bytes, big-endian, order as the text does. A number
    /// keeps its value's bits in prefix.
    struct SortKey {
        std::uint64_t prefix = 0;
        std::uint64_t prefix2 = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };
    /// The sort keys of one column for every list index, kept across sorts and refreshes while
    /// the list's change serial says they are current (a one-record change updates its key).
    struct ColumnKeys {
        int id = ciNone;
        bool number = false;
        quint64 serial = ~quint64(0);
        std::vector<SortKey> keys;
        std::string text;
        std::size_t staleText = 0; // bytes of text no key points at any more
        /// Per list index, the place of its key among the column's distinct keys (equal keys,
        /// equal ranks), so a sort by the column is a counting sort; empty until a sort needs
        /// it, and again after a one-record change.
        std::vector<quint32> rank;
        quint32 rankCount = 0;
    };
    /// A key with its list index, compact for sorting.
    struct SortEntry {
        std::uint64_t prefix;
        std::uint64_t prefix2;
        quint32 length;
        int index;
    };

    /// Filters and sorts into rows_ (list lock held by the caller).
    void Rebuild();
    void FullRefresh();
    bool Passes(const TzvTrack& track) const;
    bool TextPasses(std::string_view haystack) const;
    /// The current keys of column id, built when missing or out of date (list lock held).
    ColumnKeys& KeysOf(int id);
    void BuildKeys(ColumnKeys& column);
    void FillKey(ColumnKeys& column, const TzvTrack& track, std::size_t index);
    void FillTextKey(ColumnKeys& column, const QString& source, std::size_t index);
    /// Brings the cached keys up to date after record index alone changed (list lock held).
    void UpdateKeys(int index);
    /// True when the keys of every sort column are current.
    bool KeysCurrent() const;
    /// Finds the cached keys of the sort columns (dropping the others but a few), building them
    /// where needed.
    void PrepareSortKeys();
    /// Ranks the keys of column (no ranks when a number is not a number: those sort by compares).
    void BuildRanks(ColumnKeys& column);
    /// Starts folding the keys of column: empties them and stamps the list's change serial.
    void BeginKeys(ColumnKeys& column);
    /// Folds the keys of list indexes from..to-1 (after those before from).
    void FillKeys(ColumnKeys& column, std::size_t from, std::size_t to);
    /// False when a number of column is not a number: those sort by compares.
    static bool Rankable(const ColumnKeys& column);
    /// Ranks a number column whose keys are all small whole numbers by their values; false
    /// (and nothing done) otherwise.
    static bool RankSmallNumbers(ColumnKeys& column);
    /// Appends the keys of list indexes from..to-1 to sort for ranking (the first of each run of
    /// one shared key).
    static void AddRankEntries(const ColumnKeys& column, std::vector<SortEntry>& entries, std::size_t from,
                               std::size_t to);
    /// Sets the ranks of the rank entries sorted[from..to-1] (in ascending order; rank is the one
    /// of sorted[from-1]) and returns the last one given.
    static quint32 AssignRanks(ColumnKeys& column, const std::vector<SortEntry>& sorted, std::size_t from,
                               std::size_t to, quint32 rank);
    /// Gives the records of list indexes from..to-1 that share their neighbour's key its rank.
    static void ShareRanks(ColumnKeys& column, std::size_t from, std::size_t to);
    static std::size_t BytesOf(const ColumnKeys& column);
    /// True when the key of list index i is its neighbour's (one shared text, the same number).
    static bool SameAsPrevious(const ColumnKeys& column, std::size_t i);

    /// Idle preparation of the keys and ranks of the shown text columns (Title, Artist, Album
    /// first, then the others left to right) within the spare-key budget, in slices of a few
    /// milliseconds driven by a zero-interval timer, so the window never stalls. It starts again
    /// after every refresh and drops its work when the list changes.
    void StartIdleWork();
    void IdleSlice();
    /// One bounded step of the idle work; false when nothing is left to do.
    bool IdleStep();
    /// The column the idle work fills or ranks, or nullptr when it is gone or out of date.
    ColumnKeys* IdleColumn();
    void DropIdleColumn();
    struct IdleWork {
        int id = ciNone;
        std::unique_ptr<ColumnKeys> owned; // keys being folded; a kept column is ranked in place
        quint64 serial = 0;
        int phase = 0; // 0 fold, 1 trim the text, 2 collect, 3 sort runs, 4 merge, 5 and 6 rank, 7 keep
        std::size_t next = 0;
        std::size_t width = 0;     // of the sorted runs being merged
        std::size_t pairStart = 0; // of the pair of runs being merged
        quint32 rank = 0;
        std::vector<SortEntry> from, to;
        std::string text;
    };
    /// -1, 0 or +1: the keys of list indexes a and b in column (direction ignored).
    static int CompareIn(const ColumnKeys& column, int a, int b);
    static int CompareEntries(const ColumnKeys& column, const SortEntry& a, const SortEntry& b);
    static SortEntry EntryOf(const ColumnKeys& column, int index);
    int CompareKeys(std::size_t level, int a, int b) const { return CompareIn(*sortKeys_[level], a, b); }
    bool Less(int a, int b) const;
    /// Stably sorts rows_ by sort column level alone.
    void SortRowsBy(std::size_t level);

    TzvTrackList* list_;
    QPointer<QObject> gridView_;
    std::vector<int> columns_;
    std::vector<TzvSortColumn> sortColumns_;
    std::vector<TzvSortColumn> orderColumns_; // OrderOf(sortColumns_): what the rows are sorted by
    QString filterText_;
    std::string foldedFilter_;
    std::vector<std::string> filterPieces_; // foldedFilter_ cut at "*", when it has one
    Predicate predicate_;

    /// The folded search text of every record (text filter only): built when a filter text is
    /// first set, rebuilt when the list changed, dropped when the filter text is cleared.
    void BuildHaystack();
    void UpdateHaystack(int index);
    std::string_view HaystackOf(int index) const;

    std::vector<int> rows_;                              // list indexes in displayed order
    std::vector<std::unique_ptr<ColumnKeys>> keyCache_;  // most recently used first
    std::vector<const ColumnKeys*> sortKeys_;            // per sort column, while sorted
    quint64 seenSerial_ = 0;                             // the list's change serial at the last refresh
    std::string hay_;                                    // folded search texts, one after the other
    std::vector<std::pair<quint32, quint32>> hayRanges_; // per list index: offset, length
    quint64 haySerial_ = ~quint64(0);

    QTimer* idleTimer_ = nullptr;
    // Starts the idle timer once the list has stayed unchanged for a moment: while a folder scan
    // or a tag refresh changes the list again and again, work that the next change drops is
    // not started.
    QTimer* settleTimer_ = nullptr;
    std::vector<int> idleQueue_; // columns still to prepare, next first
    IdleWork idle_;
    std::size_t idleStep_ = 1024;
    qint64 idleSliceNs_ = 4'000'000;   // with its last step, a slice keeps input waiting ~8 ms at most
    quint64 idleFullAt_ = ~quint64(0); // the list's change serial when the budget was full
};

/// Text folded to one case as UTF-8 (for comparisons and searches without regard to case).
std::string FoldedUtf8(QStringView text);
