/*
 * The music library window. It adds two things to the base list window. One is a quick filter made
 * of two private lists, unique artists and unique albums, each shown in its own read-only filter
 * grid. The other is an album information panel beneath them. The lists are rebuilt from the
 * library in locked runs, and focusing a row in either filter grid sets mode_ and filterValue_,
 * which RowPasses applies to the library grid. rebuilding_ silences focus moves the code makes
 * itself, a 400 ms single-shot timer refreshes the panel, and splitter sizes and panel flags
 * persist in the kind's settings.
 */
#include "ui/grids/DatabaseFrm.h"

#include "core/Dispatcher_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "ui/Commands_zv.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using C = TzvCommandsDataModule;

// Pending events run this often (milliseconds) while a filter list is rebuilt.
constexpr int kEventTurnMs = 100;

// Equal texts ignoring case. Texts equal that way have the same length, and most equal ones are
// equal as they stand, so the folding compare runs only for the few left.
bool SameIgnoringCase(const QString& a, const QString& b) {
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

// Column entries follow TzvGridColumn's field order: caption, Id, Width, ReadOnly, NoFilter,
// Editor. So Duration's true makes it read-only, while the second flag of "#" hides its filter
// button.
TzvGridKind LibraryKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("DataBaseForm");
    kind.Caption = QStringLiteral("Music library");
    kind.EmptyText = QStringLiteral("<No music files available>");
    kind.ListName = QStringLiteral("Database");
    kind.ShellDrops = true;
    kind.DeleteAsks = true;
    kind.DropDownRows = 15;
    kind.Columns = {
        {QStringLiteral("#"), ciTrackNo, 50, false, true, TzvGridEditor::TrackNumber},
        {QStringLiteral("Artist"), ciArtist, 150, false, false, TzvGridEditor::Artist},
        {QStringLiteral("Title"), ciTitle, 150},
        {QStringLiteral("Album"), ciAlbum, 150, false, false, TzvGridEditor::Album},
        {QStringLiteral("Album Artist"), ciAlbumArtist, 150, false, false, TzvGridEditor::AlbumArtist},
        {QStringLiteral("Genre"), ciGenre, 100, false, false, TzvGridEditor::Genre},
        {QStringLiteral("Year"), ciYear, 50},
        {QStringLiteral("Rating"), ciRating, 75, false, false, TzvGridEditor::Rating},
        {QStringLiteral("Duration"), ciDuration, 75, true},
        {QStringLiteral("BitRate"), ciBitRate, 75, true},
        {QStringLiteral("Format"), ciFormat, 75, true},
        {QStringLiteral("State"), ciState, 75, true},
        {QStringLiteral("VRMS"), ciVRMS, 50, true},
        {QStringLiteral("FileName"), ciFileName, 250, true},
    };
    return kind;
}

QString OrDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The album panel's background: a frame in the border colour around a gentle gradient of the
// content colour. Both come from the palette, which the skin sets (window = the skin's content
// colour, dark = its border colour), so the labels' text colour always suits the background.
class TzvAlbumPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor content = palette().color(QPalette::Window);
        QLinearGradient gradient(0, 0, 0, height());
        // The top is drawn 12% lighter than the content colour and fades to the plain colour at
        // the bottom.
        gradient.setColorAt(0, content.lighter(112));
        gradient.setColorAt(1, content);
        painter.fillRect(rect(), gradient);
        painter.setPen(palette().color(QPalette::Dark));
        // adjusted(0, 0, -1, -1) keeps the one-pixel frame inside the widget, because a pen
        // outline covers one pixel past the rectangle's right and bottom edges.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The picture stays square: its width follows its height.
class TzvSquarePicture : public QLabel {
public:
    using QLabel::QLabel;
    void SetImage(const QImage& image) {
        image_ = image;
        update();
    }
    QSize sizeHint() const override { return {height(), height()}; }
    QSize minimumSizeHint() const override { return {8, 8}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Fixing the width to the current height keeps the picture square; it is set only when the
        // two differ.
        if (width() != height()) setFixedWidth(height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Without an image, a Mid-coloured square inset 2 pixels on each side takes its place.
        if (!image_.isNull())
            painter.drawImage(rect(), image_);
        else
            painter.fillRect(rect().adjusted(2, 2, -2, -2), palette().color(QPalette::Mid));
    }

private:
    QImage image_;
};

} // namespace

