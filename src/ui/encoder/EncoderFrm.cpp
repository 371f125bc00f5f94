#include "ui/encoder/EncoderFrm.h"

#include "core/Dispatcher_zv.h"
#include "core/Registry_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "library/DataSource_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/TableGridView_zv.h"
#include "ui/encoder/EncoderSettingsFrm.h"
#include "ui/encoder/ProgressDelegate_zv.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct Column {
    int id;
    int width;
};
// "Progress" always stands first.
const Column kColumns[] = {{ciProgress, 100}, {ciTrackNo, 50},      {ciArtist, 150}, {ciTitle, 150},
                           {ciAlbum, 150},    {ciAlbumArtist, 150}, {ciGenre, 100},  {ciYear, 50},
                           {ciRating, 75},    {ciDuration, 75},     {ciFormat, 75},  {ciState, 75},
                           {ciFileName, 250}};

const QString kGeometryKey = QStringLiteral("EncoderForm/Geometry");

} // namespace

TzvEncoderForm::TzvEncoderForm(TzvEncoderQueue& queue, QWidget* parent) : TzvBaseForm(parent), queue_(queue) {
    setObjectName(QStringLiteral("EncoderForm"));
    setWindowTitle(QStringLiteral("Ripper/converter"));
    TzvEncoder& encoder = TzvEncoder::Instance();

    chbAutoStart_ =
        new QCheckBox(QStringLiteral("Automatically start ripping/converting when tracks are added"), this);
    chbAutoStart_->setObjectName(QStringLiteral("chbAutoStart"));
    chbAutoStart_->setChecked(encoder.AutoStart());
    connect(chbAutoStart_, &QCheckBox::toggled, this, &TzvEncoderForm::AutoStartToggled);
    btnStartStop_ = new QPushButton(QStringLiteral("Start"), this);
    btnStartStop_->setObjectName(QStringLiteral("btnStartStop"));
    connect(btnStartStop_, &QPushButton::clicked, this, &TzvEncoderForm::StartOrStop);
    btnSettings_ = new QPushButton(QStringLiteral("Settings"), this);
    btnSettings_->setObjectName(QStringLiteral("btnSettings"));
    btnSettings_->setToolTip(QStringLiteral("Ripper/converter settings"));
    connect(btnSettings_, &QPushButton::clicked, this, &TzvEncoderForm::ShowSettings);

    source_ = TzvPublicDataModule::Instance().DataSourceOf(&queue_.List());
    std::vector<int> ids;
    for (const Column& column : kColumns)
        ids.push_back(column.id);
    source_->SetColumns(ids);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdEncoder"));
    grid_->setAccessibleName(QStringLiteral("Encoder"));
    grid_->setModel(source_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setShowGrid(false);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        grid_->setColumnWidth(i, kColumns[i].width);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid_->setItemDelegateForColumn(
        0, new TzvProgressDelegate([this](int row) { return source_->RecordAt(row); },
                                   [this]() -> const TzvTrack* { return queue_.CurrentJob(); }, this));
    source_->SetGridView(grid_);
    gridView_ = new TzvTableGridView(*grid_, *source_);

    auto* bar = new QHBoxLayout;
    bar->addWidget(chbAutoStart_, 1);
    bar->addWidget(btnStartStop_);
    bar->addWidget(btnSettings_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);

    resize(900, 400);
    const QByteArray geometry = OpenSettings()->value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);

    // With auto-start on, tracks handed over while the window was not there start now.
    if (encoder.AutoStart() && !queue_.Running() && !queue_.Stopped()) queue_.Start();
    UpdateButtons();
}

TzvEncoderForm* TzvEncoderForm::CreateWindow(QWidget* owner, TzvEncoderQueue& queue) {
    auto* form = new TzvEncoderForm(queue, owner);
    form->setWindowFlag(Qt::Window);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->FinishCreating();
    return form;
}

TzvEncoderForm::~TzvEncoderForm() {
    if (source_->GridView() == grid_) source_->SetGridView(nullptr);
    delete gridView_;
}

void TzvEncoderForm::hideEvent(QHideEvent* event) {
    TzvBaseForm::hideEvent(event);
    if (isWindow()) OpenSettings()->setValue(kGeometryKey, saveGeometry());
}

void TzvEncoderForm::StartOrStop() {
    if (TzvEncoder::Instance().Busy())
        queue_.Stop();
    else
        queue_.Start();
    UpdateButtons();
}

void TzvEncoderForm::AutoStartToggled(bool checked) {
    TzvEncoder::Instance().SetAutoStart(checked);
    if (checked) queue_.Start();
    UpdateButtons();
}

void TzvEncoderForm::ShowSettings() {
    TzvEncoderSettingsForm(TzvEncoder::Instance(), this).exec();
}

void TzvEncoderForm::UpdateButtons() {
    const bool busy = TzvEncoder::Instance().Busy();
    btnStartStop_->setText(busy ? QStringLiteral("Stop") : QStringLiteral("Start"));
    btnStartStop_->setEnabled(busy || !chbAutoStart_->isChecked() || queue_.Stopped());
    btnSettings_->setEnabled(!busy);
}

void TzvEncoderForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_ENCODESTARTED:
    case ZM_ENCODEPROGRESS:
    case ZM_ENCODEDONE:
    case ZM_ENCODEFAILED:
        UpdateButtons();
        grid_->viewport()->update();
        break;
    default:
        break;
    }
    TzvBaseForm::WndProc(msg);
}

void TzvEncoderForm::Activate() {
    PostToAll(ZM_ACTIVEGRIDCHANGED, static_cast<QObject*>(this), nullptr);
}

void TzvEncoderForm::Deactivate() {
    PostToAll(ZM_ACTIVEGRIDCHANGED);
}

int TzvEncoderForm::SelectedCount() const {
    return int(gridView_->SelectedRecords().size());
}

QString TzvEncoderForm::ListName() const {
    return queue_.List().Name();
}

QString TzvEncoderForm::ListCaption() const {
    return queue_.List().Caption();
}

IzvGridView* TzvEncoderForm::GridView() const {
    return gridView_;
}

int TzvEncoderForm::ShownCount() const {
    return source_->VisibleCount();
}

int TzvEncoderForm::TotalCount() const {
    return queue_.List().Count();
}
