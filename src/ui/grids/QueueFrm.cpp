/*
 * Defines the Queue and History grid kinds. They share one column set and differ in caption, empty
 * text, list name, drop settings and popup commands. Each form hands its kind to TzvBaseDataForm.
 */
#include "ui/grids/QueueFrm.h"

#include "ui/Commands_zv.h"

#include <QMenu>

namespace {

using C = TzvCommandsDataModule;

TzvGridKind QueueKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("QueueForm");
    kind.Caption = QStringLiteral("Queue");
    kind.EmptyText = QStringLiteral("<The queue is empty>");
    kind.ListName = QStringLiteral("Queue");
    // Only the Queue sets the drop flags; HistoryKind leaves them at TzvGridKind's defaults.
    kind.ShellDrops = true;
    kind.GridDrops = true;
    kind.Columns = TzvQueueForm::PlayListColumns();
    return kind;
}

TzvGridKind HistoryKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("HistoryForm");
    kind.Caption = QStringLiteral("History");
    kind.EmptyText = QStringLiteral("<No history available>");
    kind.ListName = QStringLiteral("History");
    kind.Columns = TzvQueueForm::PlayListColumns();
    return kind;
}

} // namespace

std::vector<TzvGridColumn> TzvQueueForm::PlayListColumns() {
    return {
        {QStringLiteral("#"), ciTrackNo, 35, true, true, TzvGridEditor::TrackNumber},
        {QStringLiteral("Artist"), ciArtist, 100, true, true},
        {QStringLiteral("Title"), ciTitle, 100, true, true},
        {QStringLiteral("Album"), ciAlbum, 100, true, true},
        {QStringLiteral("Duration"), ciDuration, 50, true, true},
        {QStringLiteral("FileName"), ciFileName, 100, true, true},
    };
}

TzvQueueForm::TzvQueueForm(QWidget* parent) : TzvBaseDataForm(QueueKind(), nullptr, parent) {}

void TzvQueueForm::FillPopup(QMenu& menu) {
    // Unlike the History popup, this one also offers actSelectionToEncoder.
    AddCommands(menu, {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr, &C::actSelectionToEncoder,
                       &C::actSelectionToM3U, nullptr, &C::actViewTagEdit, nullptr, &C::actLocatePlayingTrack,
                       &C::actOpenInExplorer});
}

TzvHistoryForm::TzvHistoryForm(QWidget* parent) : TzvBaseDataForm(HistoryKind(), nullptr, parent) {}

void TzvHistoryForm::FillPopup(QMenu& menu) {
    AddCommands(menu,
                {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr, &C::actSelectionToM3U, nullptr,
                 &C::actViewTagEdit, nullptr, &C::actLocatePlayingTrack, &C::actOpenInExplorer});
}
