/*
 * Builds the CD view on top of the shared grid form and ties it to the CD reader. The reader's
 * status text and rip-enabled state are mirrored into a label and the Rip button through signals.
 * The form starts the reader's watch on Activate and stops it on Deactivate, on destruction, and
 * while the drive popup is open. Drives are listed once, at the first activation, with signals
 * blocked while the combo box fills. "Rip CD" selects all rows and triggers the encoder command
 * one event-loop turn later.
 */
#include "ui/cd/CDFrm.h"

#include "cd/CDReader_zv.h"
#include "ui/Commands_zv.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

using C = TzvCommandsDataModule;

/// The drive list: tells when its popup opens and closes, so the drive watch pauses meanwhile.
class TzvDriveComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called with true before the popup opens and with false after it has closed; left empty,
    // nothing is told.
    std::function<void(bool open)> PopupChanged;

    void showPopup() override {
        if (PopupChanged) PopupChanged(true);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        // Reported after the base has hidden the popup, so the watch resumes only once the list is
        // gone.
        QComboBox::hidePopup();
        if (PopupChanged) PopupChanged(false);
    }
};

// The grid description handed to the base form: its settings section, caption, empty-list text,
// list name and columns.
TzvGridKind CDKind() {
    TzvGridKind kind;
    kind.Section = QStringLiteral("CDForm");
    kind.Caption = QStringLiteral("CD");
    kind.EmptyText = QStringLiteral("<No audio CD in the drive>");
    kind.ListName = QStringLiteral("CD");
    kind.Columns = {
        {QStringLiteral("#"), ciTrackNo, 50, false, false, TzvGridEditor::TrackNumber},
        {QStringLiteral("Artist"), ciArtist, 150},
        {QStringLiteral("Title"), ciTitle, 150},
        {QStringLiteral("Album"), ciAlbum, 150},
        {QStringLiteral("Duration"), ciDuration, 75, true},
        {QStringLiteral("FileName"), ciFileName, 250, true},
    };
    return kind;
}

} // namespace

TzvCDForm::TzvCDForm(TzvCDReader& reader, QWidget* parent)
    : TzvBaseDataForm(CDKind(), nullptr, parent), reader_(reader) {
    auto* drives = new TzvDriveComboBox(this);
    // The combo box is a child of this form, so the captured this outlives every call of the
    // callback.
    drives->PopupChanged = [this](bool open) {
        // Only the watch of a shown view is paused and resumed.
        if (!isVisible()) return;
        // An open popup stops the reader's watch, and a closed one starts it again.
        if (open)
            reader_.Stop();
        else
            reader_.Start();
    };
    cbDrives_ = drives;
    cbDrives_->setObjectName(QStringLiteral("cbDrives"));
    cbDrives_->setAccessibleName(QStringLiteral("CD drive"));
    // Stays disabled until Activate has listed real drives; SelectDrive ignores changes while it
    // is disabled.
    cbDrives_->setEnabled(false);
    cbDrives_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The combo box's index is passed straight to reader_.SetDrive.
    connect(cbDrives_, &QComboBox::currentIndexChanged, this, &TzvCDForm::SelectDrive);

    lbStatus_ = new QLabel(reader_.StatusText(), this);
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    // The label follows the reader's status text from here on; the text given at construction is
    // the starting value.
    connect(&reader_, &TzvCDReader::StatusTextChanged, lbStatus_, &QLabel::setText);

    btnRip_ = new QPushButton(QStringLiteral("Rip CD"), this);
    btnRip_->setObjectName(QStringLiteral("btnRipCD"));
    btnRip_->setToolTip(QStringLiteral("Rip all tracks of the CD to MP3 files"));
    // Takes the current state first, then follows RipEnabledChanged.
    btnRip_->setEnabled(reader_.RipEnabled());
    connect(&reader_, &TzvCDReader::RipEnabledChanged, btnRip_, &QPushButton::setEnabled);
    connect(btnRip_, &QPushButton::clicked, this, &TzvCDForm::RipCD);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(6);
    auto* driveLabel = new QLabel(QStringLiteral("Drive"), this);
    driveLabel->setBuddy(cbDrives_);
    bar->addWidget(driveLabel);
    bar->addWidget(cbDrives_);
    bar->addWidget(lbStatus_, 1);
    bar->addStretch(); // keeps "Rip CD" at the right while the status is hidden
    bar->addWidget(btnRip_);
    FormLayout()->insertLayout(0, bar);
}

TzvCDForm::~TzvCDForm() {
    // reader_ is held by reference, not owned; its watch is stopped so it does not keep running
    // for a view that is gone.
    reader_.Stop();
}

void TzvCDForm::Activate() {
    TzvBaseDataForm::Activate();
    // drivesListed_ makes the listing run only once; later activations only restart the watch.
    if (!drivesListed_) {
        drivesListed_ = true;
        const QStringList drives = reader_.ListDrives();
        // Blocks currentIndexChanged while the list is cleared, filled and set to index 0, so
        // filling the list calls no SetDrive.
        const QSignalBlocker blocker(cbDrives_);
        cbDrives_->clear();
        // With no drives, a single placeholder entry is shown and the box stays disabled, so
        // SelectDrive never passes the placeholder on.
        cbDrives_->addItems(drives.isEmpty() ? QStringList{QStringLiteral("No CD-Players found")} : drives);
        cbDrives_->setEnabled(!drives.isEmpty());
        cbDrives_->setCurrentIndex(0);
        // Without a drive there is no door to tell about: the drive list says it all.
        lbStatus_->setVisible(!drives.isEmpty());
    }
    reader_.Start();
}

void TzvCDForm::Deactivate() {
    TzvBaseDataForm::Deactivate();
    reader_.Stop();
}

void TzvCDForm::SelectDrive(int index) {
    // Ignores index -1 (an empty box) and any change while the box is disabled.
    if (index >= 0 && cbDrives_->isEnabled()) reader_.SetDrive(index);
}

void TzvCDForm::RipCD() {
    // Selects every row of the grid before the command runs.
    Grid()->selectAll();
    // The command is enabled by the announced selection: run it once the announcement of the
    // new selection has been delivered.
    QMetaObject::invokeMethod(
        this, [] { TzvCommandsDataModule::Instance().actSelectionToEncoder->trigger(); },
        Qt::QueuedConnection);
}

// The grid's popup menu offers these commands, in this order, through the base form's AddCommands.
void TzvCDForm::FillPopup(QMenu& menu) {
    AddCommands(menu, {&C::actPlayFocusedTrack, &C::actSelectionToQueue, nullptr, &C::actSelectionToEncoder,
                       &C::actSelectionToM3U});
}
