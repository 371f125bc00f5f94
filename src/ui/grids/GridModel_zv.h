#pragma once
// TzvGridModel: the item model a track grid shows, over one TzvDataSource. Without grouping it
// passes the data source's visible rows through one to one. Grouped by one or more columns, it
// asks the data source to sort by those columns first and shows a tree over the same rows: one
// group row per run of equal keys (nested by group level), the records below the last level.
// A group row reads "Caption: value" with its record count ("12 Tracks").
//
// The model never copies records: a data row is a visible row of the data source, a group is a
// range of visible rows.
//
// Thread: main.

#include <QAbstractItemModel>
#include <QPointer>
#include <deque>
#include <map>
#include <vector>

#include "library/DataSource_zv.h"

class TzvGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    /// Role of a group row's summary text ("12 Tracks"); of a row's visible-row number.
    static constexpr int SummaryRole = Qt::UserRole + 1;
    static constexpr int SourceRowRole = Qt::UserRole + 2;

    explicit TzvGridModel(TzvDataSource* source, QObject* parent = nullptr);

    TzvDataSource* Source() const { return source_; }
    /// The captions of the columns (instead of the data source's) and which are read-only.
    void SetColumnInfo(std::vector<QString> captions, std::vector<bool> readOnly);
    /// The alignment of a column's header text (default: the style's).
    void SetHeaderAlignment(int column, Qt::Alignment alignment);

    // ---- Grouping and sorting (column = data-source column index).
    /// The grouped columns, outermost first; empty: no grouping. Re-sorts the rows.
    void SetGroupColumns(std::vector<int> columns);
    const std::vector<int>& GroupColumns() const { return groupColumns_; }
    /// The sort columns below the grouping, most significant first.
    void SetSortColumns(std::vector<std::pair<int, Qt::SortOrder>> columns);
    const std::vector<std::pair<int, Qt::SortOrder>>& SortColumns() const { return sortColumns_; }
    bool Grouped() const { return !groupColumns_.empty(); }

    // ---- Rows.
    bool IsGroup(const QModelIndex& index) const;
    /// The visible row (of the data source) of a data index, or -1 for a group or invalid index.
    int SourceRow(const QModelIndex& index) const;
    /// The visible rows a group (or data) index covers: [first, end).
    std::pair<int, int> SourceRange(const QModelIndex& index) const;
    /// The index of visible row row in column (its groups are not expanded here).
    QModelIndex IndexOfSourceRow(int row, int column = 0) const;
    /// The record of a data index, or nullptr.
    TzvTrack* Record(const QModelIndex& index) const;
    /// The number of groups at the outermost level.
    int GroupCount() const { return Grouped() ? int(top_.size()) : 0; }

    // ---- QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

signals:
    /// The grouping changed (after the rows were rebuilt).
    void GroupingChanged();

private:
    struct Group {
        int level = 0;
        int first = 0; // visible rows [first, end)
        int end = 0;
        int row = 0;                  // position under its parent
        Group* parent = nullptr;      // nullptr at the outermost level
        std::vector<Group*> children; // the groups of the next level (empty at the last level)
    };

    void ApplySort();
    void BuildGroups();
    const Group* GroupOf(const QModelIndex& index) const;
    int LastLevel() const { return int(groupColumns_.size()) - 1; }

    QPointer<TzvDataSource> source_;
    std::vector<QString> captions_;
    std::vector<bool> readOnly_;
    std::map<int, Qt::Alignment> headerAlignment_;
    std::vector<int> groupColumns_;
    std::vector<std::pair<int, Qt::SortOrder>> sortColumns_;
    std::deque<Group> groups_; // stable addresses
    std::vector<Group*> top_;
    /// For each visible row, the innermost group holding it (grouped only).
    std::vector<Group*> rowGroup_;
};
