/*
 * A modal dialog that cuts tag values out of the selected tracks' file names and saves them into
 * the tracks. Preview parses the mask in the combo box, splits each record's file name, and fills
 * one grid row per record, with one column per tag. ShowCurrent keeps the file-name box, the
 * previous and next buttons and the grid's current row in step with current_. Save reads the grid
 * back, one TzvTagEdits per row, under a write guard on the owning list. The mask list is read
 * from a text file at construction and written back in the destructor.
 */
#include "ui/tags/FilenameTagWizardFrm.h"

#include "core/Log_zv.h"
#include "core/Util_zv.h"
#include "library/TagEdits_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/FilenameMask_zv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The grid's columns: caption and the placeholder (column tag) that fills it.
struct Column {
    const char* caption;
    // Index into the split values that SplitFileName returns.
    TzvMaskField field;
    // Tag slot in TzvTagEdits that this column's value is written to.
    TzvTagField tag;
};
// Grid column order. Each header keeps its field in Qt::UserRole, and Preview and Save map columns
// through that value instead of through position.
const Column kColumns[] = {{"#", mfTrackNo, tfTrackNo},
                           {"Artist", mfArtist, tfArtist},
                           {"Title", mfTitle, tfTitle},
                           {"Album", mfAlbum, tfAlbum},
                           {"Album Artist", mfAlbumArtist, tfAlbumArtist},
                           {"Genre", mfGenre, tfGenre},
                           {"Year", mfYear, tfYear}};

// Label i appends "%i" to the mask when clicked, so each label's number matches its position here.
const char* const kPlaceholderLabels[] = {"%0 - Skip",  "%1 - Artist",  "%2 - Title", "%3 - Album",
                                          "%4 - Genre", "%5 - Trackno", "%6 - Year",  "%7 - Album Artist"};

} // namespace

TzvFilenameTagWizardForm::TzvFilenameTagWizardForm(QWidget* parent, std::vector<TzvTrack*> records,
                                                   NextRowFinder nextRow)
    : QDialog(parent), records_(std::move(records)), nextRow_(std::move(nextRow)) {
    setObjectName(QStringLiteral("FilenameTagWizardForm"));
    // -1 marks an empty record list; ShowCurrent and the navigation buttons check for it.
    current_ = records_.empty() ? -1 : 0;
    // The widgets must exist before the masks load into cbxMask_. Selecting item 0 previews
    // through currentTextChanged. The explicit Preview still covers an empty mask list, where no
    // signal fires.
    BuildUi();
    LoadMasks();
    if (cbxMask_->count() > 0) cbxMask_->setCurrentIndex(0);
    UpdateCaption();
    ShowCurrent();
    Preview();
}

// Writes every item with a trailing newline, so an empty list gives an empty file. A failed write
// is only logged.
TzvFilenameTagWizardForm::~TzvFilenameTagWizardForm() {
    QStringList masks;
    for (int i = 0; i < cbxMask_->count(); ++i)
        masks << cbxMask_->itemText(i) + u'\n';
    QString why;
    if (!SaveFileAtomically(MasksFileName(), masks.join(QString()).toUtf8(), &why))
        WriteLog(QStringLiteral("Error! Unable to save %1: %2").arg(MasksFileName(), why));
}

void TzvFilenameTagWizardForm::Execute(QWidget* parent, const std::vector<TzvTrack*>& records,
                                       NextRowFinder nextRow) {
    // On the stack: the destructor, and with it the mask save, runs as soon as exec returns.
    TzvFilenameTagWizardForm wizard(parent, records, std::move(nextRow));
    wizard.exec();
}

QString TzvFilenameTagWizardForm::MasksFileName() {
    return DataFolder() + QStringLiteral("FilenameMasks.txt");
}

