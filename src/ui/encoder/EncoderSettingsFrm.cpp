/*
 * Builds the encoder settings dialog and moves values between its controls and a TzvEncoder. The
 * constructor creates every control and then loads the encoder's current settings through
 * ShowValues; ShowDefaults loads the defaults through the same path. Each combo box holds its
 * setting as an item index, so ShowValues selects by index and Apply writes each combo's current
 * index back, sets the mode from the checked radio button, and saves. The radio buttons drive
 * UpdateModeControls and the preset combo drives UpdatePresetInfo, and ShowValues also calls both
 * directly.
 */
#include "ui/encoder/EncoderSettingsFrm.h"

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "encoder/EncoderTables_zv.h"
#include "encoder/Encoder_zv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The encoder mode values as read from TzvEncoderOptions::EncoderMode and passed to
// SetEncoderMode; ShowValues treats any value other than kModeCBR or kModeVBR as preset mode.
enum { kModeCBR = 0, kModeVBR = 1, kModePreset = 2 };

// The table function returns the first row and writes the row count into its argument, so row i
// becomes item i, and that item index is the value the setting stores.
QComboBox* TableCombo(QWidget* parent, const char* name, const QString& caption,
                      const TzvEncoderTableRow* (*table)(int&)) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(caption);
    int count = 0;
    const TzvEncoderTableRow* rows = table(count);
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromLatin1(rows[i].text));
    return combo;
}

