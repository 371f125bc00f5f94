#pragma once
// TzvTrackGrid: the tree view every track-list window shows its list in, over a TzvGridModel.
// It draws group rows as one band with their record count, the row indicator (playing file,
// focused and selected, selected, under the mouse) at the left of each data row, keeps the
// focused record across refreshes of the rows, runs the incremental search of typed text, and
// answers the data module's questions about the focused record and the selection (IzvGridView).
//
// What keys, drops and drags do is decided by the window that owns the grid (TzvBaseDataForm),
// through the hooks below.
//
// Thread: main.

#include "library/GridView_zv.h"
#include "ui/grids/GridModel_zv.h"

#include <QTreeView>
#include <functional>

class QMimeData;

/// The image of a row's indicator cell.
enum class TzvRowIndicator { None, Playing, FocusedSelected, Selected, Hover };

class TzvTrackGrid : public QTreeView, public IzvGridView {
    Q_OBJECT
public:
    /// The MIME type of a drag of records between grids; the data names the source grid.
    static QString RecordsMimeType();
    /// The grid a drag of records started in (nullptr when the drag holds no records of a grid).
    static TzvTrackGrid* DragSource(const QMimeData* mime);

    explicit TzvTrackGrid(TzvDataSource* source, QWidget* parent = nullptr);
    ~TzvTrackGrid() override;

    TzvGridModel* GridModel() const { return model_; }
    TzvDataSource* Source() const { return model_->Source(); }

    // ---- IzvGridView.
    TzvTrackList* List() const override;
    TzvTrack* FocusedRecord() const override;
    std::vector<TzvTrack*> SelectedRecords() const override;
    void DeleteFocusedRow() override;
    bool FocusRecord(TzvTrack* record) override;
    TzvTrack* FocusRowAfter(TzvTrack* record) override;

    /// Focuses visible row row of the data source (expanding its groups) and selects it.
    void FocusSourceRow(int row, bool select = true);
    /// The visible row of the focused data row, or -1.
    int FocusedSourceRow() const;
    /// Scrolls so that the focused row stands about in the middle.
    void CenterFocusedRow() override;
    /// The records of all rows that pass the filter, in displayed order.
    std::vector<TzvTrack*> VisibleRecords() const;

    /// The file name of the playing track, for the indicator (empty: nothing plays).
    void SetPlayingFileName(const QString& fileName);
    const QString& PlayingFileName() const { return playingFile_; }
    /// Text shown while the grid has no rows.
    void SetEmptyText(const QString& text) { emptyText_ = text; }
    /// The indicator a data row shows: the playing file, else focused and selected, selected,
    /// under the mouse.
    TzvRowIndicator IndicatorOf(const QModelIndex& index) const;
    /// True while a cell editor is open.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    /// The visible row under the mouse, or -1.
    int HoverSourceRow() const { return hoverRow_; }

    // ---- Incremental search: typed text moves the focus to the next row whose value in the
    // focused column starts with it (ignoring case). Backspace shortens the text; any other key
    // first selects the focused row and ends the search.
    /// The text searched for; empty while no search runs.
    const QString& SearchText() const { return searchText_; }
    /// The column searched in (the focused column when the search started).
    int SearchColumn() const { return searchColumn_; }
    /// Ends a running search (the selection stays as it is).
    void EndSearch();

    // ---- Hooks of the owning window.
    /// A key press before the grid handles it; true when consumed.
    std::function<bool(QKeyEvent*)> KeyHook;
    /// The records a drag starting here carries (default: the selection).
    std::function<std::vector<TzvTrack*>()> DragRecords;
    /// A drag entering or moving (commit false) or a drop (commit true); true when accepted.
    std::function<bool(QDropEvent*, bool commit)> DropHook;

    /// Starts a drag's data: the records it carries (DragRecords) are kept until the drag ends;
    /// nullptr when there is nothing to drag.
    QMimeData* MakeDragData();
    /// The records of the drag in progress that started in this grid.
    const std::vector<TzvTrack*>& DraggedRecords() const { return dragged_; }

signals:
    /// The focused record changed (or its row was refreshed).
    void FocusedRecordChanged();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// Tab and Backtab go from cell to cell along the row (an editor moves with them); past
    /// the row's last or first visible column there is no next cell.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void RememberFocus();
    void RestoreFocus();
    void RepaintIndicators();
    /// Handles a key of the incremental search; true when consumed.
    bool SearchKey(QKeyEvent* event);
    /// Focuses the first row from the focused one on whose value starts with text; false when
    /// none does.
    bool SearchFor(const QString& text);

    TzvGridModel* model_;
    QString playingFile_;
    QString emptyText_;
    int hoverRow_ = -1;
    std::vector<TzvTrack*> dragged_;
    QString searchText_;
    int searchColumn_ = -1;
    bool searchMoving_ = false; // the search itself moves the focus
    // Kept across a reset of the rows.
    TzvTrack* focusBeforeReset_ = nullptr;
    std::vector<TzvTrack*> selectionBeforeReset_;
};
