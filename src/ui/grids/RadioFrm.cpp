/*
 * Builds the radio station grid kind with genre and rating editors, a clickable new-item row
 * placed above the grid, and actions to add, edit and delete stations. Adding and editing both go
 * through TzvRadioStationDialog::Open. Its callback writes the values to the track list inside a
 * TzvListWriteGuard block, then refreshes the grid's source and focuses the station. Insert, the
 * new-item row, the popup and a double-click on a station's name all lead into these two methods.
 */
#include "ui/grids/RadioFrm.h"

#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"
#include "ui/grids/RadioStationDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

namespace {

using C = TzvCommandsDataModule;

TzvGridKind RadioKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("RadioForm");
    kind.Caption = QStringLiteral("Radio");
    kind.EmptyText = QStringLiteral("<No radio stations available>");
    kind.ListName = QStringLiteral("Radio");
    kind.DeleteAsks = true;
    kind.Columns = {
        {QStringLiteral("Station"), ciArtist, 150},
        {QStringLiteral("Genre"), ciGenre, 100, false, false, TzvGridEditor::Genre},
        {QStringLiteral("Rating"), ciRating, 75, false, false, TzvGridEditor::Rating},
        {QStringLiteral("URL"), ciFileName, 250},
    };
    return kind;
}

// Must match the position of "Station" in RadioKind's column list.
constexpr int kStationColumn = 0; // "Station", the name

// The row above the stations that adds a new one when clicked: drawn like a grid row, with
// the indicator cell at the left and its hint in the placeholder colour.
class NewItemRow : public QAbstractButton {
public:
    NewItemRow(QTreeView* grid, QWidget* parent) : QAbstractButton(parent), grid_(grid) {
        setText(QStringLiteral("Click here to add a new radiostation"));
        setAccessibleName(text());
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(grid_->font());
        // The width is the text plus the indicator cell (the grid's indentation) plus 16 pixels;
        // the height is the font height plus 8.
        return {metrics.horizontalAdvance(text()) + grid_->indentation() + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& colors = grid_->palette();
        const QRect all = rect();
        painter.fillRect(all,
                         colors.brush(underMouse() || hasFocus() ? QPalette::AlternateBase : QPalette::Base));
        const QRect indicator(0, 0, grid_->indentation(), all.height());
        painter.fillRect(indicator, colors.brush(QPalette::Mid));
        painter.setPen(colors.color(QPalette::Mid));
        painter.drawLine(all.bottomLeft(), all.bottomRight());
        QFont font = grid_->font();
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(colors.color(QPalette::PlaceholderText));
        // The text starts 6 pixels after the indicator and is elided at the right when the row is
        // narrow.
        const QRect textRect = all.adjusted(indicator.width() + 6, 0, -4, -1);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        if (hasFocus()) {
            painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
            // The dotted focus frame leaves out the indicator cell.
            painter.drawRect(all.adjusted(indicator.width(), 0, -1, -1));
        }
    }
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    QTreeView* grid_;
};

} // namespace

TzvRadioForm::TzvRadioForm(QWidget* parent) : TzvBaseDataForm(RadioKind(), nullptr, parent) {
    actAddStation_ = new QAction(QStringLiteral("Add new radio station (ins)"), this);
    actAddStation_->setObjectName(QStringLiteral("actAddStation"));
    connect(actAddStation_, &QAction::triggered, this, &TzvRadioForm::AddStation);
    actEditStation_ = new QAction(QStringLiteral("Edit radio station..."), this);
    actEditStation_->setObjectName(QStringLiteral("actEditStation"));
    connect(actEditStation_, &QAction::triggered, this, &TzvRadioForm::EditStation);
    actDeleteStations_ = new QAction(QStringLiteral("Delete radio station (del)"), this);
    actDeleteStations_->setObjectName(QStringLiteral("actDeleteStations"));
    connect(actDeleteStations_, &QAction::triggered, this, &TzvRadioForm::DeleteSelection);
    // The row belongs to the grid panel, but it is placed only if the panel's layout is a box
    // layout; it then goes directly before the grid.
    newItemRow_ = new NewItemRow(Grid(), GridPanel());
    newItemRow_->setObjectName(QStringLiteral("NewItemRow"));
    connect(newItemRow_, &QAbstractButton::clicked, this, &TzvRadioForm::AddStation);
    // Above the stations, below the group-by box.
    if (auto* layout = qobject_cast<QBoxLayout*>(GridPanel()->layout()))
        layout->insertWidget(layout->indexOf(Grid()), newItemRow_);
    // Lets eventFilter see double-clicks on the grid's cells before the grid handles them.
    Grid()->viewport()->installEventFilter(this);
}