// Adds one item per BitRateTable entry, so an entry of 128 becomes "128 kbps"; the encoder stores
// the item index, not the rate.
QComboBox* BitRateCombo(QWidget* parent, const char* name, const QString& caption) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(caption);
    int count = 0;
    const int* rates = BitRateTable(count);
    for (int i = 0; i < count; ++i)
        combo->addItem(QStringLiteral("%1 kbps").arg(rates[i]));
    return combo;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption) {
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

/// An index outside the combo's items shows its first item rather than nothing.
void SetIndex(QComboBox* combo, int index) {
    // An index of -1, or 7 on a combo of 5 items, selects item 0.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

} // namespace

TzvEncoderSettingsForm::TzvEncoderSettingsForm(TzvEncoder& encoder, QWidget* parent)
    : QDialog(parent), encoder_(encoder) {
    setObjectName(QStringLiteral("EncoderSettingsForm"));
    setWindowTitle(QStringLiteral("Encoder Settings"));

    // General options.
    auto* general = new QGroupBox(QStringLiteral("General"), this);
    edOutputPath_ = new QLineEdit(general);
    edOutputPath_->setObjectName(QStringLiteral("edOutputPath"));
    edOutputPath_->setAccessibleName(QStringLiteral("Output path"));
    auto* browse = new QToolButton(general);
    browse->setObjectName(QStringLiteral("btnBrowseOutputPath"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Select the output folder"));
    browse->setAccessibleName(browse->toolTip());
    // Browsing only changes the edit box; nothing reaches the encoder until OK or Apply.
    connect(browse, &QToolButton::clicked, this, &TzvEncoderSettingsForm::BrowseOutputPath);
    chbAutoRemove_ = CheckBox(general, "chbAutoRemove",
                              QStringLiteral("Remove items from the encoder list after encoding"));
    chbAddToLibrary_ =
        CheckBox(general, "chbAddToLibrary", QStringLiteral("Add encoded tracks to the library"));
    chbAddToQueue_ = CheckBox(general, "chbAddToQueue", QStringLiteral("Add encoded tracks to the queue"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Output path"), general));
    pathRow->addWidget(edOutputPath_, 1);
    pathRow->addWidget(browse);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(pathRow);
    generalLayout->addWidget(chbAutoRemove_);
    generalLayout->addWidget(chbAddToLibrary_);
    generalLayout->addWidget(chbAddToQueue_);

    // Encoding: the mode, the options every mode shares, and each mode's own options.
    auto* encoding = new QGroupBox(QStringLiteral("Encoding"), this);
    rbCBR_ = Radio(encoding, "rbCBR", QStringLiteral("CBR Mode"));
    rbVBR_ = Radio(encoding, "rbVBR", QStringLiteral("VBR Mode"));
    rbPreset_ = Radio(encoding, "rbPreset", QStringLiteral("Preset Mode"));
    // The three buttons share the parent encoding, so Qt keeps them mutually exclusive. A switch
    // emits toggled for both the button turned off and the one turned on, and each call
    // re-evaluates all three group boxes.
    for (QRadioButton* radio : {rbCBR_, rbVBR_, rbPreset_})
        connect(radio, &QRadioButton::toggled, this, &TzvEncoderSettingsForm::UpdateModeControls);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rbCBR_);
    modes->addWidget(rbVBR_);
    modes->addWidget(rbPreset_);
    modes->addStretch(1);
    // Quality and channel mode apply to every mode, so they stay outside the three group boxes
    // that UpdateModeControls enables and disables.
    cbQuality_ = TableCombo(encoding, "cbQuality", QStringLiteral("Algorithm quality"), &QualityTable);
    cbChannelMode_ = TableCombo(encoding, "cbChannelMode", QStringLiteral("Channel mode"), &ChannelModeTable);
    auto* shared = new QFormLayout;
    shared->addRow(QStringLiteral("Algorithm quality"), cbQuality_);
    shared->addRow(QStringLiteral("Channel mode"), cbChannelMode_);

    gbCBR_ = new QGroupBox(QStringLiteral("CBR"), encoding);
    gbCBR_->setObjectName(QStringLiteral("gbCBR"));
    cbCBRBitRate_ = BitRateCombo(gbCBR_, "cbCBRBitRate", QStringLiteral("Bitrate"));
    auto* cbrLayout = new QFormLayout(gbCBR_);
    cbrLayout->addRow(QStringLiteral("Bitrate"), cbCBRBitRate_);

    gbVBR_ = new QGroupBox(QStringLiteral("VBR"), encoding);
    gbVBR_->setObjectName(QStringLiteral("gbVBR"));
    cbVBRMinRate_ = BitRateCombo(gbVBR_, "cbVBRMinRate", QStringLiteral("Minimum bitrate"));
    cbVBRMaxRate_ = BitRateCombo(gbVBR_, "cbVBRMaxRate", QStringLiteral("Maximum bitrate"));
    cbVBRMethod_ = TableCombo(gbVBR_, "cbVBRMethod", QStringLiteral("VBR method"), &VBRMethodTable);
    cbVBRQuality_ = new QComboBox(gbVBR_);
    cbVBRQuality_->setObjectName(QStringLiteral("cbVBRQuality"));
    cbVBRQuality_->setAccessibleName(QStringLiteral("VBR quality"));
    // Items run from "VBR 0" to "VBR <kVBRQualityCount - 1>", so the item index equals the quality
    // number shown.
    for (int i = 0; i < kVBRQualityCount; ++i)
        cbVBRQuality_->addItem(QStringLiteral("VBR %1").arg(i));
    auto* vbrLayout = new QFormLayout(gbVBR_);
    vbrLayout->addRow(QStringLiteral("Minimum bitrate"), cbVBRMinRate_);
    vbrLayout->addRow(QStringLiteral("Maximum bitrate"), cbVBRMaxRate_);
    vbrLayout->addRow(QStringLiteral("VBR method"), cbVBRMethod_);
    vbrLayout->addRow(QStringLiteral("VBR quality"), cbVBRQuality_);

    gbPreset_ = new QGroupBox(QStringLiteral("Preset"), encoding);
    gbPreset_->setObjectName(QStringLiteral("gbPreset"));
    cbPreset_ = TableCombo(gbPreset_, "cbPreset", QStringLiteral("Preset"), &PresetTable);
    lbPresetInfo_ = new QLabel(gbPreset_);
    lbPresetInfo_->setObjectName(QStringLiteral("lbPresetInfo"));
    connect(cbPreset_, &QComboBox::currentIndexChanged, this, &TzvEncoderSettingsForm::UpdatePresetInfo);
    auto* presetLayout = new QFormLayout(gbPreset_);
    presetLayout->addRow(QStringLiteral("Preset"), cbPreset_);
    // The info label has an empty caption, so it sits in the field column under the preset combo.
    presetLayout->addRow(QString(), lbPresetInfo_);

    auto* modeGroups = new QHBoxLayout;
    modeGroups->addWidget(gbCBR_, 0, Qt::AlignTop);
    modeGroups->addWidget(gbVBR_, 0, Qt::AlignTop);
    modeGroups->addWidget(gbPreset_, 0, Qt::AlignTop);
    auto* encodingLayout = new QVBoxLayout(encoding);
    encodingLayout->addLayout(modes);
    encodingLayout->addLayout(shared);
    encodingLayout->addLayout(modeGroups);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                             QDialogButtonBox::Apply | QDialogButtonBox::RestoreDefaults,
                                         this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("btnApply"));
    QPushButton* defaults = buttons->button(QDialogButtonBox::RestoreDefaults);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    defaults->setText(QStringLiteral("Defaults"));
    // accepted goes to the override, so OK stores and saves the values before the dialog closes.
    // Cancel closes without storing, but values from an earlier Apply are already stored and
    // saved.
    connect(buttons, &QDialogButtonBox::accepted, this, &TzvEncoderSettingsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply has no accept or reject role, so its clicked signal is connected directly and the
    // dialog stays open.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &TzvEncoderSettingsForm::Apply);
    connect(defaults, &QPushButton::clicked, this, &TzvEncoderSettingsForm::ShowDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(encoding);
    layout->addWidget(buttons);

    // Loaded last, because ShowValues writes to every control and all of them must exist first.
    ShowValues(encoder_.AutoRemove(), encoder_.AddToLibrary(), encoder_.AddToQueue(), encoder_.Options(),
               encoder_.OutputPath());
}

void TzvEncoderSettingsForm::ShowValues(bool autoRemove, bool addToLibrary, bool addToQueue,
                                        const TzvEncoderOptions& options, const QString& outputPath) {
    edOutputPath_->setText(outputPath);
    chbAutoRemove_->setChecked(autoRemove);
    chbAddToLibrary_->setChecked(addToLibrary);
    chbAddToQueue_->setChecked(addToQueue);
    switch (options.EncoderMode) {
    case kModeCBR:
        rbCBR_->setChecked(true);
        break;
    case kModeVBR:
        rbVBR_->setChecked(true);
        break;
    default:
        rbPreset_->setChecked(true);
        break;
    }
    // Every stored index goes through SetIndex, so an out-of-range value from the settings shows
    // item 0 rather than an empty combo.
    SetIndex(cbQuality_, options.Quality);
    SetIndex(cbChannelMode_, options.ChannelMode);
    SetIndex(cbCBRBitRate_, options.CBRBitRate);
    SetIndex(cbVBRMinRate_, options.VBRMinRate);
    SetIndex(cbVBRMaxRate_, options.VBRMaxRate);
    SetIndex(cbVBRMethod_, options.VBRMethod);
    SetIndex(cbVBRQuality_, options.VBRQuality);
    SetIndex(cbPreset_, options.Preset);
    // Both are called directly because setChecked and setCurrentIndex emit nothing when the state
    // is unchanged, for example when Defaults is pressed while the controls already show preset
    // mode.
    UpdateModeControls();
    UpdatePresetInfo();
}

void TzvEncoderSettingsForm::ShowDefaults() {
    // A default-constructed TzvEncoderOptions supplies the default encoding options; nothing is
    // stored in the encoder until OK or Apply.
    ShowValues(TzvEncoder::kDefaultAutoRemove, TzvEncoder::kDefaultAddToLibrary,
               TzvEncoder::kDefaultAddToQueue, TzvEncoderOptions(), TzvEncoder::DefaultOutputPath());
}

void TzvEncoderSettingsForm::Apply() {
    encoder_.SetOutputPath(edOutputPath_->text());
    encoder_.SetAutoRemove(chbAutoRemove_->isChecked());
    encoder_.SetAddToLibrary(chbAddToLibrary_->isChecked());
    encoder_.SetAddToQueue(chbAddToQueue_->isChecked());
    // The mode comes from the radio buttons: CBR if it is checked, otherwise VBR if it is checked,
    // otherwise preset.
    encoder_.SetEncoderMode(rbCBR_->isChecked() ? kModeCBR : rbVBR_->isChecked() ? kModeVBR : kModePreset);
    encoder_.SetQuality(cbQuality_->currentIndex());
    encoder_.SetChannelMode(cbChannelMode_->currentIndex());
    // Each combo's item index is stored, the same index ShowValues selects; the options of the
    // modes that were not chosen are stored too.
    encoder_.SetCBRBitRate(cbCBRBitRate_->currentIndex());
    encoder_.SetVBRMinRate(cbVBRMinRate_->currentIndex());
    encoder_.SetVBRMaxRate(cbVBRMaxRate_->currentIndex());
    encoder_.SetVBRMethod(cbVBRMethod_->currentIndex());
    encoder_.SetVBRQuality(cbVBRQuality_->currentIndex());
    encoder_.SetPreset(cbPreset_->currentIndex());
    // Saved now, so the next job and a later start both see them even if Zevo ends abnormally.
    try {
        // A failed save shows the exception's text and Apply returns normally; the values already
        // set on the encoder stay set.
        encoder_.SaveSettings();
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

void TzvEncoderSettingsForm::accept() {
    // Apply reports no failure to its caller, so the dialog also closes after a save error has
    // been shown.
    Apply();
    QDialog::accept();
}

void TzvEncoderSettingsForm::BrowseOutputPath() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"), edOutputPath_->text());
    // An empty result means the folder dialog was cancelled, so the path stays as it was.
    if (folder.isEmpty()) return;
    // The path keeps exactly one trailing slash: "/tmp/rips" becomes "/tmp/rips/", while "/" stays
    // "/".
    edOutputPath_->setText(folder.endsWith(u'/') ? folder : folder + u'/');
}

void TzvEncoderSettingsForm::UpdateModeControls() {
    // Only the checked mode's group box is enabled; quality and channel mode stay enabled in every
    // mode.
    gbCBR_->setEnabled(rbCBR_->isChecked());
    gbVBR_->setEnabled(rbVBR_->isChecked());
    gbPreset_->setEnabled(rbPreset_->isChecked());
}

void TzvEncoderSettingsForm::UpdatePresetInfo() {
    int count = 0;
    const TzvEncoderTableRow* presets = PresetTable(count);
    const int index = cbPreset_->currentIndex();
    // currentIndex is -1 when the combo is empty, and the range check also covers an index past
    // the table's rows; either case leaves the label empty.
    lbPresetInfo_->setText(index >= 0 && index < count ? QString::fromLatin1(presets[index].info)
                                                       : QString());
}
