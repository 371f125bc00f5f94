#include "ui/grids/RadioFrm.h"

#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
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
        const QRect textRect = all.adjusted(indicator.width() + 6, 0, -4, -1);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        if (hasFocus()) {
            painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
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
    newItemRow_ = new NewItemRow(Grid(), GridPanel());
    newItemRow_->setObjectName(QStringLiteral("NewItemRow"));
    connect(newItemRow_, &QAbstractButton::clicked, this, &TzvRadioForm::AddStation);
    // Above the stations, below the group-by box.
    if (auto* layout = qobject_cast<QBoxLayout*>(GridPanel()->layout()))
        layout->insertWidget(layout->indexOf(Grid()), newItemRow_);
}

QString TzvRadioForm::FilterText() const {
    return Grid()->Source() ? Grid()->Source()->FilterText() : QString();
}

void TzvRadioForm::AddStation() {
    TzvTrackList* list = List();
    if (!list) return;
    TzvTrack* station = nullptr;
    {
        TzvListWriteGuard bracket(*list);
        station = list->AddNew();
        station->SetRating(0);
    }
    Grid()->Source()->Refresh();
    Grid()->FocusRecord(station);
    // The list's change notification, still on its way, rebuilds the rows once more, which
    // would close an editor opened now: the "Station" cell is opened after it.
    QMetaObject::invokeMethod(
        this,
        [this, station] {
            if (List() && List()->IndexOf(station) >= 0 && Grid()->FocusRecord(station))
                Grid()->edit(Grid()->currentIndex().siblingAtColumn(0));
        },
        Qt::QueuedConnection);
}

void TzvRadioForm::FillPopup(QMenu& menu) {
    AddCommands(menu, {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr});
    menu.addAction(actAddStation_);
    AddCommands(menu, {nullptr, &C::actLocatePlayingTrack});
}

bool TzvRadioForm::KindKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_Insert || event->modifiers() != Qt::NoModifier) return false;
    AddStation();
    return true;
}

void TzvRadioForm::RecordEdited(TzvTrack* record) {
    // A changed station is a fresh one: whatever was known about it no longer holds.
    record->SetState({});
}
