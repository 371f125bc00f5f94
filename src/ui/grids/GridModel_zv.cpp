/*
 * Presents a data source's visible rows to a view, either flat or as a tree of groups built over
 * the same rows. Sorting and grouping go to the data source as one key list with the grouped
 * columns first, so each group is one contiguous run of rows. After the source resets, BuildGroups
 * rebuilds the groups between the begin and end of this model's own reset. When grouped, an
 * index's internal pointer is its parent group: nullptr for outermost groups, and a last-level
 * group for data rows, whose source row is that group's first row plus the index row. Ungrouped
 * rows map one to one with a null pointer.
 */
#include "ui/grids/GridModel_zv.h"

#include <algorithm>

TzvGridModel::TzvGridModel(TzvDataSource* source, QObject* parent)
    : QAbstractItemModel(parent), source_(source) {
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The groups are rebuilt after the source has its new rows and before views learn that the
    // reset ended, so no view queries stale groups.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        BuildGroups();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // One signal is sent per source row because, when grouped, neighbouring rows can
                // sit in different groups, and a dataChanged range must share one parent. Rows
                // without a grid index are skipped.
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const QModelIndex first = IndexOfSourceRow(row, topLeft.column());
                    if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(bottomRight.column()));
                }
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    BuildGroups();
}

void TzvGridModel::SetColumnInfo(std::vector<QString> captions, std::vector<bool> readOnly) {
    captions_ = std::move(captions);
    readOnly_ = std::move(readOnly);
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void TzvGridModel::SetHeaderAlignment(int column, Qt::Alignment alignment) {
    headerAlignment_[column] = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// ---- Grouping and sorting.

void TzvGridModel::SetGroupColumns(std::vector<int> columns) {
    // An unchanged grouping returns here, so no re-sort or reset happens.
    if (columns == groupColumns_) return;
    groupColumns_ = std::move(columns);
    ApplySort(); // resets through the data source, which rebuilds the groups
    emit GroupingChanged();
}

void TzvGridModel::SetSortColumns(std::vector<std::pair<int, Qt::SortOrder>> columns) {
    sortColumns_ = std::move(columns);
    ApplySort();
}

void TzvGridModel::sort(int column, Qt::SortOrder order) {
    // A negative column clears all sorting; any other column replaces the whole sort list with
    // itself alone.
    if (column < 0)
        SetSortColumns({});
    else
        SetSortColumns({{column, order}});
}

void TzvGridModel::ApplySort() {
    if (!source_) return;
    const std::vector<int>& ids = source_->Columns();
    // Maps a column index to the id the data source sorts by; out-of-range columns give -1, and
    // ids of 0 or less are left out of the keys.
    auto idOf = [&](int column) {
        return column >= 0 && column < int(ids.size()) ? ids[std::size_t(column)] : -1;
    };
    std::vector<TzvSortColumn> keys;
    // The grouped columns lead, so every group is one run of rows; a grouped column keeps the
    // direction it is sorted in.
    for (int column : groupColumns_) {
        // If the grouped column also appears in sortColumns_, the direction of its last entry
        // wins; otherwise it sorts ascending. Example: group [2] with sort [(5, asc), (2, desc)]
        // gives keys [id of 2 descending, id of 5 ascending].
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const auto& [c, o] : sortColumns_)
            if (c == column) order = o;
        if (idOf(column) > 0) keys.push_back({idOf(column), order});
    }
    for (const auto& [column, order] : sortColumns_)
        if (idOf(column) > 0 &&
            std::find(groupColumns_.begin(), groupColumns_.end(), column) == groupColumns_.end())
            keys.push_back({idOf(column), order});
    source_->SetSortColumns(std::move(keys));
}

void TzvGridModel::BuildGroups() {
    groups_.clear();
    top_.clear();
    rowGroup_.clear();
    // Clearing first leaves all three lists empty when ungrouped.
    if (!source_ || groupColumns_.empty()) return;
    const int levels = int(groupColumns_.size());
    const int count = source_->VisibleCount();
    rowGroup_.resize(std::size_t(count));
    // open holds, for each level, the group still collecting rows. groups_ is a deque, so the
    // pointers kept here, in top_, in children and in rowGroup_ stay valid as groups are appended.
    std::vector<Group*> open(std::size_t(levels), nullptr);
    for (int row = 0; row < count; ++row) {
        // from becomes the outermost level whose key differs from the previous row's. The first
        // row opens a group on every level, and a row equal on all levels (from = levels) opens
        // none.
        int from = 0;
        if (row > 0) {
            from = levels;
            for (int level = 0; level < levels; ++level)
                if (!source_->SortKeysEqual(row - 1, row, level)) {
                    from = level;
                    break;
                }
        }
        // A change at level from also closes and reopens every inner level. Example with groups
        // Artist, Album and rows A/x, A/x, A/y, B/z: row 1 opens nothing; row 2 ends x at 2 and
        // opens y under A; row 3 ends A and y at 3 and opens B with z under it.
        for (int level = from; level < levels; ++level) {
            if (Group* ending = open[std::size_t(level)]) ending->end = row;
            Group* parent = level > 0 ? open[std::size_t(level - 1)] : nullptr;
            Group& group = groups_.emplace_back();
            group.level = level;
            group.first = row;
            // Groups still open after the last row keep end = count.
            group.end = count;
            group.parent = parent;
            std::vector<Group*>& siblings = parent ? parent->children : top_;
            group.row = int(siblings.size());
            siblings.push_back(&group);
            open[std::size_t(level)] = &group;
        }
        // The last level has an open group from row 0 on, so each row gets a non-null innermost
        // group.
        rowGroup_[std::size_t(row)] = open[std::size_t(levels - 1)];
    }
}

// ---- Rows.

const TzvGridModel::Group* TzvGridModel::GroupOf(const QModelIndex& index) const {
    if (!index.isValid() || !Grouped()) return nullptr;
    // A null pointer marks an outermost group, found through top_. A pointer to a last-level group
    // marks a data row.
    const auto* parent = static_cast<const Group*>(index.internalPointer());
    if (!parent) return index.row() < int(top_.size()) ? top_[std::size_t(index.row())] : nullptr;
    if (parent->level == LastLevel()) return nullptr; // a data row
    return index.row() < int(parent->children.size()) ? parent->children[std::size_t(index.row())] : nullptr;
}

bool TzvGridModel::IsGroup(const QModelIndex& index) const {
    return GroupOf(index) != nullptr;
}

int TzvGridModel::SourceRow(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    if (!Grouped()) return index.row();
    const auto* parent = static_cast<const Group*>(index.internalPointer());
    if (!parent || parent->level != LastLevel()) return -1;
    return parent->first + index.row();
}

std::pair<int, int> TzvGridModel::SourceRange(const QModelIndex& index) const {
    if (const Group* group = GroupOf(index)) return {group->first, group->end};
    const int row = SourceRow(index);
    return row < 0 ? std::pair{0, 0} : std::pair{row, row + 1};
}

QModelIndex TzvGridModel::IndexOfSourceRow(int row, int column) const {
    if (!source_ || row < 0 || row >= source_->VisibleCount()) return {};
    if (!Grouped()) return createIndex(row, column, nullptr);
    if (std::size_t(row) >= rowGroup_.size()) return {};
    Group* group = rowGroup_[std::size_t(row)];
    return createIndex(row - group->first, column, group);
}

TzvTrack* TzvGridModel::Record(const QModelIndex& index) const {
    const int row = SourceRow(index);
    return row >= 0 && source_ ? source_->RecordAt(row) : nullptr;
}

// ---- QAbstractItemModel.

QModelIndex TzvGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!Grouped()) {
        if (parent.isValid() || !source_ || row >= source_->VisibleCount()) return {};
        return createIndex(row, column, nullptr);
    }
    // Outermost groups carry a null pointer. Deeper indexes carry their parent group and are
    // checked against that group's row count.
    if (!parent.isValid()) return row < int(top_.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    const Group* group = GroupOf(parent);
    if (!group) return {};
    const int count = group->level == LastLevel() ? group->end - group->first : int(group->children.size());
    if (row >= count) return {};
    return createIndex(row, column, const_cast<Group*>(group));
}

