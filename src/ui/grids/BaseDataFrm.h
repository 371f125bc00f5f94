#pragma once
// TzvBaseDataForm: the window of one named track list, shown in a TzvTrackGrid over the list's
// data source. A kind (library, Queue, History, radio, CD, encoder) describes itself with a
// TzvGridKind: caption, empty text, list, columns, what may be dropped, whether Delete asks.
//
// The window stores its column layout (visible, position, width, grouping, sorting) as
// ColumnData under its settings section, tells the rest of the program which list is active
// (ZM_ACTIVEGRIDCHANGED with the window as IzvDataForm*, or 0 when deactivated) and when its
// selection, filter or grouping changed, and turns Enter, double-click, Delete and drops into
// the data module's operations.
//
// Thread: main.

#include "core/Classes_zv.h"
#include "ui/BaseForm_zv.h"
#include "ui/grids/ColumnLayout_zv.h"
#include "ui/grids/GridDelegate_zv.h"
#include "ui/grids/TrackGrid_zv.h"

#include <QByteArray>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

class QLabel;
class QMenu;
class QTimer;
class QVBoxLayout;
class TzvCommandsDataModule;

/// One column of a kind: caption, record field, width, read-only ("ro"), no filter button ("nf").
struct TzvGridColumn {
    QString Caption;
    int Id = ciNone;
    int Width = 100;
    bool ReadOnly = false;
    bool NoFilter = false;
    TzvGridEditor Editor = TzvGridEditor::Text;
    /// Fixed width, never grouped, and kept at its place among the columns (not movable).
    bool Fixed = false;
    /// The header text's alignment (empty: the style's).
    Qt::Alignment HeaderAlignment = {};
};

/// The facts of one kind of list window.
struct TzvGridKind {
    QString Section;   // settings section, such as "QueueForm"
    QString Caption;   // "Queue"
    QString EmptyText; // "<The queue is empty>"
    QString ListName;  // "Queue"
    bool ShellDrops = false;
    bool GridDrops = false;
    bool DeleteAsks = false;
    int DropDownRows = 12;
    std::vector<TzvGridColumn> Columns;
};

/// The settings every list window stores.
class TzvBaseDataFormSettings : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray ColumnData MEMBER ColumnData)
public:
    explicit TzvBaseDataFormSettings(const QString& section);
    QByteArray ColumnData;
};

/// A filter of one column: the record passes when its display text equals one of Values
/// (ignoring case), or, with a Pattern, matches it ("*" any run of characters, ignoring case).
struct TzvColumnFilter {
    QStringList Values;
    QString Pattern;
    bool Empty() const { return Values.isEmpty() && Pattern.isEmpty(); }
};

class TzvBaseDataForm : public TzvBaseForm, public IzvDataForm {
    Q_OBJECT
public:
    /// settings: the kind's own settings object (nullptr: the common one), owned from here on.
    TzvBaseDataForm(TzvGridKind kind, TzvBaseDataFormSettings* settings = nullptr, QWidget* parent = nullptr);
    ~TzvBaseDataForm() override;

    const TzvGridKind& Kind() const { return kind_; }
    TzvTrackGrid* Grid() const { return grid_; }
    TzvTrackList* List() const { return list_; }
    TzvBaseDataFormSettings* Settings() const { return settings_.get(); }

    // ---- IzvBaseForm.
    void Activate() override;
    void Deactivate() override;

    // ---- IzvDataForm.
    int SelectedCount() const override { return selectedCount_; }
    QString ListName() const override;
    QString ListCaption() const override;
    IzvGridView* GridView() const override { return grid_; }
    int ShownCount() const override;
    int TotalCount() const override;

    // ---- Column layout.
    /// The layout of the columns as the view shows them.
    std::vector<TzvColumnState> ColumnStates() const;
    QByteArray ColumnsToStream() const;
    /// Restores a stored layout. Throws EZevoError when its size does not fit the columns.
    void StreamToColumns(const QByteArray& stream);
    /// Groups by the given model columns, outermost first (empty: no grouping).
    void SetGrouping(std::vector<int> columns);
    /// The filter of a model column (empty: none).
    void SetColumnFilter(int column, TzvColumnFilter filter);
    TzvColumnFilter ColumnFilter(int column) const;
    /// Removes every column filter.
    void ClearColumnFilters();

    /// Runs the Enter or double-click action (play or enqueue the selection).
    void RunDefaultAction(bool enter);
    /// Deletes the selected records (asking first when the kind asks); see the Delete key.
    void DeleteSelection();
    /// Adds files and folders dropped from a file manager to the shown list.
    void AddDroppedFiles(const QStringList& paths);

protected:
    void WndProc(TzvMessage& msg) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    /// The widget holding the group-by box and the grid; kinds may place it in their own layout.
    QWidget* GridPanel() const { return gridPanel_; }
    /// The window's own layout (the grid panel is in it until a kind moves it).
    QVBoxLayout* FormLayout() const { return formLayout_; }

    /// A key in the grid before the common keys; true when the kind consumed it.
    virtual bool KindKey(QKeyEvent*) { return false; }
    /// After an edit changed a value of record (the list's bracket is still open).
    virtual void RecordEdited(TzvTrack*) {}
    /// Stores the text filter, filters again and tells the program (library and radio).
    void ApplyFilterText(const QString& text);
    /// Fills the popup menu of the rows.
    virtual void FillPopup(QMenu& menu);
    /// Adds commands of the commands module to menu; nullptr adds a separator.
    static void AddCommands(QMenu& menu, std::initializer_list<QAction * TzvCommandsDataModule::*> commands);
    /// The kind's own row filter (quick filter); applied with the column filters.
    virtual bool RowPasses(const TzvTrack&) const { return true; }
    /// Filters the rows again (after the kind's own filter changed).
    void RefreshFilter();
    /// The records a drag from this grid carries.
    virtual std::vector<TzvTrack*> DragRecords() const { return grid_->SelectedRecords(); }
    /// A drag over the grid (commit false) or a drop (commit true); true when accepted.
    virtual bool HandleDrop(QDropEvent* event, bool commit);
    /// Collects the selection into the data module and tells the program.
    void SelectionChanged();
    /// Re-applies fonts and colours from the settings.
    virtual void ApplyStyles();
    void PostActiveGrid(bool active);
    /// The file name of the playing track (empty when nothing plays).
    static QString PlayingFileName();

private:
    bool HandleKey(QKeyEvent* event);
    void ShowHeaderMenu(const QPoint& pos);
    void ShowColumnFilterPopup(int column);
    void UpdateGroupBox();
    /// The designed width of column, widened to its header and its usual content.
    int DefaultWidth(int column) const;
    void ApplyDesignedLayout();
    void StoreLayout();
    void RestoreLayout();
    void UpdatePredicate();
    /// Puts the fixed columns back at their places with their widths.
    void KeepFixedColumns();

    TzvGridKind kind_;
    TzvObjectPtr<TzvBaseDataFormSettings> settings_;
    TzvTrackList* list_ = nullptr;
    QPointer<TzvDataSource> source_; // the data module's, which may go first at shutdown
    QVBoxLayout* formLayout_ = nullptr;
    QWidget* gridPanel_ = nullptr;
    QWidget* groupBox_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    TzvTrackGrid* grid_ = nullptr;
    TzvGridDelegate* delegate_ = nullptr;
    std::map<int, TzvColumnFilter> columnFilters_;
    int selectedCount_ = 0;
    bool active_ = false;
    bool editBracket_ = false;
    QTimer* editTimer_ = nullptr;
    bool layoutStored_ = false;
};