// The library kind passes its own settings object, which the base owns from here on; DBSettings
// casts it back to the library's type.
TzvDataBaseForm::TzvDataBaseForm(QWidget* parent)
    : TzvBaseDataForm(LibraryKind(), new TzvDataBaseFormSettings, parent) {
    TzvDataBaseFormSettings* s = DBSettings();
    artists_.SetCaption(QStringLiteral("Unique Artists"));
    albums_.SetCaption(QStringLiteral("Unique Albums"));
    // Each private list gets its own data source, held here. MakeFilterGrid picks these sources by
    // list, so they must exist before the grids are made.
    artistSource_ = std::make_unique<TzvDataSource>(&artists_);
    albumSource_ = std::make_unique<TzvDataSource>(&albums_);

    // vertical_ holds horizontal_ above the album panel; horizontal_ holds the filter area beside
    // the grid panel; filterArea_ stacks the artist grid over the album grid.
    vertical_ = new QSplitter(Qt::Vertical, this);
    vertical_->setObjectName(QStringLiteral("splAlbumInfo"));
    vertical_->setChildrenCollapsible(false);
    horizontal_ = new QSplitter(Qt::Horizontal, vertical_);
    horizontal_->setObjectName(QStringLiteral("splQuickFilter"));
    horizontal_->setToolTip(tr("Click the splitter to show or hide the filter lists"));
    filterArea_ = new QSplitter(Qt::Vertical, horizontal_);
    filterArea_->setObjectName(QStringLiteral("splFilterAlbum"));
    filterArea_->setToolTip(tr("Click the splitter to show or hide the albums list"));
    filterArea_->setMinimumWidth(190);
    artistGrid_ =
        MakeFilterGrid(artists_, QStringLiteral("Artist"), QStringLiteral("<No artists available>"));
    artistGrid_->setObjectName(QStringLiteral("ArtistGrid"));
    albumGrid_ = MakeFilterGrid(albums_, QStringLiteral("Album"), QStringLiteral("<No albums available>"));
    albumGrid_->setObjectName(QStringLiteral("AlbumGrid"));
    albumGrid_->setMinimumHeight(120);
    filterArea_->addWidget(artistGrid_);
    filterArea_->addWidget(albumGrid_);
    horizontal_->addWidget(filterArea_);
    // The base's grid panel moves into the splitter; vertical_ is added to the form layout further
    // down.
    horizontal_->addWidget(GridPanel());
    // Stretch factor 1 on pane 1 gives extra width to the grid panel, not to the filter lists.
    horizontal_->setStretchFactor(1, 1);

    // The album information panel.
    albumPanel_ = new TzvAlbumPanel(vertical_);
    albumPanel_->setObjectName(QStringLiteral("AlbumInfo"));
    albumPanel_->setMinimumHeight(60);
    auto* panelLayout = new QHBoxLayout(albumPanel_);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    auto* picture = new TzvSquarePicture(albumPanel_);
    picture->setObjectName(QStringLiteral("imgAlbum"));
    picture_ = picture;
    panelLayout->addWidget(picture_);
    auto* labels = new QFormLayout;
    labels->setContentsMargins(6, 0, 0, 0);
    labels->setVerticalSpacing(0);
    artistValue_ = new QLabel(QStringLiteral("-"), albumPanel_);
    albumValue_ = new QLabel(QStringLiteral("-"), albumPanel_);
    yearValue_ = new QLabel(QStringLiteral("-"), albumPanel_);
    for (QLabel* value : {artistValue_, albumValue_, yearValue_})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labels->addRow(tr("Artist"), artistValue_);
    labels->addRow(tr("Album"), albumValue_);
    labels->addRow(tr("Year"), yearValue_);
    panelLayout->addLayout(labels, 1);
    albumPanel_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack, so the action group, parented to it, goes when it closes. The
    // checked item shows the stored preview kind, and choosing an item stores the new kind and
    // restarts the timer.
    connect(albumPanel_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        auto* group = new QActionGroup(&menu);
        QAction* selected = menu.addAction(tr("Selected track"));
        QAction* playing = menu.addAction(tr("Playing track"));
        for (QAction* item : {selected, playing}) {
            item->setCheckable(true);
            group->addAction(item);
        }
        (DBSettings()->PreviewKind == pkPlayingTrack ? playing : selected)->setChecked(true);
        QAction* chosen = menu.exec(albumPanel_->mapToGlobal(pos));
        if (chosen) SetPreviewKind(chosen == playing ? pkPlayingTrack : pkSelectedTrack);
    });
    vertical_->addWidget(horizontal_);
    vertical_->addWidget(albumPanel_);
    vertical_->setStretchFactor(0, 1);
    FormLayout()->addWidget(vertical_, 1);

    // Each restart pushes the timeout back 400 ms, so quick focus changes lead to a single
    // UpdateAlbumInfo.
    albumTimer_ = new QTimer(this);
    albumTimer_->setSingleShot(true);
    albumTimer_->setInterval(400);
    connect(albumTimer_, &QTimer::timeout, this, &TzvDataBaseForm::UpdateAlbumInfo);
    connect(Grid(), &TzvTrackGrid::FocusedRecordChanged, this, &TzvDataBaseForm::RestartAlbumTimer);

    // Each splitter has a stored size for one pane only; the other pane starts with a fixed value.
    horizontal_->setSizes({s->SplitQuickFilter, 800});
    filterArea_->setSizes({300, s->SplitFilterAlbum});
    vertical_->setSizes({600, s->SplitAlbumInfo});
    albumPanel_->setVisible(s->AlbumPreview);
    // The filter area starts hidden. SetQuickFilterVisible(true) shows it and fills both lists,
    // which needs the grids built above.
    filterArea_->setVisible(false);
    if (s->QuickFilter) SetQuickFilterVisible(true);
}

