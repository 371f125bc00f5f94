/*
 * Runs a modal settings dialog for the smart-volume processor found among the DSP items. Load
 * copies the processor's values into the controls, SetDefaults refills the controls only, and
 * ApplySettings writes every control back in one update bracket; OK and Apply reach it through the
 * shared button row. An event filter on each explained control puts that control's text into the
 * help label when it gets focus or a click.
 */
#include "ui/gadgets/SmartVolumeSettingsFrm.h"

#include "engine/DSPItems_zv.h"
#include "ui/gadgets/SettingsButtons_zv.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
/// The dialog shows the target level as a loudness above -100 dB.
constexpr int kTargetOffset = 100;

QSpinBox* SpinBox(int min, int max, const QString& unit, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    // The suffix gets a leading space, e.g. "83 dB".
    box->setSuffix(QStringLiteral(" ") + unit);
    return box;
}
} // namespace

TzvSmartVolumeSettingsForm::TzvSmartVolumeSettingsForm(TzvSmartVolume& smartVolume, QWidget* parent)
    : QDialog(parent), smartVolume_(smartVolume) {
    setObjectName(QStringLiteral("SmartVolumeSettingsForm"));
    setWindowTitle(tr("SmartVolume Settings"));
    setModal(true);

    active_ = new QCheckBox(tr("Enable smart volume"), this);
    active_->setObjectName(QStringLiteral("chbActive"));
    // On screen 70 to 90; with the offset that stores -30 to -10 in the processor.
    targetLevel_ = SpinBox(70, 90, QStringLiteral("dB"), this);
    targetLevel_->setObjectName(QStringLiteral("seTargetLevel"));
    usePrediction_ = new QCheckBox(tr("Use the smart prediction algoritme when VRMS is unknown"), this);
    usePrediction_->setObjectName(QStringLiteral("chbUsePrediction"));
    attack_ = new QDoubleSpinBox(this);
    attack_->setObjectName(QStringLiteral("seAttack"));
    attack_->setRange(0, 1.0);
    attack_->setDecimals(2);
    attack_->setSingleStep(0.01);
    attack_->setSuffix(QStringLiteral(" dB"));
    preDelay_ = SpinBox(100, 500, QStringLiteral("ms"), this);
    preDelay_->setObjectName(QStringLiteral("sePreDelay"));
    preAmp_ = new QCheckBox(tr("Use PreAmp "), this);
    preAmp_->setObjectName(QStringLiteral("chbPreAmp"));
    preAmpLevel_ = SpinBox(-12, 12, QStringLiteral("dB"), this);
    preAmpLevel_->setObjectName(QStringLiteral("sePreAmpLevel"));

    auto* general = new QGroupBox(tr("General"), this);
    auto* form = new QFormLayout(general);
    form->addRow(active_);
    form->addRow(tr("Target level"), targetLevel_);
    form->addRow(usePrediction_);
    form->addRow(tr("Attack"), attack_);
    form->addRow(tr("PreDelay"), preDelay_);
    form->addRow(preAmp_);
    form->addRow(tr("PreAmp"), preAmpLevel_);
    // labelForField finds the label that addRow created from the text, and its text becomes the
    // box's accessible name.
    for (QSpinBox* box : {targetLevel_, preDelay_, preAmpLevel_})
        box->setAccessibleName(static_cast<QLabel*>(form->labelForField(box))->text());
    attack_->setAccessibleName(tr("Attack"));

    help_ = new QLabel(tr("Click a setting above to see its explanation here."), this);
    help_->setObjectName(QStringLiteral("lblHelp"));
    help_->setWordWrap(true);
    help_->setFrameShape(QFrame::StyledPanel);
    // Three lines of height, so switching explanations does not change the dialog's layout.
    help_->setMinimumHeight(3 * help_->fontMetrics().lineSpacing());
    help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    explanations_ = {
        {active_, tr("Plays every track at about the same loudness.")},
        {targetLevel_,
         tr("The loudness every track is brought to. Higher is louder; 83 dB suits most music.")},
        {usePrediction_, tr("For a track whose loudness was never measured, steer the volume by what has "
                            "played of it so far.")},
        {attack_, tr("How much the volume may rise in one step while a track is measured.")},
        {preDelay_,
         tr("The time between two upward steps. The volume falls at once when a track is too loud.")},
        {preAmp_, tr("Adds the PreAmp gain below while smart volume is on.")},
        {preAmpLevel_, tr("Extra gain applied together with smart volume.")},
    };
    for (auto it = explanations_.cbegin(); it != explanations_.cend(); ++it)
        it.key()->installEventFilter(this);

    auto* buttons = CreateSettingsButtons(
        this, [this] { ApplySettings(); }, [this] { SetDefaults(); });

    for (QCheckBox* box : {active_, usePrediction_, preAmp_})
        connect(box, &QCheckBox::toggled, this, &TzvSmartVolumeSettingsForm::UpdateEnabling);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(help_);
    layout->addWidget(buttons);
    Load();
}