QModelIndex TzvGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !Grouped()) return {};
    const auto* parent = static_cast<const Group*>(child.internalPointer());
    if (!parent) return {};
    // A group's own index carries its parent group and lives in column 0, matching how index()
    // builds it.
    return createIndex(parent->row, 0, parent->parent);
}

int TzvGridModel::rowCount(const QModelIndex& parent) const {
    if (!source_) return 0;
    if (!Grouped()) return parent.isValid() ? 0 : source_->VisibleCount();
    if (!parent.isValid()) return int(top_.size());
    // Only column 0 has children, as in hasChildren.
    if (parent.column() > 0) return 0;
    const Group* group = GroupOf(parent);
    if (!group) return 0;
    return group->level == LastLevel() ? group->end - group->first : int(group->children.size());
}

int TzvGridModel::columnCount(const QModelIndex&) const {
    return source_ ? source_->columnCount() : 0;
}

bool TzvGridModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return rowCount() > 0;
    return IsGroup(parent) && parent.column() == 0;
}

QVariant TzvGridModel::data(const QModelIndex& index, int role) const {
    if (!source_ || !index.isValid()) return {};
    if (const Group* group = GroupOf(index)) {
        if (index.column() != 0) return {};
        // The group's level picks the column it was formed by. Its value is read from the group's
        // first row, which every row in the run shares. Example: an Album group over rows [4, 7)
        // shows "Album: value" and "3 Tracks".
        const int column = groupColumns_[std::size_t(group->level)];
        if (role == Qt::DisplayRole) {
            const QString value =
                source_->data(source_->index(group->first, column), Qt::DisplayRole).toString();
            return headerData(column, Qt::Horizontal).toString() + QStringLiteral(": ") + value;
        }
        if (role == SummaryRole) return QStringLiteral("%1 Tracks").arg(group->end - group->first);
        return {};
    }
    const int row = SourceRow(index);
    if (role == SourceRowRole) return row;
    return source_->data(source_->index(row, index.column()), role);
}

bool TzvGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int row = SourceRow(index);
    // Group rows have no source row, so they reject edits.
    return row >= 0 && source_ && source_->setData(source_->index(row, index.column()), value, role);
}

Qt::ItemFlags TzvGridModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the root, so drops onto empty space are accepted.
    if (!source_ || !index.isValid()) return Qt::ItemIsDropEnabled;
    // Group rows can be selected and dragged, but they are neither editable nor drop targets.
    if (IsGroup(index)) return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    Qt::ItemFlags result = source_->flags(source_->index(SourceRow(index), index.column()));
    if (index.column() < int(readOnly_.size()) && readOnly_[std::size_t(index.column())])
        result &= ~Qt::ItemIsEditable;
    return result | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant TzvGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Captions from SetColumnInfo come first, then alignments from SetHeaderAlignment; every other
    // request goes to the source.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < int(captions_.size()))
        return captions_[std::size_t(section)];
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        if (const auto it = headerAlignment_.find(section); it != headerAlignment_.end())
            return int(it->second);
    return source_ ? source_->headerData(section, orientation, role) : QVariant();
}