TzvDataBaseForm::~TzvDataBaseForm() {
    // The grid outlives this part of the form and still reports while it is taken down.
    if (Grid()) disconnect(Grid(), nullptr, this, nullptr);
    TzvDataBaseFormSettings* s = DBSettings();
    // A hidden pane counts as 0 in sizes(), so sizes are stored only while their pane is shown;
    // the first pane is also checked for 0 in case the splitter collapsed it.
    if (filterArea_->isVisible() && horizontal_->sizes().front() > 0)
        s->SplitQuickFilter = horizontal_->sizes().front();
    if (filterArea_->isVisible()) s->SplitFilterAlbum = filterArea_->sizes().back();
    if (albumPanel_->isVisible()) s->SplitAlbumInfo = vertical_->sizes().back();
    // The grids of the private lists go before the lists and their data sources.
    delete artistGrid_;
    delete albumGrid_;
}

TzvDataBaseFormSettings* TzvDataBaseForm::DBSettings() const {
    return static_cast<TzvDataBaseFormSettings*>(Settings());
}

// Only artists_ and albums_ are expected here: any other list would get the album source. The
// model shows one column (artist or album) under one caption. The grid is read-only and
// single-select, and its drags go through FilterDragRecords. Its focus changes report which grid
// moved: the artist grid passes fromAlbums false.
TzvTrackGrid* TzvDataBaseForm::MakeFilterGrid(TzvTrackList& list, const QString& caption,
                                              const QString& emptyText) {
    TzvDataSource* source = &list == &artists_ ? artistSource_.get() : albumSource_.get();
    source->SetColumns({&list == &artists_ ? int(ciArtist) : int(ciAlbum)});
    auto* grid = new TzvTrackGrid(source, filterArea_);
    grid->setAccessibleName(list.Caption());
    grid->SetEmptyText(emptyText);
    grid->GridModel()->SetColumnInfo({caption}, {true});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setRootIsDecorated(false);
    grid->setIndentation(0);
    grid->header()->setStretchLastSection(true);
    grid->header()->setSectionsClickable(false);
    grid->header()->resizeSection(0, 150);
    grid->setAcceptDrops(false);
    grid->viewport()->setAcceptDrops(false);
    const bool artists = &list == &artists_;
    grid->DragRecords = [this, artists] { return FilterDragRecords(artists); };
    connect(grid, &TzvTrackGrid::FocusedRecordChanged, this,
            [this, artists] { FilterFocusChanged(!artists); });
    // The form watches each filter grid so that focusing one marks this window as the active list,
    // via eventFilter.
    grid->installEventFilter(this);
    return grid;
}

// ---- The quick filter.

bool TzvDataBaseForm::QuickFilterVisible() const {
    return DBSettings()->QuickFilter;
}

