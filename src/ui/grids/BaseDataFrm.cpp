/*
 * Shows one track list of the public data module in a TzvTrackGrid, through the data source for
 * that list, and keeps the grid's column layout, sorting, grouping and filters. The constructor
 * passes the column design in kind_ to the source, model, delegate and header. It then applies the
 * designed widths and overrides them with any layout saved as a stream in settings_, which
 * StoreLayout writes back once, at shutdown or in the destructor. Column filters live in
 * columnFilters_ and are read by a predicate installed on the source once. Selection, filter,
 * grouping and active-grid changes are announced through PostToAll. Delete, Enter, double click,
 * edits and drops act on the list inside its update or read guards.
 */
#include "ui/grids/BaseDataFrm.h"

#include "core/AppSettings_zv.h"
#include "core/Colors_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "library/FileLookout_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace {

// "*" stands for any run of characters; the whole value must match, ignoring case.
bool MatchesPattern(const QString& value, const QString& pattern) {
    // Both sides are case-folded, and the pattern is split at each "*". Example: "ab*yz" gives
    // ["ab","yz"]. For "abcyz", "ab" starts it (at = 2), and the last piece needs 3 >= 2 remaining
    // characters and a matching end, so it matches. A pattern without "*" is a plain comparison
    // that ignores case.
    const QString text = value.toCaseFolded();
    const QStringList pieces = pattern.toCaseFolded().split(u'*');
    if (pieces.size() == 1) return text == pieces.front();
    qsizetype at = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (i == 0) {
            if (!text.startsWith(piece)) return false;
            at = piece.size();
        } else if (i == pieces.size() - 1) {
            // The length test keeps the last piece from reusing characters that were already
            // matched. Example: "ab*bz" against "abz" leaves 1 character after "ab", which is too
            // few for "bz", so there is no match even though the text ends with "bz".
            return text.size() - at >= piece.size() && text.endsWith(piece);
        } else {
            // A middle piece takes its leftmost match at or after the end of the previous piece.
            const qsizetype found = text.indexOf(piece, at);
            if (found < 0) return false;
            at = found + piece.size();
        }
    }
    return true;
}

// What a column usually shows, where its designed width may be too narrow for it in the
// desktop's font.
const std::pair<int, const char*> kUsualTexts[] = {
    {ciTrackNo, "13/15"},
    {ciYear, "2026"},
    {ciDuration, "59:59"},
};

// The first two rows of the filter popup are recognised by their row numbers 0 and 1, not by these
// texts.
const char* const kCustomFilter = "(Custom...)";
const char* const kAllValues = "(All)";

} // namespace

// ---- Settings.

TzvBaseDataFormSettings::TzvBaseDataFormSettings(const QString& section) : TZevoObject(true) {
    SetSection(section);
    SetStoresSettings(true);
}

// ---- Creation.

