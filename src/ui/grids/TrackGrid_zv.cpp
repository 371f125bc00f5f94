/*
 * Implements the track grid, a QTreeView over TzvGridModel. It draws group rows as one band and
 * puts a row indicator in the branch area of data rows. It keeps the focused and selected records
 * across model resets, runs an incremental search over typed keys, and builds drag data. Most
 * methods go through the model's SourceRow and IndexOfSourceRow, which map view indexes to visible
 * rows of the data source and back. Keys, drags and drops are passed to hooks set by the owning
 * window, and a drag names its source grid by address, which DragSource accepts only while that
 * grid is registered in LiveGrids.
 */
#include "ui/grids/TrackGrid_zv.h"

#include "library/Tracklist_zv.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// The grids alive now: a drag names its source grid by address, which is checked against these.
QSet<const TzvTrackGrid*>& LiveGrids() {
    // A function-local static, so the set exists before the first grid registers itself. The
    // constructor inserts each grid and the destructor removes it, so DragSource does not hand
    // back a grid that has been destroyed.
    static QSet<const TzvTrackGrid*> grids;
    return grids;
}

// At most this many selected records are selected again after the rows were rebuilt.
constexpr std::size_t kKeptSelection = 1000;

// Fill of the indicator cell when the palette's Mid colour is invalid.
const QColor kIndicatorFallback(0x9F, 0x9F, 0x9F);

using Indicator = TzvRowIndicator;

// Draws the indicator image centred in cell. The box side is the smaller side of the cell minus 6,
// but at least 4. save and restore keep the antialiasing, pen and brush from leaking into the
// view's own painting.
void DrawIndicator(QPainter* painter, const QRect& cell, Indicator kind, const QPalette& palette) {
    if (kind == Indicator::None) return;
    // Example: a 12x20 cell gives min 12, minus 6, so a 6x6 box centred in the cell; a 8x8 cell
    // would give 2, raised to 4.
    const int size = std::max(4, std::min(cell.width(), cell.height()) - 6);
    const QRect box(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette.color(QPalette::WindowText);
    switch (kind) {
    case Indicator::Playing: {
        QPainterPath triangle;
        triangle.moveTo(box.left(), box.top());
        // QRect::bottom is top + height - 1, so bottom + 1 reaches the full box height, and the
        // tip at centre + 0.5 keeps the triangle symmetric.
        triangle.lineTo(box.right(), box.center().y() + 0.5);
        triangle.lineTo(box.left(), box.bottom() + 1);
        triangle.closeSubpath();
        painter->fillPath(triangle, QColor(0x10, 0xA0, 0x10));
        break;
    }
    // Same triangle as the playing one, inset by one pixel at the left, top and bottom, and filled
    // with the text colour instead of green.
    case Indicator::FocusedSelected: {
        QPainterPath triangle;
        triangle.moveTo(box.left() + 1, box.top() + 1);
        triangle.lineTo(box.right(), box.center().y() + 0.5);
        triangle.lineTo(box.left() + 1, box.bottom());
        triangle.closeSubpath();
        painter->fillPath(triangle, ink);
        break;
    }
    case Indicator::Selected:
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        // A filled square inset by a quarter of the box on each side, so half its size. Example:
        // size 8 gives a 4x4 square.
        painter->drawRect(box.adjusted(size / 4, size / 4, -size / 4, -size / 4));
        break;
    case Indicator::Hover:
        painter->setPen(QPen(ink, 1));
        painter->setBrush(Qt::NoBrush);
        // An outlined circle with the same quarter inset as the selected square.
        painter->drawEllipse(box.adjusted(size / 4, size / 4, -size / 4, -size / 4));
        break;
    // None already returned at the top; this case only keeps the switch complete.
    case Indicator::None:
        break;
    }
    painter->restore();
}

} // namespace

// MakeDragData writes this format and DragSource checks for it, so both must use the same string.
QString TzvTrackGrid::RecordsMimeType() {
    return QStringLiteral("application/x-zevo-grid-records");
}

