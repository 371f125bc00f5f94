#include "ui/grids/RadioFrm.h"

#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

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

} // namespace

TzvRadioForm::TzvRadioForm(QWidget* parent) : TzvBaseDataForm(RadioKind(), nullptr, parent) {
    actAddStation_ = new QAction(QStringLiteral("Add new radio station (ins)"), this);
    actAddStation_->setObjectName(QStringLiteral("actAddStation"));
    connect(actAddStation_, &QAction::triggered, this, &TzvRadioForm::AddStation);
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
    if (Grid()->FocusRecord(station)) Grid()->edit(Grid()->currentIndex().siblingAtColumn(0));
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