TzvBaseDataForm::TzvBaseDataForm(TzvGridKind kind, TzvBaseDataFormSettings* settings, QWidget* parent)
    : TzvBaseForm(parent), kind_(std::move(kind)) {
    setObjectName(QStringLiteral("fr") + kind_.Section);
    setAccessibleName(kind_.Caption);
    setWindowTitle(kind_.Caption);
    // With no settings given, a default object for the design's section is created. Either way
    // settings_ takes the object over.
    if (!settings) settings = new TzvBaseDataFormSettings(kind_.Section);
    settings_.reset(settings);
    settings_->AfterConstruction();

    TzvPublicDataModule& module = TzvPublicDataModule::Instance();
    // The list or the source can be missing, so every later use checks list_ or source_ first.
    list_ = module.ListByName(kind_.ListName);
    source_ = module.DataSourceOf(list_);
    std::vector<int> ids;
    for (const TzvGridColumn& column : kind_.Columns)
        ids.push_back(column.Id);
    // The source gets the designed Ids in design order, so grid column c shows
    // kind_.Columns[c].Id.
    if (source_) source_->SetColumns(ids);

    formLayout_ = new QVBoxLayout(this);
    formLayout_->setContentsMargins(0, 0, 0, 0);
    formLayout_->setSpacing(0);
    gridPanel_ = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(gridPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    // The group-by box: shown exactly while the view is grouped.
    groupBox_ = new QWidget(gridPanel_);
    groupBox_->setObjectName(QStringLiteral("GroupByBox"));
    auto* boxLayout = new QHBoxLayout(groupBox_);
    boxLayout->setContentsMargins(6, 3, 6, 3);
    groupLabel_ = new QLabel(groupBox_);
    auto* ungroup = new QToolButton(groupBox_);
    ungroup->setText(tr("Clear grouping"));
    ungroup->setObjectName(QStringLiteral("sbClearGrouping"));
    ungroup->setAccessibleName(ungroup->text());
    connect(ungroup, &QToolButton::clicked, this, [this] { SetGrouping({}); });
    boxLayout->addWidget(groupLabel_, 1);
    boxLayout->addWidget(ungroup);
    groupBox_->hide();
    panelLayout->addWidget(groupBox_);

    grid_ = new TzvTrackGrid(source_, gridPanel_);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setAccessibleName(kind_.Caption);
    grid_->SetEmptyText(kind_.EmptyText);
    delegate_ = new TzvGridDelegate(grid_);
    std::vector<TzvGridEditor> editors;
    for (const TzvGridColumn& column : kind_.Columns)
        editors.push_back(column.ReadOnly ? TzvGridEditor::Text : column.Editor);
    delegate_->SetEditors(std::move(editors));
    delegate_->SetDropDownRows(kind_.DropDownRows);
    grid_->setItemDelegate(delegate_);
    // An in-place edit keeps the list's update bracket open, so the list announces one change
    // per edit; a timer notices the end of the edit.
    editTimer_ = new QTimer(this);
    editTimer_->setInterval(250);
    // While the grid is still editing, the timer keeps ticking. The first tick after the edit ends
    // closes the bracket opened in EditStarted.
    connect(editTimer_, &QTimer::timeout, this, [this] {
        if (grid_->Editing()) return;
        editTimer_->stop();
        if (editBracket_ && list_) list_->EndUpdate();
        editBracket_ = false;
    });
    delegate_->EditStarted = [this](const QModelIndex&) {
        // Only the first edit opens the bracket. Later edits only restart the timer, so one
        // bracket can cover several edits made in quick succession.
        if (!editBracket_ && list_) {
            list_->BeginUpdate();
            editBracket_ = true;
        }
        editTimer_->start();
    };
    delegate_->Edited = [this](const QModelIndex& index) {
        if (TzvTrack* record = grid_->GridModel()->Record(index)) RecordEdited(record);
    };
    std::vector<QString> captions;
    std::vector<bool> readOnly;
    for (const TzvGridColumn& column : kind_.Columns) {
        captions.push_back(column.Caption);
        readOnly.push_back(column.ReadOnly);
    }
    grid_->GridModel()->SetColumnInfo(std::move(captions), std::move(readOnly));
    for (std::size_t c = 0; c < kind_.Columns.size(); ++c) {
        if (kind_.Columns[c].HeaderAlignment)
            grid_->GridModel()->SetHeaderAlignment(int(c), kind_.Columns[c].HeaderAlignment);
        // Fixed columns cannot be resized by the user, and KeepFixedColumns puts them back when
        // they are moved.
        if (kind_.Columns[c].Fixed) grid_->header()->setSectionResizeMode(int(c), QHeaderView::Fixed);
    }
    panelLayout->addWidget(grid_, 1);
    formLayout_->addWidget(gridPanel_, 1);

    // A true result from the hook consumes the key.
    grid_->KeyHook = [this](QKeyEvent* event) { return HandleKey(event); };
    grid_->DragRecords = [this] { return DragRecords(); };
    grid_->DropHook = [this](QDropEvent* event, bool commit) { return HandleDrop(event, commit); };
    // The filter only watches for focus reaching the grid, so the window announces itself as the
    // active grid.
    grid_->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        FillPopup(menu);
        // The base FillPopup adds nothing, so the grid shows a popup only when a derived form
        // fills it.
        if (!menu.isEmpty()) menu.exec(grid_->viewport()->mapToGlobal(pos));
    });
    grid_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_->header(), &QWidget::customContextMenuRequested, this, &TzvBaseDataForm::ShowHeaderMenu);
    connect(grid_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click sorts by the column; a second click turns the direction around.
        const auto& sorted = grid_->GridModel()->SortColumns();
        Qt::SortOrder order = Qt::AscendingOrder;
        // Example: with column 3 sorted ascending as the first key, clicking 3 sorts descending,
        // and the next click sorts ascending again. Any click replaces a sort over several columns
        // with this one column.
        if (!sorted.empty() && sorted.front().first == column && sorted.front().second == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        grid_->GridModel()->SetSortColumns({{column, order}});
        grid_->header()->setSortIndicator(column, order);
    });
    connect(grid_->header(), &QHeaderView::sectionMoved, this, [this] {
        // A fixed column that was moved (or pushed aside) goes back once the move is done.
        QMetaObject::invokeMethod(this, &TzvBaseDataForm::KeepFixedColumns, Qt::QueuedConnection);
    });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a group row does nothing here.
        if (!grid_->GridModel()->IsGroup(index)) RunDefaultAction(false);
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TzvBaseDataForm::SelectionChanged);
    connect(grid_->GridModel(), &QAbstractItemModel::modelReset, this, [this] {
        // The model's selection was rebuilt with the rows.
        if (grid_->selectionModel()) SelectionChanged();
    });
    connect(grid_->GridModel(), &TzvGridModel::GroupingChanged, this, [this] {
        UpdateGroupBox();
        PostToAll(ZM_GRIDGROUPINGCHANGED, static_cast<IzvDataForm*>(this), nullptr);
    });

    SetAcceptsDroppedFiles(kind_.ShellDrops);
    ApplyStyles(); // the widths below follow the grid's font
    ApplyDesignedLayout();
    // The data source may still be sorted or filtered by an earlier window of this list.
    if (source_ && !source_->FilterText().isEmpty()) source_->SetFilterText({});
    // The grid starts unsorted, and RestoreLayout then brings back any sort that was saved.
    grid_->GridModel()->SetSortColumns({});
    // The restore runs after the designed widths, so saved widths win, and a failed restore leaves
    // the designed layout in place.
    RestoreLayout();
    // Installed once: the predicate reads columnFilters_ whenever it runs, so later filter changes
    // only need a refresh.
    UpdatePredicate();
    grid_->SetPlayingFileName(PlayingFileName());
}