// The data is the source grid's address written as hex digits by MakeDragData. It is parsed back
// and returned only when it parses and the address is a grid still registered in LiveGrids.
TzvTrackGrid* TzvTrackGrid::DragSource(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(RecordsMimeType())) return nullptr;
    bool ok = false;
    // toULongLong leaves ok false on empty or non-hex data, which makes the result nullptr.
    const quintptr address = mime->data(RecordsMimeType()).toULongLong(&ok, 16);
    auto* grid = reinterpret_cast<TzvTrackGrid*>(address);
    return ok && LiveGrids().contains(grid) ? grid : nullptr;
}

TzvTrackGrid::TzvTrackGrid(TzvDataSource* source, QWidget* parent)
    : QTreeView(parent), model_(new TzvGridModel(source, this)) {
    // Registered first, so that a drag this grid starts is recognised by DragSource.
    LiveGrids().insert(this);
    setModel(model_);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setRootIsDecorated(true); // the branch area holds the row indicator
    setIndentation(12);       // narrow, so a grouped "#" column keeps room for its numbers
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    // Editing starts on a click into an already selected cell or on the platform's edit key, not
    // on a double click.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setSortingEnabled(false); // header clicks sort through the owning window
    setExpandsOnDoubleClick(true);
    header()->setSectionsMovable(true);
    header()->setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(true);
    // The header starts with its indicator on column 0: no arrow until a sort is chosen.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    header()->setSectionsClickable(true);
    // Old indexes are invalid after a reset, so the focused and selected records are saved before
    // the rows are rebuilt and looked up again once they are.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &TzvTrackGrid::RememberFocus);
    connect(model_, &QAbstractItemModel::modelReset, this, &TzvTrackGrid::RestoreFocus);
    if (source) {
        source->SetGridView(this);
        // After a change of the list the focused record stays in sight.
        connect(source, &TzvDataSource::Refreshed, this, [this] {
            if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
        });
    }
}

TzvTrackGrid::~TzvTrackGrid() {
    LiveGrids().remove(this);
}

// ---- IzvGridView.

TzvTrackList* TzvTrackGrid::List() const {
    // nullptr when the grid has no data source.
    return Source() ? Source()->List() : nullptr;
}

TzvTrack* TzvTrackGrid::FocusedRecord() const {
    return model_->Record(currentIndex());
}

// In a flat grid a view row is a visible row, so the ranges map straight to rows. In a grouped
// grid each selected row is widened through SourceRange, so a group row brings all its records.
// Example: grouped, with a group row over rows 3..6 and data row 4 also selected, the result is 3,
// 4, 5, 6.
std::vector<TzvTrack*> TzvTrackGrid::SelectedRecords() const {
    if (!Source() || !selectionModel()) return {};
    std::vector<int> rows;
    std::vector<char> seen;
    const bool grouped = model_->Grouped();
    // One flag per visible row; in a grouped grid it filters duplicates while the rows are
    // collected.
    if (grouped) seen.assign(std::size_t(Source()->VisibleCount()), 0);
    // Ranges in the order they were selected; a group row brings every record of its group.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!grouped) { // the rows of a flat grid are the visible rows
            // Clipped to 0..VisibleCount-1. Example: a range of rows 8..12 over 10 visible rows
            // gives rows 8 and 9.
            const int last = std::min(range.bottom(), Source()->VisibleCount() - 1);
            for (int row = std::max(range.top(), 0); row <= last; ++row)
                rows.push_back(row);
            continue;
        }
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const auto [first, end] = model_->SourceRange(model_->index(r, 0, range.parent()));
            for (int row = first; row < end; ++row)
                if (!std::exchange(seen[std::size_t(row)], 1)) rows.push_back(row);
        }
    }
    // A single range cannot overlap itself, so it skips this pass. Example: ranges 2..5 and 4..7
    // give 2,3,4,5,4,5,6,7, which becomes 2..7.
    if (!grouped && selectionModel()->selection().size() > 1) {
        // Overlapping ranges of a flat grid: each record once, in the order first selected.
        seen.assign(std::size_t(Source()->VisibleCount()), 0);
        std::erase_if(rows, [&](int row) { return std::exchange(seen[std::size_t(row)], 1) != 0; });
    }
    // RecordsAt keeps the order of rows, so the records come back in the order first selected.
    return Source()->RecordsAt(rows);
}

