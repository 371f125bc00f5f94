/*
 * Puts a vertical TzvSlider beside up to three scale labels in a grid and passes on the slider's
 * Changed signal unchanged. Position and SetPosition go straight to the inner slider.
 */
#include "ui/gadgets/ScaleSlider_zv.h"

#include "ui/controls/Slider_zv.h"

#include <QGridLayout>
#include <QLabel>

TzvScaleSlider::TzvScaleSlider(int min, int max, const QStringList& scale, QWidget* parent)
    : QWidget(parent), slider_(new TzvSlider(this)) {
    slider_->SetOrientation(TzvSliderOrientation::slVertical);
    slider_->SetRange(min, max);
    slider_->setMinimumHeight(90);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(0);
    // The slider spans all three rows of column 1; the labels sit in column 0.
    layout->addWidget(slider_, 0, 1, 3, 1, Qt::AlignHCenter);
    const Qt::Alignment aligns[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Scale texts beyond the third are ignored, and fewer texts leave their rows empty.
    for (int i = 0; i < 3 && i < scale.size(); ++i) {
        auto* label = new QLabel(scale[i], this);
        QFont small = label->font();
        // The labels are drawn at 80% of the normal font size.
        small.setPointSizeF(small.pointSizeF() * 0.8);
        label->setFont(small);
        label->setAlignment(Qt::AlignRight | aligns[i]);
        layout->addWidget(label, i, 0, aligns[i] | Qt::AlignRight);
    }
    // Equal stretch keeps the three labels at the top, middle and bottom of the slider's height.
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(2, 1);

    // The signal is forwarded directly, so tracking reaches panels as the slider sends it.
    connect(slider_, &TzvSlider::Changed, this, &TzvScaleSlider::Changed);
}

int TzvScaleSlider::Position() const {
    return slider_->Position();
}

void TzvScaleSlider::SetPosition(int position) {
    slider_->SetPosition(position, false);
}
