/*
 * Implements the equalizer gadget: a pre-amp slider, ten band sliders, an on/off box and a
 * right-click preset menu. The bands and the switch read and write the equalizer effect in
 * TzvFXItems; the pre-amp slider reads and writes the TzvPreAmp processor in TzvDSPItems. Load
 * copies both into the controls, and while the panel fills the handlers change nothing. Choosing a
 * preset refills the whole panel, while ZM_PREAMPCHANGED reloads only the pre-amp slider.
 */
#include "ui/gadgets/EqualizerFrm.h"

#include "engine/DSPItems_zv.h"
#include "engine/FXItems_zv.h"
#include "ui/Commands_zv.h"
#include "ui/controls/Slider_zv.h"
#include "ui/gadgets/GadgetHeader_zv.h"
#include "ui/gadgets/ScaleSlider_zv.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <cmath>

namespace {
// One name per band slider, in order; it is shown under the slider and used as its accessible
// name, and index i is band i of the equalizer.
const char* const kBandNames[TzvEqualizerForm::kBandCount] = {"31",   "62", "125", "250", "500",
                                                              "1Khz", "2",  "4",   "8",   "16Khz"};
constexpr int kPreAmpOffset = 12; // the pre-amp slider runs 0..24 for -12..+12 dB
} // namespace

TzvEqualizerForm::TzvEqualizerForm(QWidget* parent)
    : TzvGadgetForm(tr("Equalizer"), TzvCommandsDataModule::Instance().actViewEqualizer, ZM_EQUALIZERCHANGED,
                    parent) {
    setObjectName(QStringLiteral("EqualizerForm"));

    onOff_ = new QCheckBox(tr("On/Off"), this);
    onOff_->setObjectName(QStringLiteral("chbOnOff"));
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("lblValue"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("+12dB ")));

    const QStringList scale = {QStringLiteral("+12db"), QStringLiteral("+0db"), QStringLiteral("-12db")};
    auto* sliders = new QGridLayout;
    sliders->setHorizontalSpacing(2);
    // Position 18 means +6 dB and position 0 means -12 dB.
    preAmp_ = new TzvScaleSlider(0, 2 * kPreAmpOffset, scale, this);
    preAmp_->setObjectName(QStringLiteral("slPreAmp"));
    preAmp_->Slider()->setAccessibleName(tr("PreAmp"));
    sliders->addWidget(preAmp_, 0, 0);
    sliders->addWidget(new QLabel(tr("PreAmp"), this), 1, 0, Qt::AlignHCenter);
    // Column 0 holds the pre-amp and column 1 is an empty 6-pixel gap, so band i sits in column i
    // + 2.
    sliders->setColumnMinimumWidth(1, 6);
    for (int i = 0; i < kBandCount; ++i) {
        // The pre-amp slider carries the scale texts; the bands beside it share its scale.
        auto* band = new TzvScaleSlider(-12, 12, QStringList(), this);
        band->setObjectName(QStringLiteral("slBand%1").arg(i));
        band->Slider()->setAccessibleName(QString::fromLatin1(kBandNames[i]));
        sliders->addWidget(band, 0, i + 2);
        // The band names take turns on two lines, each centred under its slider over the
        // neighbouring columns too: a narrow panel has no room for "1Khz" beside "2" on one line.
        // The first and the last name stay inside the sliders' area.
        auto* label = new QLabel(QString::fromLatin1(kBandNames[i]), this);
        const int column = i + 2, line = 1 + i % 2;
        if (i == 0)
            sliders->addWidget(label, line, column, Qt::AlignHCenter);
        else if (i == kBandCount - 1)
            sliders->addWidget(label, line, column - 1, 1, 2, Qt::AlignRight);
        else
            sliders->addWidget(label, line, column - 1, 1, 3, Qt::AlignHCenter);
        sliders->setColumnStretch(column, 1);
        bands_[size_t(i)] = band;
        // While dragging, only the value label changes; the band gain is set on release, and not
        // while the panel fills.
        connect(band, &TzvScaleSlider::Changed, this, [this, i](int position, bool tracking) {
            ShowValue(position, tracking);
            if (tracking || Filling()) return;
            Equalizer().ChangeBand(i, position);
        });
    }
    connect(preAmp_, &TzvScaleSlider::Changed, this, [this](int position, bool tracking) {
        ShowValue(position - kPreAmpOffset, tracking);
        if (tracking || Filling()) return;
        // The panel's own slider: the level is stored without a notification.
        if (TzvPreAmp* preAmp = PreAmp()) preAmp->WriteLevel(position - kPreAmpOffset);
    });
    connect(onOff_, &QCheckBox::toggled, this, [this](bool on) {
        for (TzvScaleSlider* band : bands_)
            band->setEnabled(on);
        // The band sliders follow the switch even while the panel fills; the effect is switched
        // only by the user.
        if (!Filling()) Equalizer().SetActive(on);
    });

    presetMenu_ = new QMenu(this);
    presetMenu_->setObjectName(QStringLiteral("pmPresets"));
    auto addPreset = [this](const TzvEQPreset& row) {
        QAction* action = presetMenu_->addAction(QString::fromLatin1(row.Name));
        action->setCheckable(true);
        action->setData(row.Index);
        connect(action, &QAction::triggered, this, [this, index = row.Index] { ChoosePreset(index); });
        presetActions_ << action;
    };
    // Only rows with an index of 0 or more become menu items; the reset entry is added separately,
    // after a separator.
    for (const TzvEQPreset& row : TzvEqualizer::Presets())
        if (row.Index >= 0) addPreset(row);
    presetMenu_->addSeparator();
    if (const TzvEQPreset* reset = TzvEqualizer::FindPreset(TzvEqualizer::kReset)) addPreset(*reset);

    auto* top = new QHBoxLayout;
    top->addWidget(onOff_);
    top->addStretch(1);
    top->addWidget(value_);

    Body()->addLayout(top);
    Body()->addLayout(sliders, 1);

    Fill();
}