// Showing the filter rebuilds both lists and focuses their All rows. rebuilding_ keeps those moves
// from counting as choices, and lastArtist_ and lastAlbum_ record the baseline that
// FilterFocusChanged compares with.
void TzvDataBaseForm::SetQuickFilterVisible(bool visible) {
    DBSettings()->QuickFilter = visible;
    if (visible) {
        filterArea_->setVisible(true);
        RebuildArtists();
        RebuildAlbums();
        rebuilding_ = true;
        artistGrid_->FocusSourceRow(0);
        albumGrid_->FocusSourceRow(0);
        lastArtist_ = artistGrid_->FocusedRecord();
        lastAlbum_ = albumGrid_->FocusedRecord();
        rebuilding_ = false;
        return;
    }
    // Hiding the filter drops any chosen value and filters again. Only then are the lists emptied
    // and the program told that the filter changed.
    mode_ = QuickFilterMode::None;
    filterValue_.clear();
    RefreshFilter();
    // Focus goes to the main grid before the filter area hides, so it does not stay in a hidden
    // filter grid.
    if (Grid()->isVisible()) Grid()->setFocus();
    filterArea_->setVisible(false);
    rebuilding_ = true;
    artists_.Clear();
    albums_.Clear();
    artistSource_->Refresh();
    albumSource_->Refresh();
    lastArtist_ = lastAlbum_ = nullptr;
    rebuilding_ = false;
    PostToAll(ZM_GRIDFILTERCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

// A null record counts as the All row, so no focus means no filter. The All row is recognised by
// its file name, not by its text.
bool TzvDataBaseForm::IsAllRow(const TzvTrack* record) const {
    return !record || record->FileName() == AllRowFileName();
}

void TzvDataBaseForm::RebuildArtists() {
    RebuildValues(artists_, artistGrid_, false);
}

void TzvDataBaseForm::RebuildAlbums() {
    RebuildValues(albums_, albumGrid_, true);
}

// Nothing happens unless the library's source is shown in a grid. The previous rebuilding_ value
// is saved and restored at the end, so a call made inside another guarded section keeps that
// section's flag set.
void TzvDataBaseForm::RebuildValues(TzvTrackList& target, TzvTrackGrid* grid, bool albums) {
    TzvTrackList* library = List();
    if (!library || !library->DataSource() || !library->DataSource()->ShownInGrid()) return;
    const bool wasRebuilding = rebuilding_;
    rebuilding_ = true;
    // The focused row and value are taken before the list is reloaded, so the same value, or
    // failing that the same row, can be focused again afterwards.
    const int focusedRow = grid->FocusedSourceRow();
    const TzvTrack* focused = grid->FocusedRecord();
    const QString focusedValue =
        focused && !IsAllRow(focused) ? (albums ? focused->Album() : focused->Artist()) : QString();
    // Only the selected artist's albums while an artist is chosen.
    const bool onlyArtist = albums && mode_ == QuickFilterMode::Artist && !filterValue_.isEmpty();
    const QString artist = onlyArtist ? filterValue_ : QString();

    QStringList values;
    {
        // Most records repeat a value exactly: those are found without folding their case.
        QSet<QString> seen, seenExact;
        seen.reserve(256);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        // The list is read in runs of records under one lock each; between runs the window may
        // breathe, and the library may change meanwhile, so its size is read again.
        constexpr int kRun = 1024;
        // Each pass holds the lock for at most kRun records. With 2500 records the runs are
        // 0–1023, 1024–2047 and 2048–2499; the next pass has start 3072 ≥ end 2500 and stops.
        for (int start = 0;; start += kRun) {
            if (start > 0 && sinceEvents.elapsed() >= kEventTurnMs) {
                // At most once every 100 ms, pending non-input events run between runs while no
                // lock is held.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sinceEvents.restart();
            }
            TzvListReadGuard guard(*library);
            const auto& records = library->Records(); // no lock per record: the guard holds it
            const int end = std::min(int(records.size()), start + kRun);
            if (start >= end) break;
            // Neighbouring records mostly repeat a value: no hash for those.
            QString previous;
            bool havePrevious = false;
            for (int i = start; i < end; ++i) {
                const TzvTrack* track = records[std::size_t(i)];
                if (!track) continue;
                if (onlyArtist && !SameIgnoringCase(track->Artist(), artist)) continue;
                const QString value = albums ? track->Album() : track->Artist();
                // previous is reset for each run, so the first record of a run always goes on to
                // the set checks.
                if (havePrevious && value == previous) continue;
                previous = value;
                havePrevious = true;
                // Two-level dedupe. seenExact skips exact repeats cheaply, and the upper-cased key
                // then drops spellings that differ only in case, keeping the first one met: "ABBA"
                // after "Abba" is skipped. An empty value is collected like any other.
                if (seenExact.contains(value)) continue;
                seenExact.insert(value);
                const QString key = value.toUpper();
                if (seen.contains(key)) continue;
                seen.insert(key);
                values << value;
            }
        }
    }
    values.sort(Qt::CaseInsensitive);
    // The values as the library holds them: no word rules on the way in.
    target.LoadWith([&] {
        target.Clear();
        // The All row comes first, so the value at index i of values lands at row i + 1.
        TzvTrack* all = target.AddNew();
        all->SetFileName(AllRowFileName());
        if (albums)
            all->SetAlbum(QStringLiteral("[ All albums ]"));
        else
            all->SetArtist(QStringLiteral("[ All artists ]"));
        for (const QString& value : values) {
            TzvTrack* record = target.AddNew();
            if (albums)
                record->SetAlbum(value);
            else
                record->SetArtist(value);
        }
    });
    TzvDataSource* source = albums ? albumSource_.get() : artistSource_.get();
    source->Refresh();
    // The chosen value keeps its row; otherwise the remembered row index, when it still exists.
    const bool chosenHere =
        (albums && mode_ == QuickFilterMode::Album) || (!albums && mode_ == QuickFilterMode::Artist);
    int row = -1;
    const QString wanted = chosenHere ? filterValue_ : focusedValue;
    if (!wanted.isEmpty()) {
        const qsizetype at = values.indexOf(wanted);
        // The +1 skips the All row: with values [ABBA, Beatles] and wanted "Beatles", row becomes
        // 2. indexOf matches the exact text.
        if (at >= 0) row = int(at) + 1;
    }
    // A chosen value that no longer exists clears the quick filter and filters the main grid
    // again.
    if (row < 0 && chosenHere && !filterValue_.isEmpty()) {
        // The chosen value is gone from the library: back to no quick filter.
        mode_ = QuickFilterMode::None;
        filterValue_.clear();
        RefreshFilter();
    }
    // Otherwise the old row index is reused while it is still in range, else row 0, the All row.
    if (row < 0) row = focusedRow >= 0 && focusedRow < source->VisibleCount() ? focusedRow : 0;
    grid->FocusSourceRow(row);
    (albums ? lastAlbum_ : lastArtist_) = grid->FocusedRecord();
    rebuilding_ = wasRebuilding;
}

// Moves made while rebuilding, and moves that land on the remembered record, are ignored. The mode
// is worked out from both grids. When the album grid moved, a real album row wins; otherwise a
// real artist row applies; All rows in both leave no filter. So choosing "[ All albums ]" while an
// artist is focused falls back to that artist.
void TzvDataBaseForm::FilterFocusChanged(bool fromAlbums) {
    if (rebuilding_) return;
    const TzvTrack* artist = artistGrid_->FocusedRecord();
    const TzvTrack* album = albumGrid_->FocusedRecord();
    if ((fromAlbums ? album : artist) == (fromAlbums ? lastAlbum_ : lastArtist_)) return;
    lastArtist_ = artist;
    lastAlbum_ = album;
    mode_ = QuickFilterMode::None;
    filterValue_.clear();
    if (fromAlbums && !IsAllRow(album)) {
        mode_ = QuickFilterMode::Album;
        filterValue_ = album->Album();
    } else if (!IsAllRow(artist)) {
        mode_ = QuickFilterMode::Artist;
        filterValue_ = artist->Artist();
    }
    // An artist change rebuilds the album list, limited to that artist, and refocuses its All row
    // under the guard.
    if (!fromAlbums) {
        RebuildAlbums();
        rebuilding_ = true;
        albumGrid_->FocusSourceRow(0);
        lastAlbum_ = albumGrid_->FocusedRecord();
        rebuilding_ = false;
    }
    RefreshFilter();
    PostToAll(ZM_GRIDFILTERCHANGED, static_cast<IzvDataForm*>(this), nullptr);
}

// Both modes compare the whole value ignoring case, through SameIgnoringCase.
bool TzvDataBaseForm::RowPasses(const TzvTrack& track) const {
    switch (mode_) {
    case QuickFilterMode::Artist:
        return SameIgnoringCase(track.Artist(), filterValue_);
    case QuickFilterMode::Album:
        return SameIgnoringCase(track.Album(), filterValue_);
    case QuickFilterMode::None:
        break;
    }
    return true;
}

std::vector<TzvTrack*> TzvDataBaseForm::FilterDragRecords(bool fromArtists) {
    // The artist list drags its artist's rows alone (as with "[ All albums ]" chosen).
    const QuickFilterMode mode = mode_;
    const QString value = filterValue_;
    if (fromArtists) {
        const TzvTrack* artist = artistGrid_->FocusedRecord();
        mode_ = IsAllRow(artist) ? QuickFilterMode::None : QuickFilterMode::Artist;
        filterValue_ = IsAllRow(artist) ? QString() : artist->Artist();
        // The focused artist's filter is applied for the moment so GetVisibleRecords sees only
        // that artist's rows. A drag from the album grid takes the rows under the current filter
        // unchanged.
        RefreshFilter();
    }
    std::vector<TzvTrack*> records = TzvPublicDataModule::Instance().GetVisibleRecords(Grid());
    // The saved filter is restored, and the grid filtered again, only when the temporary one
    // differed.
    if (fromArtists && (mode != mode_ || value != filterValue_)) {
        mode_ = mode;
        filterValue_ = value;
        RefreshFilter();
    }
    return records;
}

bool TzvDataBaseForm::eventFilter(QObject* watched, QEvent* event) {
    // Focusing either filter grid posts this window as the active list; the base still handles
    // every event afterwards.
    if ((watched == artistGrid_ || watched == albumGrid_) && event->type() == QEvent::FocusIn)
        PostActiveGrid(true);
    return TzvBaseDataForm::eventFilter(watched, event);
}

// ---- Filter text, new status.

QString TzvDataBaseForm::FilterText() const {
    // With no data source there is no filter text, and the result is empty.
    return Grid()->Source() ? Grid()->Source()->FilterText() : QString();
}

bool TzvDataBaseForm::CanClearNewStatus() const {
    // This reads the data module's collected selection, not the grid, and reports whether any of
    // it carries tsNewlyAdded.
    const std::vector<TzvTrack*>& selection = TzvPublicDataModule::Instance().Selection();
    return std::any_of(selection.begin(), selection.end(),
                       [](const TzvTrack* t) { return t->State().Contains(tsNewlyAdded); });
}

void TzvDataBaseForm::ClearNewStatus() {
    TzvTrackList* list = List();
    if (!list) return;
    const std::vector<TzvTrack*> selection = Grid()->SelectedRecords();
    // BeginUpdate and EndUpdate bracket the state changes; records without the flag are left
    // untouched.
    list->BeginUpdate();
    for (TzvTrack* record : selection) {
        TzvTrackStates state = record->State();
        if (!state.Contains(tsNewlyAdded)) continue;
        state.Exclude(tsNewlyAdded);
        record->SetState(state);
    }
    list->EndUpdate();
}

// ---- The album information panel.

bool TzvDataBaseForm::AlbumInfoVisible() const {
    return DBSettings()->AlbumPreview;
}

void TzvDataBaseForm::SetAlbumInfoVisible(bool visible) {
    DBSettings()->AlbumPreview = visible;
    albumPanel_->setVisible(visible);
    // Showing the panel restarts the timer so its contents catch up with the current track.
    if (visible) RestartAlbumTimer();
}

void TzvDataBaseForm::SetPreviewKind(TzvPreviewKind kind) {
    DBSettings()->PreviewKind = kind;
    RestartAlbumTimer();
}

void TzvDataBaseForm::RestartAlbumTimer() {
    albumTimer_->start();
}

void TzvDataBaseForm::UpdateAlbumInfo() {
    // A panel that is turned off is not updated at all.
    if (!DBSettings()->AlbumPreview) return;
    std::unique_ptr<TzvTrack> track;
    if (DBSettings()->PreviewKind == pkPlayingTrack) {
        if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing(); playing && !playing->FileName().isEmpty())
            track = playing->TrackCopy();
    } else if (TzvTrack* focused = Grid()->FocusedRecord()) {
        // The panel works on a copy, either of the playing track or of the focused record assigned
        // under the list's read lock, so the labels are filled with no lock held.
        track = std::make_unique<TzvTrack>();
        TzvListReadGuard guard(*List());
        track->Assign(*focused);
    }
    // With nothing playing (in playing mode) or nothing focused, the panel keeps its last
    // contents.
    if (!track) return;
    // picture_ is always the TzvSquarePicture made in the constructor, so this cast holds.
    static_cast<TzvSquarePicture*>(picture_)->SetImage(track->GetPicture());
    QString artist = track->Artist();
    // A different album artist is added in parentheses: artist "Sting" with album artist "The
    // Police" shows "Sting (The Police)".
    if (!track->AlbumArtist().isEmpty() && track->AlbumArtist() != track->Artist())
        artist += QStringLiteral(" (") + track->AlbumArtist() + u')';
    artistValue_->setText(OrDash(artist));
    albumValue_->setText(OrDash(track->Album()));
    yearValue_->setText(OrDash(track->Year()));
    // The shown file is remembered so WndProc can tell when a change touches the record on
    // display.
    shownFile_ = track->FileName();
}

QStringList TzvDataBaseForm::AlbumInfoTexts() const {
    return {artistValue_->text(), albumValue_->text(), yearValue_->text()};
}

// ---- Messages, popup.

void TzvDataBaseForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
        RestartAlbumTimer();
        break;
    case ZM_TRACKLISTCHANGED: {
        auto* list = reinterpret_cast<TzvTrackList*>(msg.wParam);
        const auto* change = reinterpret_cast<const TzvChangeRecord*>(msg.lParam);
        // Only changes to this window's own list are handled here.
        if (list != List() || !list) break;
        // For a change with an index other than -1, the timer restarts when the changed record is
        // the one the panel shows.
        if (DBSettings()->AlbumPreview && change && change->Index != -1) {
            TzvListReadGuard guard(*list);
            if (const TzvTrack* record = list->Get(change->Index); record && record->FileName() == shownFile_)
                RestartAlbumTimer();
        }
        // While the quick filter is on, any list change rebuilds both value lists; RebuildValues
        // keeps the chosen value or the focused row where it can.
        if (DBSettings()->QuickFilter) {
            RebuildArtists();
            RebuildAlbums();
        }
        break;
    }
    default:
        break;
    }
    // The base always receives the message afterwards, whatever was done here.
    TzvBaseDataForm::WndProc(msg);
}