void TzvSmartVolumeSettingsForm::Execute(QWidget* parent) {
    TzvSmartVolume* smartVolume = TzvDSPItems::Instance().FindProcessor<TzvSmartVolume>();
    // Without a smart-volume processor the dialog is not shown at all.
    if (!smartVolume) return;
    TzvSmartVolumeSettingsForm dialog(*smartVolume, parent);
    // The dialog lives on the stack and runs modally; it is destroyed once exec returns.
    dialog.exec();
}

void TzvSmartVolumeSettingsForm::Load() {
    active_->setChecked(smartVolume_.Active());
    // e.g. a stored level of -17 is shown as 83.
    targetLevel_->setValue(smartVolume_.TargetLevel() + kTargetOffset);
    usePrediction_->setChecked(smartVolume_.UsePrediction());
    attack_->setValue(smartVolume_.Attack());
    preDelay_->setValue(smartVolume_.PreDelay());
    preAmp_->setChecked(smartVolume_.PreAmp());
    preAmpLevel_->setValue(smartVolume_.PreAmpLevel());
    // Called explicitly too, because a checkbox whose state did not change emits no toggled and so
    // runs no UpdateEnabling.
    UpdateEnabling();
}

void TzvSmartVolumeSettingsForm::SetDefaults() {
    // A change in any of the three checkboxes runs UpdateEnabling through its toggled connection.
    active_->setChecked(true);
    targetLevel_->setValue(83);
    usePrediction_->setChecked(true);
    attack_->setValue(0.35);
    preDelay_->setValue(200);
    preAmp_->setChecked(true);
    preAmpLevel_->setValue(3);
}

void TzvSmartVolumeSettingsForm::ApplySettings() {
    smartVolume_.BeginUpdate();
    // The offset is taken off again, e.g. 83 on screen stores -17.
    smartVolume_.SetTargetLevel(targetLevel_->value() - kTargetOffset);
    smartVolume_.SetUsePrediction(usePrediction_->isChecked());
    smartVolume_.SetAttack(float(attack_->value()));
    smartVolume_.SetPreDelay(preDelay_->value());
    smartVolume_.SetPreAmp(preAmp_->isChecked());
    smartVolume_.SetPreAmpLevel(preAmpLevel_->value());
    // Active is set after the other values, so when the processor is switched on its new settings
    // are already in place.
    smartVolume_.SetActive(active_->isChecked());
    // All setters run between BeginUpdate and EndUpdate as one update.
    smartVolume_.EndUpdate();
}

void TzvSmartVolumeSettingsForm::UpdateEnabling() {
    const bool on = active_->isChecked();
    targetLevel_->setEnabled(on);
    preAmp_->setEnabled(on);
    // Attack and PreDelay take part only with prediction, so they are enabled only when both smart
    // volume and prediction are on.
    attack_->setEnabled(on && usePrediction_->isChecked());
    preDelay_->setEnabled(on && usePrediction_->isChecked());
    preAmpLevel_->setEnabled(on && preAmp_->isChecked());
}

QString TzvSmartVolumeSettingsForm::HelpText() const {
    return help_->text();
}

void TzvSmartVolumeSettingsForm::Explain(QWidget* control) {
    const auto found = explanations_.constFind(control);
    // A control without an explanation leaves the current help text as it is.
    if (found != explanations_.cend()) help_->setText(found.value());
}

bool TzvSmartVolumeSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Both focus and a mouse press count, so a click on a checkbox, which may not take focus,
    // still shows its explanation.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        Explain(static_cast<QWidget*>(watched));
    // The event is never consumed: the control still gets its focus or click.
    return QDialog::eventFilter(watched, event);
}