TzvEqualizer& TzvEqualizerForm::Equalizer() {
    // The result of FindEffect is dereferenced, so callers rely on the equalizer effect being
    // present.
    return *TzvFXItems::Instance().FindEffect<TzvEqualizer>();
}

TzvPreAmp* TzvEqualizerForm::PreAmp() {
    // May return nullptr, and every caller here checks before using it.
    return TzvDSPItems::Instance().FindProcessor<TzvPreAmp>();
}

QString TzvEqualizerForm::GainText(int dB) {
    // Only positive gains get a sign: 6 gives "+6dB", 0 gives "0dB" and -3 gives "-3dB".
    return (dB > 0 ? QStringLiteral("+") : QString()) + QString::number(dB) + QStringLiteral("dB");
}

void TzvEqualizerForm::ShowValue(int dB, bool tracking) {
    value_->setText(tracking ? GainText(dB) : QString());
}

void TzvEqualizerForm::Load() {
    // The bands, the switch, the caption and the menu ticks; the pre-amp too, which a preset
    // sets without a notification of its own.
    const TzvEqualizer& eq = Equalizer();
    for (int i = 0; i < kBandCount; ++i)
        bands_[size_t(i)]->SetPosition(int(std::lround(eq.Band(i).Gain)));
    onOff_->setChecked(eq.Active());
    for (TzvScaleSlider* band : bands_)
        band->setEnabled(eq.Active());
    const QString caption = TzvEqualizer::Caption(eq.Preset());
    Header()->SetTitle(caption);
    setWindowTitle(caption);
    for (QAction* action : presetActions_)
        action->setChecked(action->data().toInt() == eq.Preset() && eq.Preset() != TzvEqualizer::kReset);
    LoadPreAmp();
}

void TzvEqualizerForm::LoadPreAmp() {
    if (TzvPreAmp* preAmp = PreAmp()) preAmp_->SetPosition(preAmp->Level() + kPreAmpOffset);
}

void TzvEqualizerForm::ChoosePreset(int index) {
    // The panel is refilled only when ApplyPreset reports success.
    if (Equalizer().ApplyPreset(index)) Fill();
}

void TzvEqualizerForm::WndProc(TzvMessage& msg) {
    if (msg.Msg == ZM_PREAMPCHANGED)
        LoadPreAmp(); // sets the slider silently
    else
        TzvGadgetForm::WndProc(msg);
}

void TzvEqualizerForm::contextMenuEvent(QContextMenuEvent* event) {
    // The preset menu opens at the cursor wherever the panel receives a context-menu event.
    presetMenu_->popup(event->globalPos());
}