void TzvDataBaseForm::FillPopup(QMenu& menu) {
    // In the command list, each nullptr adds a separator; the advanced filter entry is appended
    // after the last one.
    AddCommands(menu, {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr, &C::actViewTagEdit, nullptr,
                       &C::actSelectionToEncoder, &C::actSelectionToM3U, nullptr, &C::actLocatePlayingTrack,
                       &C::actOpenInExplorer, nullptr, &C::actClearNewStatus, &C::actOnlineInfo, nullptr});
    QAction* filter = menu.addAction(QStringLiteral("Show advanced &filter dialog"));
    filter->setObjectName(QStringLiteral("actAdvancedFilter"));
    connect(filter, &QAction::triggered, this, &TzvDataBaseForm::ShowFilterDialog);
}

void TzvDataBaseForm::ShowFilterDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Filter"));
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(tr("Show the rows whose values are like these (* for any text):"), &dialog));
    // Each entry pairs a column's index in Kind().Columns with its edit. Columns marked NoFilter
    // get no edit, and every other edit is prefilled with that column's current pattern.
    std::vector<std::pair<int, QLineEdit*>> edits;
    for (std::size_t c = 0; c < Kind().Columns.size(); ++c) {
        if (Kind().Columns[c].NoFilter) continue;
        auto* edit = new QLineEdit(ColumnFilter(int(c)).Pattern, &dialog);
        edit->setObjectName(QStringLiteral("ed") + Kind().Columns[c].Caption.simplified().remove(u' '));
        edit->setAccessibleName(Kind().Columns[c].Caption);
        layout->addRow(Kind().Columns[c].Caption, edit);
        edits.push_back({int(c), edit});
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;
    // When OK is pressed, an emptied edit leaves a value-list filter as it is. Otherwise a changed
    // pattern replaces the column's filter with that pattern alone, dropping any values. An
    // emptied edit over a pattern-only filter clears it.
    for (const auto& [column, edit] : edits) {
        const QString pattern = edit->text().trimmed();
        const TzvColumnFilter current = ColumnFilter(column);
        if (pattern.isEmpty() && current.Values.isEmpty() == false) continue; // a value list stays
        if (pattern != current.Pattern) SetColumnFilter(column, {{}, pattern});
    }
}