void TzvFilenameTagWizardForm::BuildUi() {
    auto* outer = new QVBoxLayout(this);

    auto* maskRow = new QHBoxLayout;
    auto* maskLabel = new QLabel(QStringLiteral("&Mask:"), this);
    cbxMask_ = new QComboBox(this);
    cbxMask_->setObjectName(QStringLiteral("cbxMask"));
    cbxMask_->setEditable(true);
    cbxMask_->setInsertPolicy(QComboBox::NoInsert); // AddMask decides
    cbxMask_->setAccessibleName(QStringLiteral("Mask"));
    maskLabel->setBuddy(cbxMask_);
    btnDeleteMask_ = new QToolButton(this);
    btnDeleteMask_->setObjectName(QStringLiteral("btnDeleteMask"));
    btnDeleteMask_->setText(QStringLiteral("-"));
    btnDeleteMask_->setToolTip(QStringLiteral("Delete the selected mask"));
    btnDeleteMask_->setAccessibleName(QStringLiteral("Delete mask"));
    maskRow->addWidget(maskLabel);
    maskRow->addWidget(cbxMask_, 1);
    maskRow->addWidget(btnDeleteMask_);
    outer->addLayout(maskRow);

    auto* placeholders = new QGridLayout;
    for (int i = 0; i < kMaskFieldCount; ++i) {
        auto* label = new QToolButton(this);
        label->setAutoRaise(true);
        label->setText(QString::fromLatin1(kPlaceholderLabels[i]));
        label->setObjectName(QStringLiteral("lblPlaceholder%1").arg(i));
        // Four per row: i = 5 lands on row 1, column 1. Clicking it turns "%5 - " into "%5 - %5"
        // and previews that mask.
        placeholders->addWidget(label, i / 4, i % 4);
        connect(label, &QToolButton::clicked, this,
                [this, i] { SetMask(cbxMask_->currentText() + u'%' + QString::number(i)); });
    }
    outer->addLayout(placeholders);

    auto* fileRow = new QHBoxLayout;
    btnPrev_ = new QToolButton(this);
    btnPrev_->setText(QStringLiteral("<"));
    btnPrev_->setObjectName(QStringLiteral("btnPrevious"));
    btnPrev_->setAccessibleName(QStringLiteral("Previous file"));
    edFileName_ = new QLineEdit(this);
    edFileName_->setObjectName(QStringLiteral("edFileName"));
    edFileName_->setReadOnly(true);
    edFileName_->setAccessibleName(QStringLiteral("File name"));
    btnNext_ = new QToolButton(this);
    btnNext_->setText(QStringLiteral(">"));
    btnNext_->setObjectName(QStringLiteral("btnNext"));
    btnNext_->setAccessibleName(QStringLiteral("Next file"));
    fileRow->addWidget(btnPrev_);
    fileRow->addWidget(edFileName_, 1);
    fileRow->addWidget(btnNext_);
    outer->addLayout(fileRow);

    auto* options = new QHBoxLayout;
    chkIncludePath_ = new QCheckBox(QStringLiteral("Include path in filename"), this);
    chkIncludePath_->setObjectName(QStringLiteral("chkIncludePath"));
    chkUnderscores_ = new QCheckBox(QStringLiteral("Underscores to spaces"), this);
    chkUnderscores_->setObjectName(QStringLiteral("chkUnderscores"));
    options->addWidget(chkIncludePath_);
    options->addWidget(chkUnderscores_);
    options->addStretch();
    outer->addLayout(options);

    grid_ = new QTableWidget(0, int(std::size(kColumns)), this);
    grid_->setObjectName(QStringLiteral("grdPreview"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumns[c].caption));
        header->setData(Qt::UserRole, int(kColumns[c].field));
        grid_->setHorizontalHeaderItem(c, header);
    }
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Room for four digits plus padding in the track-number column.
    grid_->setColumnWidth(0, grid_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    outer->addWidget(grid_, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnSave_ = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::ApplyRole);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSaveNext_ = buttons->addButton(QStringLiteral("Save and &Next"), QDialogButtonBox::ApplyRole);
    btnSaveNext_->setObjectName(QStringLiteral("btnSaveNext"));
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    outer->addWidget(buttons);

    // currentTextChanged also fires while typing, so the grid follows every keystroke.
    connect(cbxMask_, &QComboBox::currentTextChanged, this, &TzvFilenameTagWizardForm::Preview);
    // Return adds the typed mask to the list, since NoInsert stops the combo from doing it.
    connect(cbxMask_->lineEdit(), &QLineEdit::returnPressed, this, &TzvFilenameTagWizardForm::AddMask);
    connect(btnDeleteMask_, &QToolButton::clicked, this, &TzvFilenameTagWizardForm::DeleteMask);
    connect(btnPrev_, &QToolButton::clicked, this, [this] {
        // Clamped at the first record; ShowCurrent still refreshes the display.
        if (current_ > 0) --current_;
        ShowCurrent();
    });
    connect(btnNext_, &QToolButton::clicked, this, [this] {
        if (current_ + 1 < int(records_.size())) ++current_;
        ShowCurrent();
    });
    // Include path changes both the shown name and the split; the underscores option changes only
    // the split, but both boxes refresh both.
    for (QCheckBox* box : {chkIncludePath_, chkUnderscores_})
        connect(box, &QCheckBox::toggled, this, [this] {
            ShowCurrent();
            Preview();
        });
    // The lambda takes only currentRow. The row != current_ check, with the signal blocking in
    // ShowCurrent, stops the two from calling each other.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < int(records_.size()) && row != current_) {
            current_ = row;
            ShowCurrent();
        }
    });
    connect(btnSave_, &QPushButton::clicked, this, &TzvFilenameTagWizardForm::Save);
    connect(btnSaveNext_, &QPushButton::clicked, this, &TzvFilenameTagWizardForm::SaveAndNext);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the mask box confirms the mask, it does not close the dialog.
    for (QPushButton* b : {btnSave_, btnSaveNext_, close})
        b->setAutoDefault(false);
    resize(720, 420);
}