TzvBaseDataForm::~TzvBaseDataForm() {
    // Nothing of this window reacts to the last refreshes of its rows.
    disconnect(grid_->GridModel(), nullptr, this, nullptr);
    disconnect(grid_->selectionModel(), nullptr, this, nullptr);
    // A window that was active announces that no grid is active any more.
    if (active_) PostActiveGrid(false);
    // An edit still inside its bracket when the window closes gets its EndUpdate here.
    if (editBracket_ && source_ && list_) list_->EndUpdate();
    // Runs only if shutdown has not already stored the layout (see layoutStored_).
    StoreLayout();
    // The predicate captures this, so it is removed before the window is gone.
    if (source_) source_->SetFilterPredicate({});
}

// ---- Column layout.

int TzvBaseDataForm::DefaultWidth(int column) const {
    const TzvGridColumn& designed = kind_.Columns[std::size_t(column)];
    const QStyle* style = grid_->style();
    const QHeaderView* header = grid_->header();
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Example: a caption 40 px wide with a header margin of 4 needs 40 + 8 + 2 = 50 px, so a
    // designed width of 45 grows to 50.
    int width = std::max(designed.Width,
                         header->fontMetrics().horizontalAdvance(designed.Caption) + 2 * headerMargin + 2);
    for (const auto& [id, text] : kUsualTexts) {
        if (id != designed.Id) continue;
        // The cell's text margins as the item view draws them; the first column also holds the
        // row indicator.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1;
        int needed = grid_->fontMetrics().horizontalAdvance(QLatin1String(text)) + 2 * margin + 2;
        // Example: for a Year column placed first, the width of "2026" plus the margins also gets
        // the grid's indentation added.
        if (column == 0) needed += grid_->indentation();
        width = std::max(width, needed);
    }
    return width;
}

void TzvBaseDataForm::ApplyDesignedLayout() {
    for (std::size_t c = 0; c < kind_.Columns.size(); ++c)
        grid_->header()->resizeSection(int(c), DefaultWidth(int(c)));
}

void TzvBaseDataForm::KeepFixedColumns() {
    QHeaderView* header = grid_->header();
    for (std::size_t c = 0; c < kind_.Columns.size(); ++c) {
        if (!kind_.Columns[c].Fixed) continue;
        // A fixed column's visual position is forced back to its logical index, and its width back
        // to the default.
        if (header->visualIndex(int(c)) != int(c)) header->moveSection(header->visualIndex(int(c)), int(c));
        if (header->sectionSize(int(c)) != DefaultWidth(int(c)))
            header->resizeSection(int(c), DefaultWidth(int(c)));
    }
}

std::vector<TzvColumnState> TzvBaseDataForm::ColumnStates() const {
    const QHeaderView* header = grid_->header();
    const TzvGridModel* model = grid_->GridModel();
    std::vector<TzvColumnState> states;
    // Walks the visual positions. Id holds the logical column index, not the designed Id.
    for (int position = 0; position < header->count(); ++position) {
        const int column = header->logicalIndex(position);
        TzvColumnState state;
        state.Id = column;
        state.Visible = !header->isSectionHidden(column);
        state.Position = position;
        // A hidden column stores its default width instead of the header's size for it.
        state.Width = state.Visible ? header->sectionSize(column) : DefaultWidth(column);
        const auto& groups = model->GroupColumns();
        const auto group = std::find(groups.begin(), groups.end(), column);
        state.GroupIndex = group == groups.end() ? -1 : int(group - groups.begin());
        const auto& sorts = model->SortColumns();
        for (std::size_t k = 0; k < sorts.size(); ++k)
            if (sorts[k].first == column) {
                // The order is stored as 1 for ascending or 2 for descending. SortIndex is the
                // column's place among the sort keys.
                state.SortOrder = sorts[k].second == Qt::AscendingOrder ? 1 : 2;
                state.SortIndex = int(k);
            }
        states.push_back(state);
    }
    return states;
}

