/*
 * Builds the ripper/converter window on top of the shared data-form grid. It provides the job
 * columns, a bar with the auto-start checkbox and the Start/Stop and Settings buttons, and a
 * progress column drawn by its own delegate. The buttons act on the TzvEncoderQueue passed in and
 * read the busy and auto-start state of the TzvEncoder singleton. UpdateButtons re-derives their
 * captions and enabled state after each user action and after each encoder message that arrives in
 * WndProc. CreateWindow makes the form a top-level window with a restored or centred geometry,
 * which is saved again whenever the window is hidden.
 */
#include "ui/encoder/EncoderFrm.h"

#include "core/Registry_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "ui/Commands_zv.h"
#include "ui/WindowPlacement_zv.h"
#include "ui/encoder/EncoderSettingsFrm.h"
#include "ui/encoder/ProgressDelegate_zv.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using C = TzvCommandsDataModule;

// Matches the position of the Progress entry, which is first in the Columns list below.
constexpr int kProgressColumn = 0;
const QString kGeometryKey = QStringLiteral("EncoderForm/Geometry");
// Used when there is no stored geometry, or when the stored geometry cannot be restored.
constexpr QSize kFirstSize(900, 400);

TzvGridKind EncoderKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("EncoderForm");
    kind.Caption = QStringLiteral("Encoder");
    kind.EmptyText = QStringLiteral("<No tracks to rip or convert>");
    kind.ListName = QStringLiteral("Encoder");
    kind.Columns = {
        {QStringLiteral("Progress"), ciProgress, 100, true, true, TzvGridEditor::Text, true, Qt::AlignCenter},
        {QStringLiteral("#"), ciTrackNo, 50, false, false, TzvGridEditor::TrackNumber},
        {QStringLiteral("Artist"), ciArtist, 150, false, false, TzvGridEditor::Artist},
        {QStringLiteral("Title"), ciTitle, 150},
        {QStringLiteral("Album"), ciAlbum, 150, false, false, TzvGridEditor::Album},
        {QStringLiteral("Album Artist"), ciAlbumArtist, 150, false, false, TzvGridEditor::AlbumArtist},
        {QStringLiteral("Genre"), ciGenre, 100, false, false, TzvGridEditor::Genre},
        {QStringLiteral("Year"), ciYear, 50},
        {QStringLiteral("Rating"), ciRating, 75, false, false, TzvGridEditor::Rating},
        {QStringLiteral("Duration"), ciDuration, 75, true},
        {QStringLiteral("Format"), ciFormat, 75, true},
        {QStringLiteral("State"), ciState, 75, true},
        {QStringLiteral("FileName"), ciFileName, 250, true},
    };
    return kind;
}

} // namespace

TzvEncoderForm::TzvEncoderForm(TzvEncoderQueue& queue, QWidget* parent)
    : TzvBaseDataForm(EncoderKind(), nullptr, parent), queue_(queue) {
    setWindowTitle(QStringLiteral("Ripper/converter"));
    TzvEncoder& encoder = TzvEncoder::Instance();

    chbAutoStart_ =
        new QCheckBox(QStringLiteral("Automatically start ripping/converting when tracks are added"), this);
    chbAutoStart_->setObjectName(QStringLiteral("chbAutoStart"));
    // setChecked runs before connect, so setting the initial state does not call AutoStartToggled
    // and start the queue.
    chbAutoStart_->setChecked(encoder.AutoStart());
    connect(chbAutoStart_, &QCheckBox::toggled, this, &TzvEncoderForm::AutoStartToggled);
    btnStartStop_ = new QPushButton(QStringLiteral("Start"), this);
    btnStartStop_->setObjectName(QStringLiteral("btnStartStop"));
    connect(btnStartStop_, &QPushButton::clicked, this, &TzvEncoderForm::StartOrStop);
    btnSettings_ = new QPushButton(QStringLiteral("Settings"), this);
    btnSettings_->setObjectName(QStringLiteral("btnSettings"));
    btnSettings_->setToolTip(QStringLiteral("Ripper/converter settings"));
    connect(btnSettings_, &QPushButton::clicked, this, &TzvEncoderForm::ShowSettings);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(6);
    // Stretch factor 1 gives the checkbox the spare width and pushes the buttons to the right.
    bar->addWidget(chbAutoStart_, 1);
    bar->addWidget(btnStartStop_);
    bar->addWidget(btnSettings_);
    // Inserted at index 0, so the bar sits above everything the form layout already holds.
    FormLayout()->insertLayout(0, bar);

    // The progress column: drawn by its own delegate, fixed in width and always first.
    TzvTrackGrid* grid = Grid();
    // The delegate is given lambdas rather than data, so each call fetches the row's record and
    // the queue's current job at that moment.
    grid->setItemDelegateForColumn(
        kProgressColumn,
        new TzvProgressDelegate([grid](const QModelIndex& index) { return grid->GridModel()->Record(index); },
                                [this]() -> const TzvTrack* { return queue_.CurrentJob(); }, this));
    // Forces the progress column visible, whatever the base form's column state.
    grid->header()->setSectionHidden(kProgressColumn, false);

    resize(kFirstSize);

    // With auto-start on, tracks handed over before the window existed are taken now.
    if (encoder.AutoStart() && !queue_.Running() && !queue_.Stopped()) queue_.Start();
    UpdateButtons();
}