void TzvTrackGrid::DeleteFocusedRow() {
    const int row = FocusedSourceRow();
    // -1 when there is no focused data row, and then nothing is removed.
    if (row >= 0) Source()->removeRows(row, 1);
}

bool TzvTrackGrid::FocusRecord(TzvTrack* record) {
    if (!record || !Source()) return false;
    // One record is asked for, so front() is its row. A negative row means the record is not among
    // the visible rows.
    const int row = Source()->RowsOf({record}).front();
    if (row < 0) return false;
    FocusSourceRow(row);
    CenterFocusedRow();
    return true;
}

TzvTrack* TzvTrackGrid::FocusRowAfter(TzvTrack* record) {
    if (!record || !Source()) return nullptr;
    const int count = Source()->VisibleCount();
    const int row = Source()->RowsOf({record}).front();
    // Testing count == 0 keeps the modulo below from dividing by zero.
    if (row < 0 || count == 0) return nullptr;
    // The visible rows are in displayed order (grouping sorts them by the group columns first).
    const int next = (row + 1) % count;
    FocusSourceRow(next);
    if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
    return Source()->RecordAt(next);
}

void TzvTrackGrid::FocusSourceRow(int row, bool select) {
    const QModelIndex index = model_->IndexOfSourceRow(row);
    if (!index.isValid()) return;
    // The parent groups are expanded first, because a row inside a collapsed group cannot be shown
    // or scrolled to.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    // ClearAndSelect with Rows replaces the selection with the whole row. NoUpdate moves only the
    // focus and leaves the selection as it is.
    selectionModel()->setCurrentIndex(index,
                                      select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                             : QItemSelectionModel::NoUpdate);
}

int TzvTrackGrid::FocusedSourceRow() const {
    return model_->SourceRow(currentIndex());
}

void TzvTrackGrid::CenterFocusedRow() {
    if (currentIndex().isValid()) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

std::vector<TzvTrack*> TzvTrackGrid::VisibleRecords() const {
    return Source() ? Source()->FilteredTracks() : std::vector<TzvTrack*>{};
}

void TzvTrackGrid::SetPlayingFileName(const QString& fileName) {
    // Unchanged names cause no repaint. Otherwise the whole viewport repaints, since the old and
    // the new playing rows may be anywhere.
    if (fileName == playingFile_) return;
    playingFile_ = fileName;
    viewport()->update();
}

// ---- Keeping the focus across refreshes.

void TzvTrackGrid::RememberFocus() {
    // The focused record is always kept. The selection is kept only when it spans 1 to
    // kKeptSelection view rows. The count is of rows, so a selected group row counts once, however
    // many records it holds.
    focusBeforeReset_ = FocusedRecord();
    selectionBeforeReset_.clear();
    if (!selectionModel()) return;
    const QItemSelection selection = selectionModel()->selection();
    std::size_t count = 0;
    for (const QItemSelectionRange& range : selection)
        count += std::size_t(range.height());
    if (count > 0 && count <= kKeptSelection) selectionBeforeReset_ = SelectedRecords();
}

void TzvTrackGrid::RestoreFocus() {
    // The focused record is added to the wanted list only when it is not among the selection.
    // Example: selection {A,B} with focus B gives focusAt 1; with focus C, wanted becomes {A,B,C}
    // and focusAt 2.
    std::vector<TzvTrack*> wanted = std::move(selectionBeforeReset_);
    const std::size_t selected = wanted.size();
    // The focused record is asked for once: a record named twice is found only once.
    const auto focusAt =
        std::size_t(std::find(wanted.begin(), wanted.end(), focusBeforeReset_) - wanted.begin());
    if (focusAt == selected) wanted.push_back(focusBeforeReset_);
    const std::vector<int> rows = Source() ? Source()->RowsOf(wanted) : std::vector<int>{};
    // Both members are cleared here, so the next reset starts from nothing.
    focusBeforeReset_ = nullptr;
    selectionBeforeReset_.clear();
    if (rows.empty()) return;
    QItemSelection selection;
    for (std::size_t i = 0; i < selected; ++i) {
        const QModelIndex index = model_->IndexOfSourceRow(rows[i]);
        // The selection reaches from the row's index to its last column, so the whole row is
        // selected. A record no longer visible maps to an invalid index and is skipped.
        if (index.isValid()) selection.select(index, index.siblingAtColumn(model_->columnCount() - 1));
    }
    if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select);
    const QModelIndex focus = model_->IndexOfSourceRow(rows[focusAt]);
    // NoUpdate, so setting the focus does not change the selection just restored.
    if (focus.isValid()) selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
}

