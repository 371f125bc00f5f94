/*
 * Implements the cross-fader gadget and its preview. The form reads and writes the TzvCrossFader
 * singleton: Load copies its state into the check boxes and sliders, and the controls' handlers
 * write back only while Filling() is false. UpdateEnabling decides which sliders apply to the
 * current mode. UpdatePreview turns the fader's stored settings into pixel widths for
 * TzvCrossFadePreview, which draws the two tracks' volume shapes.
 */
#include "ui/gadgets/CrossFaderFrm.h"

#include "engine/CrossFader_zv.h"
#include "ui/Commands_zv.h"
#include "ui/controls/Slider_zv.h"
#include "ui/gadgets/ScaleSlider_zv.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
struct SliderInfo {
    const char* name;
    const char* title;
    int min, max;
    const char* scale[3]; // top (maximum), middle, bottom (minimum)
};
// Rows are indexed by the Slider enum, so their order must follow FadeIn, FadeOut, Overlap, Level,
// Period. min and max are slider positions, in the units the fader's setters take.
const SliderInfo kSliders[TzvCrossFaderForm::SliderCount] = {
    {"slFadeIn", "Fade-In", 0, 10, {"10sec", "5sec", "0sec"}},
    {"slFadeOut", "Fade-Out", 0, 10, {"10sec", "5sec", "0sec"}},
    {"slOverlap", "Overlap", 0, 10, {"10sec", "5sec", "0sec"}},
    {"slLevel", "Level", 1, 15, {"15db", "8db", "1db"}},
    {"slPeriod", "Period", 1, 15, {"750ms", "400ms", "50ms"}},
};

// Reads the fader setting each slider shows, in the same mapping Apply uses to write it.
int Setting(const TzvCrossFader& fader, TzvCrossFaderForm::Slider slider) {
    switch (slider) {
    case TzvCrossFaderForm::FadeIn:
        return fader.FadeInTime();
    case TzvCrossFaderForm::FadeOut:
        return fader.FadeOutTime();
    case TzvCrossFaderForm::Overlap:
        return fader.OverlapTime();
    case TzvCrossFaderForm::Level:
        return fader.TreshHold();
    case TzvCrossFaderForm::Period:
        return fader.Period();
    default:
        return 0;
    }
}
} // namespace

TzvCrossFadePreview::TzvCrossFadePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbPreview"));
    setAccessibleName(tr("Preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TzvCrossFadePreview::SetWidths(int fadeOut, int fadeIn, int overlap) {
    fadeOut_ = fadeOut;
    fadeIn_ = fadeIn;
    overlap_ = overlap;
    update();
}

QSize TzvCrossFadePreview::sizeHint() const {
    return {200, fontMetrics().height() + 40};
}

void TzvCrossFadePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing area leaves one text line plus 4 pixels at the top for the track labels, and 4
    // pixels on the other sides.
    const QRect area = rect().adjusted(4, fontMetrics().height() + 4, -4, -4);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The first track ends at `end`; the second starts `overlap_` before it.
    const int end = area.center().x() + (fadeOut_ - fadeIn_) / 2 + overlap_ / 2;
    const int start = end - overlap_;
    const int top = area.top(), bottom = area.bottom();

    QPainterPath first;
    first.moveTo(area.left(), bottom);
    first.lineTo(area.left(), top);
    first.lineTo(end - fadeOut_, top);
    first.lineTo(end, bottom);
    first.closeSubpath();
    QPainterPath second;
    second.moveTo(start, bottom);
    second.lineTo(start + fadeIn_, top);
    second.lineTo(area.right(), top);
    second.lineTo(area.right(), bottom);
    second.closeSubpath();

    QColor one = palette().color(QPalette::Highlight);
    QColor two = palette().color(QPalette::Link);
    // The semi-transparent fills let the overlapping part show both tracks' colours.
    one.setAlpha(140);
    two.setAlpha(140);
    painter.setPen(one.darker());
    painter.setBrush(one);
    painter.drawPath(first);
    painter.setPen(two.darker());
    painter.setBrush(two);
    painter.drawPath(second);

    painter.setPen(palette().color(QPalette::Text));
    const QRect labels = rect().adjusted(4, 2, -4, 0);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, tr("First Track"));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, tr("Second Track"));
}