void TzvFilenameTagWizardForm::LoadMasks() {
    QFile file(MasksFileName());
    // A missing or unreadable file just leaves the list empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    // Blocked so adding items does not preview before the constructor is ready.
    const QSignalBlocker block(cbxMask_);
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.isEmpty()) cbxMask_->addItem(line);
}

void TzvFilenameTagWizardForm::AddMask() {
    const QString mask = cbxMask_->currentText();
    // Empty masks and exact, case-sensitive duplicates are ignored.
    if (mask.isEmpty() || cbxMask_->findText(mask, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    const QSignalBlocker block(cbxMask_);
    cbxMask_->addItem(mask);
    // Selecting the new item leaves the text as it was, so no new preview is needed.
    cbxMask_->setCurrentIndex(cbxMask_->count() - 1);
}

void TzvFilenameTagWizardForm::DeleteMask() {
    const int index = cbxMask_->currentIndex();
    if (index < 0) return;
    cbxMask_->removeItem(index);
    // Selects the item before the removed one: removing index 2 selects 1, and removing index 0
    // selects the new first item.
    cbxMask_->setCurrentIndex(cbxMask_->count() == 0 ? -1 : std::max(0, index - 1));
    // With nothing left the edit text is cleared, which empties the grid through Preview.
    if (cbxMask_->count() == 0) cbxMask_->setEditText({});
    // Also refreshes the delete button's state.
    Preview();
}

void TzvFilenameTagWizardForm::SetMask(const QString& mask) {
    cbxMask_->setEditText(mask);
    Preview();
}

void TzvFilenameTagWizardForm::UpdateCaption() {
    setWindowTitle(QStringLiteral("Filename to tag wizard - %1 file(s) selected").arg(records_.size()));
}

void TzvFilenameTagWizardForm::ShowCurrent() {
    const bool has = current_ >= 0 && current_ < int(records_.size());
    // The box shows what the mask is matched against: the path option applies, underscores are
    // never replaced here.
    const TzvSplitOptions options{chkIncludePath_->isChecked(), false};
    edFileName_->setText(has ? MaskSubject(records_[std::size_t(current_)]->FileName(), options) : QString());
    btnPrev_->setEnabled(has && current_ > 0);
    btnNext_->setEnabled(has && current_ + 1 < int(records_.size()));
    // Moves the grid's selection to current_ with signals blocked and keeps the current column, or
    // column 0 when there is none.
    if (has && current_ < grid_->rowCount() && grid_->currentRow() != current_) {
        const QSignalBlocker block(grid_);
        grid_->setCurrentCell(current_, std::max(0, grid_->currentColumn()));
    }
}

void TzvFilenameTagWizardForm::Preview() {
    const TzvFilenameMask mask = ParseMask(cbxMask_->currentText());
    const TzvSplitOptions options{chkIncludePath_->isChecked(), chkUnderscores_->isChecked()};
    const QSignalBlocker block(grid_);
    grid_->clearContents();
    // A mask with no placeholders gives zero rows, which disables both save buttons.
    grid_->setRowCount(mask.HasPlaceholders() ? int(records_.size()) : 0);
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const auto values = SplitFileName(mask, records_[std::size_t(row)]->FileName(), options);
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const int field = grid_->horizontalHeaderItem(c)->data(Qt::UserRole).toInt();
            // Only values the split produced get an item. Cells without one stay itemless, and
            // Save skips them.
            if (const auto& value = values[std::size_t(field)])
                grid_->setItem(row, c, new QTableWidgetItem(*value));
        }
    }
    // Puts the selection back on the current record after clearContents; signals are still
    // blocked.
    if (current_ >= 0 && current_ < grid_->rowCount()) grid_->setCurrentCell(current_, 0);
    UpdateButtons();
}