// ---- Painting.

void TzvTrackGrid::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // Data rows are drawn by the tree view; only group rows are painted here.
    if (!model_->IsGroup(index)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row is one band over every column: the value it groups by and its record count.
    const QRect band = option.rect;
    // The band is highlighted only when the group row itself is selected.
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->fillRect(band,
                      selected ? palette().brush(QPalette::Highlight) : palette().brush(QPalette::Button));
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(band.bottomLeft(), band.bottomRight());
    painter->restore();
    // depth counts the ancestor rows. The branch area is one indentation per level plus the row's
    // own arrow. Example: depth 1 with indentation 12 gives 24 px.
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const QRect branches(band.left(), band.top(), indentation() * (depth + 1), band.height());
    drawBranches(painter, branches, index);
    QFont bold = option.font;
    bold.setBold(true);
    painter->save();
    painter->setFont(bold);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    // The caption starts 4 px after the branch area and stops 4 px before the band's right edge.
    const QRect text = band.adjusted(branches.right() - band.left() + 4, 0, -4, 0);
    const QString caption = model_->data(index).toString();
    const QFontMetrics boldMetrics(bold);
    const QString shown = boldMetrics.elidedText(caption, Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The summary is drawn 8 px after the width the elided caption really takes, in the normal
    // font.
    const int after = boldMetrics.horizontalAdvance(shown) + 8;
    painter->setFont(option.font);
    painter->drawText(text.adjusted(after, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      model_->data(index, TzvGridModel::SummaryRole).toString());
    painter->restore();
}

// Group rows keep the tree view's expand arrows. A data row gets only the indicator cell in its
// last indentation step. Example: rect.right() 35 with indentation 12 puts the cell at x 24..35.
void TzvTrackGrid::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    if (model_->IsGroup(index)) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    // The indicator cell of a data row: the last indentation step of the branch area.
    const QRect cell(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    // In a grouped grid the ancestor levels left of the cell are painted with the base colour, so
    // data rows show no tree lines there.
    if (model_->Grouped())
        painter->fillRect(rect.adjusted(0, 0, -indentation(), 0), palette().brush(QPalette::Base));
    QColor frame = palette().color(QPalette::Mid);
    if (!frame.isValid()) frame = kIndicatorFallback;
    painter->fillRect(cell, frame);
    DrawIndicator(painter, cell, IndicatorOf(index), palette());
}

TzvRowIndicator TzvTrackGrid::IndicatorOf(const QModelIndex& index) const {
    // A negative row means the index is not a data row, and such rows show no indicator.
    const int row = model_->SourceRow(index);
    if (row < 0) return Indicator::None;
    const TzvTrack* record = model_->Record(index);
    // Both checks compare column 0 siblings, so any cell of the row counts as the row.
    const bool selected = selectionModel() && selectionModel()->isSelected(index.siblingAtColumn(0));
    // The order sets priority: a playing row shows only the playing triangle, even when it is
    // selected or focused.
    if (record && !playingFile_.isEmpty() && record->FileName() == playingFile_) return Indicator::Playing;
    if (selected && currentIndex().siblingAtColumn(0) == index.siblingAtColumn(0))
        return Indicator::FocusedSelected;
    if (selected) return Indicator::Selected;
    if (row == hoverRow_) return Indicator::Hover;
    return Indicator::None;
}

void TzvTrackGrid::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The placeholder shows only when the model has no top-level rows and a text was set.
    if (model_->rowCount() > 0 || emptyText_.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop, emptyText_);
}

void TzvTrackGrid::RepaintIndicators() {
    // Repaints only the branch strip: one indentation per group column plus one for the indicator.
    // Example: 2 group columns at indentation 12 give a strip 36 px wide.
    viewport()->update(
        QRect(0, 0, indentation() * (int(model_->GroupColumns().size()) + 1), viewport()->height()));
}

// ---- Input.

void TzvTrackGrid::keyPressEvent(QKeyEvent* event) {
    // The search comes first, then the window's hook, then the tree view. While an editor is open
    // the search takes no keys.
    if (!Editing() && SearchKey(event)) {
        event->accept();
        return;
    }
    if (KeyHook && KeyHook(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QModelIndex TzvTrackGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // With whole rows selected the tree view would keep Tab in the same column, so an editor
    // closed by Tab opened again in the cell it left.
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !current.isValid() || model_->IsGroup(current))
        return QTreeView::moveCursor(action, modifiers);
    const int step = action == MoveNext ? 1 : -1;
    const QHeaderView* columns = header();
    // Walks the columns in visual order from the current one, skipping hidden sections. Example:
    // visual columns 0, 1 (hidden) and 2: Tab from 0 gives 2; Tab from 2 runs off the end and
    // returns an invalid index.
    for (int visual = columns->visualIndex(current.column()) + step; visual >= 0 && visual < columns->count();
         visual += step) {
        const int column = columns->logicalIndex(visual);
        if (!columns->isSectionHidden(column)) return current.siblingAtColumn(column);
    }
    return {};
}

void TzvTrackGrid::mouseMoveEvent(QMouseEvent* event) {
    const int row = model_->SourceRow(indexAt(event->position().toPoint()));
    // The indicator strip is repainted only when the row under the mouse changes.
    if (row != hoverRow_) {
        hoverRow_ = row;
        RepaintIndicators();
    }
    QTreeView::mouseMoveEvent(event);
}

void TzvTrackGrid::leaveEvent(QEvent* event) {
    if (hoverRow_ >= 0) {
        hoverRow_ = -1;
        RepaintIndicators();
    }
    QTreeView::leaveEvent(event);
}

void TzvTrackGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The focus moved by other means than the search: the search is over.
    if (!searchMoving_) EndSearch();
    QTreeView::currentChanged(current, previous);
    emit FocusedRecordChanged();
}

void TzvTrackGrid::mousePressEvent(QMouseEvent* event) {
    // A click ends the search before the tree view handles it.
    EndSearch();
    QTreeView::mousePressEvent(event);
}

void TzvTrackGrid::focusOutEvent(QFocusEvent* event) {
    // The search also ends when the grid loses the keyboard focus.
    EndSearch();
    QTreeView::focusOutEvent(event);
}

// ---- Incremental search.

void TzvTrackGrid::EndSearch() {
    // Nothing to do, and no repaint, when no search runs.
    if (searchText_.isEmpty()) return;
    searchText_.clear();
    searchColumn_ = -1;
    viewport()->update();
}

bool TzvTrackGrid::SearchKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return false; // a modifier on its own neither types nor ends the search
    default:
        break;
    }
    // Shift and Keypad are ignored, so capitals and keypad digits still type. Any other modifier
    // turns the key into a non-typing key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    // A space only types once a search runs (before that it selects, as in any list).
    const bool typed = modifiers == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint() &&
                       (!text.at(0).isSpace() || !searchText_.isEmpty());
    if (searchText_.isEmpty()) {
        if (!typed || !Source()) return false;
        // The search column is the focused column, else the first visible column in visual order;
        // the loop stops as soon as one is set.
        searchColumn_ = currentIndex().isValid() ? currentIndex().column() : -1;
        for (int v = 0; searchColumn_ < 0 && v < header()->count(); ++v)
            if (!header()->isSectionHidden(header()->logicalIndex(v)))
                searchColumn_ = header()->logicalIndex(v);
        // When the first letter matches no row the search does not start, but the key is still
        // consumed.
        if (SearchFor(text))
            searchText_ = text;
        else
            searchColumn_ = -1;
        viewport()->update();
        return true;
    }
    if (typed) {
        // A letter that matches no row is not taken.
        if (SearchFor(searchText_ + text)) searchText_ += text;
        viewport()->update();
        return true;
    }
    // Backspace shortens the text, and an emptied text ends the search, so the next letter starts
    // a new one from the focused column.
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        searchText_.chop(1);
        if (searchText_.isEmpty()) searchColumn_ = -1;
        viewport()->update();
        return true;
    }
    // Any other key: the found row becomes the selection first, then the key does its work
    // (Enter plays what was found). Esc only ends the search.
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The found row has just been selected. Only Esc is consumed, so Enter, arrows and other keys
    // go on to the hook and the tree view.
    EndSearch();
    return event->key() == Qt::Key_Escape;
}