QByteArray TzvBaseDataForm::ColumnsToStream() const {
    return ::ColumnsToStream(ColumnStates());
}

void TzvBaseDataForm::StreamToColumns(const QByteArray& stream) {
    const int count = int(kind_.Columns.size());
    std::vector<TzvColumnState> states = ::StreamToColumns(stream, count);
    QHeaderView* header = grid_->header();
    // One update bracket: the view is drawn once with the whole layout.
    grid_->setUpdatesEnabled(false);
    // Sections are placed from left to right, so each move goes to a position whose left side is
    // already settled.
    std::sort(states.begin(), states.end(),
              [](const TzvColumnState& a, const TzvColumnState& b) { return a.Position < b.Position; });
    std::vector<std::pair<int, int>> groups; // group index, column
    std::vector<std::pair<int, std::pair<int, Qt::SortOrder>>> sorts;
    for (const TzvColumnState& state : states) {
        // Entries whose Id is outside this design, for example from a stream saved with a
        // different column count, are skipped.
        if (state.Id < 0 || state.Id >= count) continue; // no such column
        header->setSectionHidden(state.Id, !state.Visible);
        if (state.Position >= 0 && state.Position < count)
            header->moveSection(header->visualIndex(state.Id), state.Position);
        // A width of zero or less keeps the width already set.
        if (state.Width > 0) header->resizeSection(state.Id, state.Width);
        if (state.GroupIndex >= 0) groups.push_back({state.GroupIndex, state.Id});
        // Any SortOrder other than 1 or 2 means the column is not sorted.
        if (state.SortOrder == 1 || state.SortOrder == 2)
            sorts.push_back({state.SortIndex,
                             {state.Id, state.SortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder}});
    }
    // Grouping levels are ordered by their stored group index.
    std::stable_sort(groups.begin(), groups.end());
    std::stable_sort(sorts.begin(), sorts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> groupColumns;
    for (const auto& [index, column] : groups)
        groupColumns.push_back(column);
    std::vector<std::pair<int, Qt::SortOrder>> sortColumns;
    for (const auto& [index, column] : sorts)
        sortColumns.push_back(column);
    // Sorting is set before grouping, and the header indicator then shows the first sort key, or
    // none.
    grid_->GridModel()->SetSortColumns(std::move(sortColumns));
    SetGrouping(std::move(groupColumns));
    const auto& sorted = grid_->GridModel()->SortColumns();
    if (sorted.empty())
        header->setSortIndicator(-1, Qt::AscendingOrder);
    else
        header->setSortIndicator(sorted.front().first, sorted.front().second);
    // Fixed columns go back to their place and width whatever the stream said.
    KeepFixedColumns();
    // If StreamToColumns throws before this line, RestoreLayout turns updates on again.
    grid_->setUpdatesEnabled(true);
}

void TzvBaseDataForm::RestoreLayout() {
    // With nothing saved, the designed layout stays.
    if (settings_->ColumnData.isEmpty()) return;
    try {
        StreamToColumns(settings_->ColumnData);
    } catch (const std::exception& e) {
        // The designed layout stays.
        grid_->setUpdatesEnabled(true);
        WriteLog(QStringLiteral("ExceptionHandler GenerateColumns: ") + ExceptionText(e),
                 QStringLiteral("TzvBaseDataForm"));
    }
}

void TzvBaseDataForm::StoreLayout() {
    // Both ZM_SHUTDOWN and the destructor call this method, so the flag limits the store to one
    // per window.
    if (layoutStored_ || !settings_) return;
    layoutStored_ = true;
    settings_->ColumnData = ColumnsToStream();
    try {
        // A failed save is only logged, so the destructor does not throw.
        settings_->SaveSettings();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error! ") + ExceptionText(e), QStringLiteral("TzvBaseDataForm"));
    }
}

void TzvBaseDataForm::SetGrouping(std::vector<int> columns) {
    // Drops columns that are out of range or Fixed and keeps the order of the rest as the grouping
    // levels. Example: {5, 99, a fixed column} becomes {5}.
    std::erase_if(columns, [&](int c) {
        return c < 0 || c >= int(kind_.Columns.size()) || kind_.Columns[std::size_t(c)].Fixed;
    });
    grid_->GridModel()->SetGroupColumns(std::move(columns));
    UpdateGroupBox();
}

void TzvBaseDataForm::UpdateGroupBox() {
    const auto& groups = grid_->GridModel()->GroupColumns();
    QStringList captions;
    for (int column : groups)
        captions << kind_.Columns[std::size_t(column)].Caption;
    // Example: grouping by Artist and then Album shows "Grouped by: Artist > Album".
    groupLabel_->setText(tr("Grouped by: ") + captions.join(QStringLiteral(" > ")));
    groupBox_->setVisible(!groups.empty());
}

// ---- Filters.

void TzvBaseDataForm::SetColumnFilter(int column, TzvColumnFilter filter) {
    if (column < 0 || column >= int(kind_.Columns.size())) return;
    // An empty filter removes the column's entry, so ColumnFilter then returns the default.
    if (filter.Empty())
        columnFilters_.erase(column);
    else
        columnFilters_[column] = std::move(filter);
    RefreshFilter();
    PostToAll(ZM_GRIDFILTERCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

TzvColumnFilter TzvBaseDataForm::ColumnFilter(int column) const {
    const auto it = columnFilters_.find(column);
    return it == columnFilters_.end() ? TzvColumnFilter{} : it->second;
}

void TzvBaseDataForm::ClearColumnFilters() {
    // Nothing is posted when there were no filters to clear.
    if (columnFilters_.empty()) return;
    columnFilters_.clear();
    RefreshFilter();
    PostToAll(ZM_GRIDFILTERCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

void TzvBaseDataForm::UpdatePredicate() {
    if (!source_) return;
    source_->SetFilterPredicate([this](const TzvTrack& track) {
        // Every column filter must pass. A pattern takes priority over the value list, and values
        // are compared without regard to case. The map key is the grid column, and its designed Id
        // picks the text that is compared.
        for (const auto& [column, filter] : columnFilters_) {
            const QString text = TzvDataSource::DisplayText(track, kind_.Columns[std::size_t(column)].Id);
            if (!filter.Pattern.isEmpty()) {
                if (!MatchesPattern(text, filter.Pattern)) return false;
            } else if (!filter.Values.contains(text, Qt::CaseInsensitive)) {
                return false;
            }
        }
        // RowPasses is asked only after all column filters have passed.
        return RowPasses(track);
    });
}

void TzvBaseDataForm::ApplyFilterText(const QString& text) {
    if (!source_) return;
    source_->SetFilterText(text);
    PostToAll(ZM_GRIDFILTERCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

void TzvBaseDataForm::RefreshFilter() {
    if (source_) source_->Refresh();
}

// ---- IzvBaseForm, IzvDataForm.

void TzvBaseDataForm::Activate() {
    // The grid takes the focus only while it is visible and can accept it.
    if (grid_->isVisible() && grid_->focusPolicy() != Qt::NoFocus) grid_->setFocus();
    SelectionChanged();
    PostActiveGrid(true);
}

void TzvBaseDataForm::Deactivate() {
    PostActiveGrid(false);
}

void TzvBaseDataForm::PostActiveGrid(bool active) {
    // active_ remembers the announcement, so the destructor can withdraw it.
    active_ = active;
    PostToAll(ZM_ACTIVEGRIDCHANGED, active ? static_cast<IzvDataForm*>(this) : nullptr, nullptr);
}

QString TzvBaseDataForm::ListName() const {
    // Without a list, the design's name and caption are used.
    return list_ ? list_->Name() : kind_.ListName;
}

QString TzvBaseDataForm::ListCaption() const {
    return list_ ? list_->Caption() : kind_.Caption;
}

int TzvBaseDataForm::ShownCount() const {
    return source_ ? source_->VisibleCount() : 0;
}

int TzvBaseDataForm::TotalCount() const {
    return list_ ? list_->Count() : 0;
}

void TzvBaseDataForm::SelectionChanged() {
    TzvPublicDataModule* module = TzvPublicDataModule::Existing();
    // Without an existing module, the selection count is left as it was and nothing is posted.
    if (!module) return;
    selectedCount_ = int(module->GetSelection(grid_).size());
    PostToAll(ZM_GRIDSELECTIONCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

QString TzvBaseDataForm::PlayingFileName() {
    const TzvLibraryHooks& hooks = TzvPublicDataModule::Hooks();
    // Without the hook, the name is empty, and the grid then marks no row as playing.
    return hooks.PlayingFileName ? hooks.PlayingFileName() : QString();
}

// ---- Messages and events.

void TzvBaseDataForm::WndProc(TzvMessage& msg) {
    // Handles these three messages and then passes every message on to the base form.
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
        grid_->SetPlayingFileName(PlayingFileName());
        grid_->viewport()->update();
        break;
    case ZM_APPSETTINGSCHANGED:
        ApplyStyles();
        grid_->viewport()->update();
        break;
    case ZM_SHUTDOWN:
        // The layout is stored at shutdown, so the destructor's StoreLayout call does nothing
        // later.
        StoreLayout();
        break;
    default:
        break;
    }
    TzvBaseForm::WndProc(msg);
}

void TzvBaseDataForm::ApplyStyles() {
    const TzvAppSettings& s = TzvAppSettings::Instance();
    QFont font = grid_->font();
    // Only the font family follows the setting; the size stays.
    if (!s.GridFontName.isEmpty()) font.setFamily(s.GridFontName);
    grid_->setFont(font);
    QPalette palette = grid_->palette();
    if (s.GridCustomBGColors) {
        palette.setColor(QPalette::Base, ColorFromStored(s.GridOddRowBGColor));
        palette.setColor(QPalette::AlternateBase, ColorFromStored(s.GridEvenRowBGColor));
    } else {
        // The skin's odd and even content colours come with the application palette.
        palette.setColor(QPalette::Base, QApplication::palette(grid_).color(QPalette::Base));
        palette.setColor(QPalette::AlternateBase,
                         QApplication::palette(grid_).color(QPalette::AlternateBase));
    }
    grid_->setPalette(palette);
    delegate_->ApplySettings();
}

bool TzvBaseDataForm::eventFilter(QObject* watched, QEvent* event) {
    // The event goes on to the base form, so this filter never consumes it.
    if (watched == grid_ && event->type() == QEvent::FocusIn) PostActiveGrid(true);
    return TzvBaseForm::eventFilter(watched, event);
}

bool TzvBaseDataForm::HandleKey(QKeyEvent* event) {
    const bool editing = grid_->Editing();
    // While an editor is open, every key belongs to the editor.
    if (editing) return false;
    // KindKey runs first, so a derived form can take Delete or Enter before the default handling.
    if (KindKey(event)) return true;
    if ((event->key() == Qt::Key_Delete) &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier)) {
        DeleteSelection();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a group row opens or closes it.
        if (grid_->GridModel()->IsGroup(grid_->currentIndex())) return false;
        RunDefaultAction(true);
        return true;
    }
    return false;
}

void TzvBaseDataForm::RunDefaultAction(bool enter) {
    const TzvAppSettings& s = TzvAppSettings::Instance();
    const zv::TzvDefaultAction action = enter ? s.DefaultEnterAction : s.DefaultDblClickAction;
    TzvPublicDataModule& module = TzvPublicDataModule::Instance();
    // Only dacQueue queues the selection; every other action plays it.
    if (action == zv::dacQueue)
        module.EnqueueSelection(grid_);
    else
        module.PlaySelection(grid_);
}

void TzvBaseDataForm::DeleteSelection() {
    if (!list_ || !source_) return;
    std::vector<TzvTrack*> selected = grid_->SelectedRecords();
    if (selected.empty()) return;
    if (kind_.DeleteAsks && !AskYesNo(QStringLiteral("Delete all selected records from the ") +
                                      kind_.Caption + QStringLiteral(" list?")))
        return;
    // The focus moves to the first unselected row below the focused one.
    TzvTrack* next = nullptr;
    // When every visible row is selected, no row is left to focus.
    if (int(selected.size()) < source_->VisibleCount()) {
        std::set<TzvTrack*> chosen(selected.begin(), selected.end());
        // Searches down from the focused row, itself included, and then upward. Example: with rows
        // 0 to 4, rows 2 and 3 selected and row 2 focused, row 4 gets the focus; with rows 3 and 4
        // selected and row 3 focused, row 2 does.
        const int focused = std::max(0, grid_->FocusedSourceRow());
        for (int row = focused; row < source_->VisibleCount() && !next; ++row)
            if (TzvTrack* record = source_->RecordAt(row); record && !chosen.count(record)) next = record;
        for (int row = focused - 1; row >= 0 && !next; --row)
            if (TzvTrack* record = source_->RecordAt(row); record && !chosen.count(record)) next = record;
    }
    {
        TzvListWriteGuard bracket(*list_);
        list_->RemoveTracks(selected);
    }
    // The selection is cleared before the refresh, so none of it is left pointing at removed
    // records.
    grid_->selectionModel()->clear();
    source_->Refresh();
    if (next) grid_->FocusRecord(next);
}

// ---- Popup menus.

void TzvBaseDataForm::AddCommands(QMenu& menu,
                                  std::initializer_list<QAction * TzvCommandsDataModule::*> commands) {
    TzvCommandsDataModule& module = TzvCommandsDataModule::Instance();
    for (QAction* TzvCommandsDataModule::*command : commands) {
        // A null member pointer adds a separator, and a command whose action is not set is
        // skipped.
        if (!command)
            menu.addSeparator();
        else if (QAction* action = module.*command)
            menu.addAction(action);
    }
}

void TzvBaseDataForm::FillPopup(QMenu&) {}

void TzvBaseDataForm::ShowHeaderMenu(const QPoint& pos) {
    QHeaderView* header = grid_->header();
    // The result is -1 outside any section, so the menu then offers only the general entries.
    const int column = header->logicalIndexAt(pos);
    QMenu menu(this);
    if (column >= 0) {
        const TzvGridColumn& c = kind_.Columns[std::size_t(column)];
        // The menu action gets its own copy of the group columns and changes that copy.
        std::vector<int> groups = grid_->GridModel()->GroupColumns();
        const bool grouped = std::find(groups.begin(), groups.end(), column) != groups.end();
        // Fixed columns are not offered for grouping, matching SetGrouping, which removes them
        // anyway.
        if (!c.Fixed)
            menu.addAction(grouped ? tr("Remove from grouping") : tr("Group by this column"), this,
                           [=, this]() mutable {
                               if (grouped)
                                   std::erase(groups, column);
                               else
                                   groups.push_back(column);
                               SetGrouping(groups);
                           });
        menu.addAction(tr("Sort ascending"), this, [=, this] {
            // Each sort entry replaces the whole sort list with this one column.
            grid_->GridModel()->SetSortColumns({{column, Qt::AscendingOrder}});
            header->setSortIndicator(column, Qt::AscendingOrder);
        });
        menu.addAction(tr("Sort descending"), this, [=, this] {
            grid_->GridModel()->SetSortColumns({{column, Qt::DescendingOrder}});
            header->setSortIndicator(column, Qt::DescendingOrder);
        });
        menu.addAction(tr("Clear sorting"), this, [=, this] {
            grid_->GridModel()->SetSortColumns({});
            header->setSortIndicator(-1, Qt::AscendingOrder);
        });
        if (!c.NoFilter) {
            menu.addSeparator();
            menu.addAction(tr("Filter \"%1\"...").arg(c.Caption), this,
                           [=, this] { ShowColumnFilterPopup(column); });
        }
        menu.addAction(tr("Hide column"), this, [=] { header->setSectionHidden(column, true); });
    }
    if (!grid_->GridModel()->GroupColumns().empty())
        menu.addAction(tr("Clear grouping"), this, [this] { SetGrouping({}); });
    if (!columnFilters_.empty())
        menu.addAction(tr("Clear column filters"), this, [this] { ClearColumnFilters(); });
    QMenu* columns = menu.addMenu(tr("Columns"));
    for (std::size_t c = 0; c < kind_.Columns.size(); ++c) {
        QAction* toggle = columns->addAction(kind_.Columns[c].Caption);
        toggle->setCheckable(true);
        // Each entry shows whether its column is visible, and toggling it hides or shows that
        // column.
        toggle->setChecked(!header->isSectionHidden(int(c)));
        connect(toggle, &QAction::toggled, this, [=](bool on) { header->setSectionHidden(int(c), !on); });
    }
    menu.exec(header->mapToGlobal(pos));
}

void TzvBaseDataForm::ShowColumnFilterPopup(int column) {
    if (!list_) return;
    const int id = kind_.Columns[std::size_t(column)].Id;
    // The distinct display texts of the column over the whole list.
    QStringList values;
    {
        // Values that differ only in case count once, and the first spelling found is kept. The
        // read guard covers the whole pass over the records.
        QSet<QString> seen;
        TzvListReadGuard guard(*list_);
        for (const TzvTrack* track : list_->Records()) {
            const QString text = TzvDataSource::DisplayText(*track, id);
            const QString key = text.toCaseFolded();
            if (seen.contains(key)) continue;
            seen.insert(key);
            values << text;
        }
    }
    values.sort(Qt::CaseInsensitive);
    QDialog dialog(this);
    dialog.setWindowTitle(kind_.Columns[std::size_t(column)].Caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* listWidget = new QListWidget(&dialog);
    listWidget->setObjectName(QStringLiteral("lbFilterValues"));
    listWidget->setUniformItemSizes(true);
    const TzvColumnFilter current = ColumnFilter(column);
    listWidget->addItem(QString::fromLatin1(kAllValues));
    listWidget->addItem(QString::fromLatin1(kCustomFilter));
    for (const QString& value : values) {
        // A blank value is shown as "(Blanks)", while the item data keeps the real empty text for
        // the filter.
        auto* item = new QListWidgetItem(value.isEmpty() ? tr("(Blanks)") : value, listWidget);
        item->setData(Qt::UserRole, value);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(current.Values.contains(value, Qt::CaseInsensitive) ? Qt::Checked
                                                                                : Qt::Unchecked);
    }
    layout->addWidget(listWidget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    int choice = -1; // 0 all, 1 custom
    // A click on row 0 or 1 closes the dialog at once and records which of the two was chosen.
    connect(listWidget, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) {
        const int row = listWidget->row(item);
        if (row < 2) {
            choice = row;
            dialog.accept();
        }
    });
    if (dialog.exec() != QDialog::Accepted) return;
    if (choice == 0) {
        // "(All)" removes the column's filter.
        SetColumnFilter(column, {});
        return;
    }
    if (choice == 1) {
        bool ok = false;
        const QString pattern = QInputDialog::getText(this, kind_.Columns[std::size_t(column)].Caption,
                                                      tr("Show rows whose value is like (* for any text):"),
                                                      QLineEdit::Normal, current.Pattern, &ok);
        // A custom filter holds only a pattern, so the predicate matches it with MatchesPattern.
        if (ok) SetColumnFilter(column, {{}, pattern});
        return;
    }
    TzvColumnFilter filter;
    // OK with no special row clicked builds a value filter from the checked rows, starting after
    // the two special rows.
    for (int row = 2; row < listWidget->count(); ++row)
        if (listWidget->item(row)->checkState() == Qt::Checked)
            filter.Values << listWidget->item(row)->data(Qt::UserRole).toString();
    SetColumnFilter(column, filter);
}

// ---- Drag and drop.

bool TzvBaseDataForm::HandleDrop(QDropEvent* event, bool commit) {
    const QMimeData* mime = event->mimeData();
    if (TzvTrackGrid* source = TzvTrackGrid::DragSource(mime)) {
        if (!kind_.GridDrops || !list_) return false;
        // A call with commit false only tells whether the drop would be accepted.
        if (!commit) return true;
        if (source == grid_) {
            // Reordering: the i-th selected record goes to the target row's position + i.
            TzvTrack* target = grid_->GridModel()->Record(grid_->indexAt(event->position().toPoint()));
            if (!target) return false;
            const std::vector<TzvTrack*> moving = grid_->SelectedRecords();
            {
                TzvListWriteGuard bracket(*list_);
                // base is taken once, before any move. Example: a target at index 5 and two
                // selected records place them at 5 and 6.
                const int base = list_->IndexOf(target);
                for (std::size_t i = 0; i < moving.size(); ++i)
                    list_->Move(list_->IndexOf(moving[i]), base + int(i));
            }
            source_->Refresh();
            return true;
        }
        // Records dragged from another grid are added to this list.
        list_->AddTracks(source->DraggedRecords());
        source_->Refresh(); // the new rows show at once, not only after the list's notification
        return true;
    }
    // Files from outside need the design's flag, the application setting and a list.
    if (!mime->hasUrls() || !kind_.ShellDrops || !TzvAppSettings::Instance().ShellDragDrop || !list_)
        return false;
    QStringList paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return false;
    if (commit) {
        // The drop is released first; the files are added from the event loop.
        QPointer<TzvBaseDataForm> self(this);
        QTimer::singleShot(0, this, [self, paths] {
            if (self) self->AddDroppedFiles(paths);
        });
    }
    return true;
}

void TzvBaseDataForm::AddDroppedFiles(const QStringList& paths) {
    if (!list_) return;
    QStringList files;
    for (const QString& path : paths) {
        // Folders are handed to the folder search, and all other paths go to AddFiles as one
        // newline-separated text.
        if (QFileInfo(path).isDir())
            TzvFileLookout::Instance().SearchFolder(*list_, path);
        else
            files << path;
    }
    if (!files.isEmpty()) TzvPublicDataModule::Instance().AddFiles(files.join(u'\n'), list_, false);
}

void TzvBaseDataForm::dragEnterEvent(QDragEnterEvent* event) {
    // On entering, HandleDrop only tests whether it would accept, and nothing is added.
    if (HandleDrop(event, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TzvBaseDataForm::dropEvent(QDropEvent* event) {
    // Only the drop itself commits, so records are moved or added, or files are queued.
    if (HandleDrop(event, true))
        event->acceptProposedAction();
    else
        event->ignore();
}