QString TzvRadioForm::FilterText() const {
    return Grid()->Source() ? Grid()->Source()->FilterText() : QString();
}

void TzvRadioForm::AddStation() {
    if (!List()) return;
    // The callback runs only when the dialog is accepted. List() is read again inside it because
    // the list may have gone while the dialog was open.
    TzvRadioStationDialog::Open(this, {}, [this](const TzvRadioStation& values) {
        TzvTrackList* list = List();
        if (!list) return;
        TzvTrack* station = nullptr;
        {
            TzvListWriteGuard bracket(*list);
            // Refresh and focusing run only after the write bracket has closed over the complete
            // new station.
            station = list->AddNew();
            station->SetRating(0);
            values.ApplyTo(*station);
        }
        Grid()->Source()->Refresh();
        Grid()->FocusRecord(station);
    });
}

void TzvRadioForm::EditStation() {
    TzvTrack* station = Grid()->FocusedRecord();
    if (!List() || !station) return;
    // The values from before the edit are captured, so an OK without changes stores nothing and
    // keeps the station's states.
    const TzvRadioStation before = TzvRadioStation::Of(*station);
    TzvRadioStationDialog::Open(this, before, [this, station, before](const TzvRadioStation& values) {
        // The station may have gone while the dialog was open.
        TzvTrackList* list = List();
        // IndexOf < 0 means the captured pointer no longer belongs to the list, and it is then
        // left alone.
        if (!list || list->IndexOf(station) < 0 || values == before) return;
        {
            TzvListWriteGuard bracket(*list);
            values.ApplyTo(*station);
            // Clears the station's states inside the same bracket as its new values.
            RecordEdited(station);
        }
        Grid()->Source()->Refresh();
        Grid()->FocusRecord(station);
    });
}

void TzvRadioForm::FillPopup(QMenu& menu) {
    AddCommands(menu, {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr});
    menu.addAction(actAddStation_);
    // The enabled states are set each time the popup is built, from the current focus and
    // selection.
    actEditStation_->setEnabled(Grid()->FocusedRecord() != nullptr);
    menu.addAction(actEditStation_);
    actDeleteStations_->setEnabled(!Grid()->SelectedRecords().empty());
    menu.addAction(actDeleteStations_);
    AddCommands(menu, {nullptr, &C::actLocatePlayingTrack});
}

bool TzvRadioForm::KindKey(QKeyEvent* event) {
    // Only a bare Insert adds a station. With a modifier or any other key, false leaves the key to
    // other handling.
    if (event->key() != Qt::Key_Insert || event->modifiers() != Qt::NoModifier) return false;
    AddStation();
    return true;
}

void TzvRadioForm::RecordEdited(TzvTrack* record) {
    // A changed station is a fresh one: whatever was known about it no longer holds.
    record->SetState({});
}

bool TzvRadioForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on a station's name opens it in the dialog; elsewhere it plays or queues.
    if (watched == Grid()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = Grid()->indexAt(mouse->position().toPoint());
        // Record() is nullptr for group rows, so double-clicks on groups or on other columns fall
        // through to the base filter.
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == kStationColumn &&
            Grid()->GridModel()->Record(index)) {
            // Makes the clicked row current before EditStation reads the focused record.
            Grid()->setCurrentIndex(index);
            EditStation();
            return true;
        }
    }
    return TzvBaseDataForm::eventFilter(watched, event);
}
