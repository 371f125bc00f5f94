#include "ui/cd/CDFrm.h"

#include "cd/CDReader_zv.h"
#include "core/Dispatcher_zv.h"
#include "library/DataSource_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"
#include "ui/TableGridView_zv.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace {

/// The drive list: tells when its popup opens and closes, so the drive watch pauses meanwhile.
class TzvDriveComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void(bool open)> PopupChanged;

    void showPopup() override {
        if (PopupChanged) PopupChanged(true);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (PopupChanged) PopupChanged(false);
    }
};

struct Column {
    int id;
    int width;
};
const Column kColumns[] = {{ciTrackNo, 50}, {ciArtist, 150},  {ciTitle, 150},
                           {ciAlbum, 150},  {ciDuration, 75}, {ciFileName, 250}};

} // namespace

TzvCDForm::TzvCDForm(TzvCDReader& reader, QWidget* parent) : TzvBaseForm(parent), reader_(reader) {
    setObjectName(QStringLiteral("CDForm"));
    setWindowTitle(QStringLiteral("CD"));

    auto* drives = new TzvDriveComboBox(this);
    drives->PopupChanged = [this](bool open) {
        // Only a watch that runs is paused and resumed.
        if (!isVisible()) return;
        if (open)
            reader_.Stop();
        else
            reader_.Start();
    };
    cbDrives_ = drives;
    cbDrives_->setObjectName(QStringLiteral("cbDrives"));
    cbDrives_->setAccessibleName(QStringLiteral("CD drive"));
    cbDrives_->setEnabled(false);
    cbDrives_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(cbDrives_, &QComboBox::currentIndexChanged, this, &TzvCDForm::SelectDrive);

    lbStatus_ = new QLabel(reader_.StatusText(), this);
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    connect(&reader_, &TzvCDReader::StatusTextChanged, lbStatus_, &QLabel::setText);

    btnRip_ = new QPushButton(QStringLiteral("Rip CD"), this);
    btnRip_->setObjectName(QStringLiteral("btnRipCD"));
    btnRip_->setToolTip(QStringLiteral("Rip all tracks of the CD to MP3 files"));
    btnRip_->setEnabled(reader_.RipEnabled());
    connect(&reader_, &TzvCDReader::RipEnabledChanged, btnRip_, &QPushButton::setEnabled);
    connect(btnRip_, &QPushButton::clicked, this, &TzvCDForm::RipCD);

    source_ = TzvPublicDataModule::Instance().DataSourceOf(&reader_.List());
    std::vector<int> ids;
    for (const Column& column : kColumns)
        ids.push_back(column.id);
    source_->SetColumns(ids);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdCD"));
    grid_->setAccessibleName(QStringLiteral("CD"));
    grid_->setModel(source_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setShowGrid(false);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        grid_->setColumnWidth(i, kColumns[i].width);
    source_->SetGridView(grid_);
    gridView_ = new TzvTableGridView(*grid_, *source_);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Drive"), this));
    bar->addWidget(cbDrives_);
    bar->addWidget(lbStatus_, 1);
    bar->addWidget(btnRip_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
}

TzvCDForm::~TzvCDForm() {
    reader_.Stop();
    if (source_->GridView() == grid_) source_->SetGridView(nullptr);
    delete gridView_;
}

void TzvCDForm::Activate() {
    if (grid_->isVisible()) grid_->setFocus();
    PostToAll(ZM_ACTIVEGRIDCHANGED, static_cast<QObject*>(this), nullptr);
    if (!drivesListed_) {
        drivesListed_ = true;
        const QStringList drives = reader_.ListDrives();
        const QSignalBlocker blocker(cbDrives_);
        cbDrives_->clear();
        cbDrives_->addItems(drives.isEmpty() ? QStringList{QStringLiteral("No CD-Players found")} : drives);
        cbDrives_->setEnabled(!drives.isEmpty());
        cbDrives_->setCurrentIndex(0);
    }
    reader_.Start();
}

void TzvCDForm::Deactivate() {
    PostToAll(ZM_ACTIVEGRIDCHANGED);
    reader_.Stop();
}

void TzvCDForm::SelectDrive(int index) {
    if (index < 0 || !cbDrives_->isEnabled()) return;
    reader_.SetDrive(index);
}

void TzvCDForm::RipCD() {
    grid_->selectAll();
    // The command's enabled state follows the announced selection: announce it first, and
    // run the command once that announcement has been delivered.
    PostToAll(ZM_GRIDSELECTIONCHANGED, static_cast<QObject*>(this), nullptr);
    QMetaObject::invokeMethod(
        this, [] { TzvCommandsDataModule::Instance().actSelectionToEncoder->trigger(); },
        Qt::QueuedConnection);
}

int TzvCDForm::SelectedCount() const {
    return int(gridView_->SelectedRecords().size());
}

QString TzvCDForm::ListName() const {
    return reader_.List().Name();
}

QString TzvCDForm::ListCaption() const {
    return reader_.List().Caption();
}

IzvGridView* TzvCDForm::GridView() const {
    return gridView_;
}

int TzvCDForm::ShownCount() const {
    return source_->VisibleCount();
}

int TzvCDForm::TotalCount() const {
    return reader_.List().Count();
}