TzvCrossFaderForm::TzvCrossFaderForm(QWidget* parent)
    : TzvGadgetForm(tr("CrossFader"), TzvCommandsDataModule::Instance().actViewCrossFader,
                    ZM_CROSSFADERCHANGED, parent) {
    setObjectName(QStringLiteral("CrossFaderForm"));

    onOff_ = new QCheckBox(tr("On/Off"), this);
    onOff_->setObjectName(QStringLiteral("chbOnOff"));
    smartMode_ = new QCheckBox(tr("Smartmode"), this);
    smartMode_->setObjectName(QStringLiteral("chbSmartMode"));
    // UpdateEnabling runs even while the panel fills, so the enabled states follow the check marks
    // Load sets; the fader itself changes only through the user.
    connect(onOff_, &QCheckBox::toggled, this, [this](bool on) {
        UpdateEnabling();
        if (Filling()) return;
        TzvCrossFader::Instance().SetActive(on);
        UpdatePreview();
    });
    connect(smartMode_, &QCheckBox::toggled, this, [this](bool on) {
        UpdateEnabling();
        if (Filling()) return;
        TzvCrossFader::Instance().SetSmartMode(on);
        UpdatePreview();
    });

    // Narrow gaps: the five sliders fit the right panel at its smallest width.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Row 0 holds the title, row 1 the value shown while dragging, and row 2 the slider, which
    // takes the spare height.
    for (int i = 0; i < SliderCount; ++i) {
        const SliderInfo& info = kSliders[i];
        const QString title = tr(info.title);
        auto* slider = new TzvScaleSlider(info.min, info.max,
                                          {tr(info.scale[0]), tr(info.scale[1]), tr(info.scale[2])}, this);
        slider->setObjectName(QString::fromLatin1(info.name));
        slider->Slider()->setAccessibleName(title);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(info.name) + QStringLiteral("Value"));
        // Wide enough for "750ms", the longest scale text, so the column keeps its width while a
        // slider is dragged.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("750ms")));
        value->setAlignment(Qt::AlignCenter);
        grid->addWidget(new QLabel(title, this), 0, i, Qt::AlignHCenter);
        grid->addWidget(value, 1, i, Qt::AlignHCenter);
        grid->addWidget(slider, 2, i, Qt::AlignHCenter);
        sliders_[size_t(i)] = slider;
        values_[size_t(i)] = value;
        const auto which = Slider(i);
        // While dragging, the label shows the value and nothing is stored. On release the label
        // clears and the position is applied, unless the panel is filling.
        connect(slider, &TzvScaleSlider::Changed, this, [this, which](int position, bool tracking) {
            values_[size_t(which)]->setText(tracking ? ValueText(which, position) : QString());
            if (!tracking && !Filling()) Apply(which, position);
        });
    }
    grid->setRowStretch(2, 1);

    preview_ = new TzvCrossFadePreview(this);

    auto* checks = new QHBoxLayout;
    checks->addWidget(onOff_);
    checks->addWidget(smartMode_);
    checks->addStretch(1);
    Body()->addLayout(checks);
    Body()->addLayout(grid, 1);
    Body()->addWidget(preview_);

    Fill();
}

QString TzvCrossFaderForm::ValueText(Slider slider, int position) {
    switch (slider) {
    case Level:
        return QString::number(position) + QStringLiteral("dB");
    case Period:
        // The period slider counts ticks of TzvCrossFader::kSmartTickMs, so the text is the
        // position times that tick length.
        return QString::number(position * TzvCrossFader::kSmartTickMs) + QStringLiteral("ms");
    default:
        return QString::number(position) + QStringLiteral("sec");
    }
}

void TzvCrossFaderForm::Apply(Slider slider, int position) {
    TzvCrossFader& fader = TzvCrossFader::Instance();
    switch (slider) {
    case FadeIn:
        fader.SetFadeInTime(position);
        break;
    case FadeOut:
        fader.SetFadeOutTime(position);
        break;
    case Overlap:
        fader.SetOverlapTime(position);
        break;
    case Level:
        fader.SetTreshHold(position);
        break;
    case Period:
        fader.SetPeriod(position);
        break;
    default:
        break;
    }
    // The preview reads the fader back, so it shows the values as stored.
    UpdatePreview();
}

void TzvCrossFaderForm::Load() {
    const TzvCrossFader& fader = TzvCrossFader::Instance();
    onOff_->setChecked(fader.Active());
    smartMode_->setChecked(fader.SmartMode());
    for (int i = 0; i < SliderCount; ++i)
        sliders_[size_t(i)]->SetPosition(Setting(fader, Slider(i)));
    // Called directly as well, because setChecked emits no toggled signal when the check state is
    // unchanged.
    UpdateEnabling();
    UpdatePreview();
}

void TzvCrossFaderForm::UpdateEnabling() {
    const bool on = onOff_->isChecked();
    const bool smart = smartMode_->isChecked();
    smartMode_->setEnabled(on);
    for (int i = 0; i < SliderCount; ++i) {
        // Without smart mode, only fade-in, fade-out and overlap are enabled; with smart mode,
        // only level and period. With the fader off, no slider is enabled and the Smartmode box is
        // disabled too.
        const bool smartSlider = i == Level || i == Period;
        sliders_[size_t(i)]->setEnabled(on && smart == smartSlider);
    }
}

void TzvCrossFaderForm::UpdatePreview() {
    const TzvCrossFader& fader = TzvCrossFader::Instance();
    // An inactive fader draws the two shapes meeting at the centre with no slopes. Smart mode uses
    // fixed 40-pixel slopes and 4 pixels per TreshHold unit of overlap, so level 8 gives 32
    // pixels. Otherwise each time becomes 4 pixels a second, so a 5-second fade-out is 20 pixels
    // wide.
    if (!fader.Active())
        preview_->SetWidths(0, 0, 0);
    else if (fader.SmartMode())
        preview_->SetWidths(kSmartFadeWidth, kSmartFadeWidth, kPixelsPerSecond * fader.TreshHold());
    else
        preview_->SetWidths(kPixelsPerSecond * fader.FadeOutTime(), kPixelsPerSecond * fader.FadeInTime(),
                            kPixelsPerSecond * fader.OverlapTime());
}