void TzvFilenameTagWizardForm::UpdateButtons() {
    const bool rows = grid_->rowCount() > 0;
    btnSave_->setEnabled(!records_.empty() && rows);
    // Save and Next needs exactly one record because it swaps that record for the following one.
    btnSaveNext_->setEnabled(records_.size() == 1 && rows);
    btnDeleteMask_->setEnabled(cbxMask_->currentIndex() >= 0);
}

void TzvFilenameTagWizardForm::Save() {
    if (records_.empty() || grid_->rowCount() == 0) return;
    // One guard for the whole batch, taken from the first record's owner list; with no owner the
    // edits run unguarded.
    std::unique_ptr<TzvListWriteGuard> bracket;
    if (TzvTrackList* owner = records_.front()->Owner())
        bracket = std::make_unique<TzvListWriteGuard>(*owner);
    for (int row = 0; row < grid_->rowCount() && row < int(records_.size()); ++row) {
        TzvTagEdits edits;
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const int field = grid_->horizontalHeaderItem(c)->data(Qt::UserRole).toInt();
            if (const QTableWidgetItem* item = grid_->item(row, c)) {
                // Maps the column's mask field to its tag slot through kColumns.
                for (const Column& column : kColumns)
                    if (column.field == field) edits.Values[std::size_t(column.tag)] = item->text();
            }
        }
        // Each row is applied to its own record separately.
        ApplyTagEdits({records_[std::size_t(row)]}, edits);
    }
}

void TzvFilenameTagWizardForm::SaveAndNext() {
    if (records_.size() != 1 || grid_->rowCount() == 0) return;
    // The next record is looked up before saving. Without a finder or a next record, the dialog
    // stays on the saved one.
    TzvTrack* next = nextRow_ ? nextRow_(records_.front()) : nullptr;
    Save();
    if (!next) return;
    // The wizard moves on to the next record and keeps the current mask.
    records_ = {next};
    current_ = 0;
    UpdateCaption();
    ShowCurrent();
    Preview();
}
