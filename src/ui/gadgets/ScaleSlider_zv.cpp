#include "ui/gadgets/ScaleSlider_zv.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

TzvScaleSlider::TzvScaleSlider(int min, int max, const QStringList& scale, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Vertical, this)) {
    slider_->setRange(min, max);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setMinimumHeight(90);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(0);
    layout->addWidget(slider_, 0, 1, 3, 1, Qt::AlignHCenter);
    const Qt::Alignment aligns[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    for (int i = 0; i < 3 && i < scale.size(); ++i) {
        auto* label = new QLabel(scale[i], this);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        label->setFont(small);
        label->setAlignment(Qt::AlignRight | aligns[i]);
        layout->addWidget(label, i, 0, aligns[i] | Qt::AlignRight);
    }
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(2, 1);

    connect(slider_, &QSlider::sliderMoved, this, [this](int position) { emit Changed(position, true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit Changed(slider_->value(), false); });
    // Clicks on the groove and keys move the value without a drag: report them as a release.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (!slider_->isSliderDown()) emit Changed(position, false);
    });
}

int TzvScaleSlider::Position() const {
    return slider_->value();
}

void TzvScaleSlider::SetPosition(int position) {
    const QSignalBlocker blocker(slider_);
    slider_->setValue(position);
}
