/*
 * Answers the grid's questions by translating between the table view's rows and the data source's
 * records. The view supplies the current index and the selection; source_ maps a row to a record
 * and back. Indexes from source_ are handed straight to the view, so the view's rows are taken to
 * be source_'s rows.
 */
#include "ui/TableGridView_zv.h"

#include "library/DataSource_zv.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

TzvTrackList* TzvTableGridView::List() const {
    return source_.List();
}

TzvTrack* TzvTableGridView::FocusedRecord() const {
    const QModelIndex current = view_.currentIndex();
    return current.isValid() ? source_.RecordAt(current.row()) : nullptr;
}

std::vector<TzvTrack*> TzvTableGridView::SelectedRecords() const {
    std::vector<TzvTrack*> records;
    if (!view_.selectionModel()) return records;
    // selectedRows gives one index per fully selected row. Rows without a record are skipped, and
    // a record met twice is added only once, keeping the order of first appearance.
    for (const QModelIndex& index : view_.selectionModel()->selectedRows())
        if (TzvTrack* record = source_.RecordAt(index.row());
            record && std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    return records;
}

void TzvTableGridView::DeleteFocusedRow() {
    const QModelIndex current = view_.currentIndex();
    if (current.isValid()) source_.removeRows(current.row(), 1);
}

bool TzvTableGridView::FocusRecord(TzvTrack* record) {
    const int row = source_.RowOf(record);
    // A record that source_ does not hold returns false and leaves the focus unchanged.
    if (row < 0) return false;
    const QModelIndex index = source_.index(row, 0);
    view_.setCurrentIndex(index);
    view_.scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}