TzvEncoderForm* TzvEncoderForm::CreateWindow(QWidget* owner, TzvEncoderQueue& queue) {
    auto* form = new TzvEncoderForm(queue, owner);
    form->setWindowFlag(Qt::Window);
    // Closing only hides the form instead of deleting it, so hideEvent can still store its
    // geometry.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // The first time centred on the main window; a stored place may lie on a screen that is
    // gone or smaller now: either way the window opens fully on its screen.
    const QByteArray geometry = OpenSettings()->value(kGeometryKey).toByteArray();
    // If restoreGeometry rejects the stored data, the window is centred instead.
    if (geometry.isEmpty() || !form->restoreGeometry(geometry))
        form->setGeometry(CentredOn(owner, kFirstSize));
    PlaceOnScreen(form, form->geometry());
    form->FinishCreating();
    return form;
}

void TzvEncoderForm::hideEvent(QHideEvent* event) {
    TzvBaseDataForm::hideEvent(event);
    // Geometry is saved only while the form is a top-level window; an embedded form leaves the
    // stored value alone.
    if (isWindow()) OpenSettings()->setValue(kGeometryKey, saveGeometry());
}

void TzvEncoderForm::StartOrStop() {
    // The action follows the encoder's busy state at the moment of the click, not the button's
    // caption.
    if (TzvEncoder::Instance().Busy())
        queue_.Stop();
    else
        queue_.Start();
    UpdateButtons();
}

void TzvEncoderForm::AutoStartToggled(bool checked) {
    TzvEncoder::Instance().SetAutoStart(checked);
    // Turning auto-start on also starts the queue at once; turning it off leaves a running job
    // alone.
    if (checked) queue_.Start();
    UpdateButtons();
}

void TzvEncoderForm::ShowSettings() {
    TzvEncoderSettingsForm(TzvEncoder::Instance(), this).exec();
}

void TzvEncoderForm::UpdateButtons() {
    const bool busy = TzvEncoder::Instance().Busy();
    btnStartStop_->setText(busy ? QStringLiteral("Stop") : QStringLiteral("Start"));
    // Start/Stop is enabled while busy, when auto-start is off, or after a stop; an idle form with
    // auto-start on and no stop greys it out.
    btnStartStop_->setEnabled(busy || !chbAutoStart_->isChecked() || queue_.Stopped());
    // Settings are locked while encoding is busy.
    btnSettings_->setEnabled(!busy);
}

void TzvEncoderForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_ENCODESTARTED:
    case ZM_ENCODEPROGRESS:
    case ZM_ENCODEDONE:
    case ZM_ENCODEFAILED:
        UpdateButtons();
        // Repaints the grid's viewport so the progress delegate redraws with the new job state.
        Grid()->viewport()->update();
        break;
    default:
        break;
    }
    // Every message, handled here or not, still reaches the base form.
    TzvBaseDataForm::WndProc(msg);
}

void TzvEncoderForm::FillPopup(QMenu& menu) {
    AddCommands(menu, {&C::actSelectionToM3U, nullptr, &C::actViewTagEdit, nullptr, &C::actOpenInExplorer});
}