// Tests the visible rows starting at the focused row (0 when none) and wraps around. A longer text
// therefore keeps the focus while it still matches. Example: 10 rows with focus 7 are tested as 7,
// 8, 9, 0 ... 6.
bool TzvTrackGrid::SearchFor(const QString& text) {
    TzvDataSource* source = Source();
    if (!source || searchColumn_ < 0) return false;
    const int count = source->VisibleCount();
    const int start = std::max(0, FocusedSourceRow());
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (!source->index(row, searchColumn_).data().toString().startsWith(text, Qt::CaseInsensitive))
            continue;
        const QModelIndex index = model_->IndexOfSourceRow(row, searchColumn_);
        // When the matching row cannot be mapped to a view index, the search fails without trying
        // later rows.
        if (!index.isValid()) return false;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            expand(p);
        searchMoving_ = true;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        searchMoving_ = false;
        scrollTo(index);
        return true;
    }
    return false;
}

// ---- Drag and drop.

void TzvTrackGrid::startDrag(Qt::DropActions) {
    QMimeData* mime = MakeDragData();
    if (!mime) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Offers copy and move with copy as the default, whatever supportedActions says. exec returns
    // when the drag ends, so dragged_ holds records only while a drag runs.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    dragged_.clear();
}

QMimeData* TzvTrackGrid::MakeDragData() {
    // The DragRecords hook, when set, replaces the selection as the dragged records.
    dragged_ = DragRecords ? DragRecords() : SelectedRecords();
    if (dragged_.empty()) return nullptr;
    auto* mime = new QMimeData;
    // The records themselves are not in the data; only this grid's address is, for DragSource to
    // resolve and DraggedRecords to read.
    mime->setData(RecordsMimeType(), QByteArray::number(quintptr(this), 16));
    // Other programs get the files (and their names as text).
    QList<QUrl> urls;
    QStringList names;
    // Only the first 1000 records are named in the URLs and the text.
    const std::size_t shown = std::min<std::size_t>(dragged_.size(), 1000);
    for (std::size_t i = 0; i < shown; ++i) {
        const QString name = dragged_[i]->FileName();
        names << name;
        // Names containing "://" are put in the text but not as local-file URLs.
        if (!name.contains(QLatin1String("://"))) urls << QUrl::fromLocalFile(name);
    }
    mime->setUrls(urls);
    mime->setText(names.join(u'\n'));
    return mime;
}

void TzvTrackGrid::dragEnterEvent(QDragEnterEvent* event) {
    // Entering, moving and dropping all ask DropHook, with commit true only for the drop. Without
    // a hook every drag is ignored.
    if (DropHook && DropHook(event, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TzvTrackGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (DropHook && DropHook(event, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TzvTrackGrid::dropEvent(QDropEvent* event) {
    if (DropHook && DropHook(event, true))
        event->acceptProposedAction();
    else
        event->ignore();
}
