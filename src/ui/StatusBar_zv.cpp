/*
 * Builds the status bar's panels and keeps their texts in step. The constructor files every label
 * in labels_ by its panel number; panel 2 is an eliding label, and slots 4 and 5 stay null because
 * the progress bar and the state light sit there instead. SetPanelText and PanelText send panel 2
 * to the full, unshortened text of hint_ and reach the other labels through labels_, skipping null
 * and out-of-range slots. SetSaveState sets the light's colour and, for states that have a text,
 * panel 6. The three static helpers only format text and touch no widget.
 */
#include "ui/StatusBar_zv.h"

#include <QPainter>
#include <QProgressBar>

// ---- TzvElidedLabel

TzvElidedLabel::TzvElidedLabel(QWidget* parent) : QLabel(parent) {
    // The Ignored horizontal policy lets the layout give the label less width than its text needs;
    // Elide then shortens the shown text to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TzvElidedLabel::SetFullText(const QString& text) {
    // full_ keeps the unshortened text, so a later widening can show more of it again; the tool
    // tip always shows it whole.
    full_ = text;
    setToolTip(text);
    Elide();
}

QSize TzvElidedLabel::minimumSizeHint() const {
    // Width 0 lets the status bar squeeze the label to nothing instead of reserving room for its
    // whole text.
    return {0, QLabel::minimumSizeHint().height()};
}

void TzvElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Runs after the base resize, so contentsRect already has the new width.
    Elide();
}

void TzvElidedLabel::Elide() {
    // qMax keeps a width below zero from reaching elidedText.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, contentsRect().width())));
}

// ---- TzvStateLight

TzvStateLight::TzvStateLight(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zvStateLight"));
    setAccessibleName(QStringLiteral("Save state"));
}

void TzvStateLight::SetState(int state) {
    // Values outside 0..6 are dropped and the current colour stays. Repeating the current state
    // skips the repaint.
    if (state < 0 || state > 6 || state == state_) return;
    state_ = state;
    update();
}

QColor TzvStateLight::Color() const {
    switch (state_) {
    case 1:
        return QColor(Qt::yellow);
    case 2:
        return QColor(Qt::blue);
    case 3:
        return QColor(Qt::green);
    case 4:
        return QColor(Qt::red);
    case 5:
        return QColor(0, 128, 128);
    case 6:
        return QColor(128, 0, 128);
    default:
        // State 0 gives an invalid colour, and paintEvent then fills the light with the palette's
        // button brush so it looks off.
        return {};
    }
}

QSize TzvStateLight::sizeHint() const {
    return {25, 16};
}

void TzvStateLight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // d is the diameter, with 2 pixels spare on each side of the shorter edge. For the 25 x 16
    // size hint: d = 12, and the circle starts at (6, 2).
    const int d = qMin(width(), height()) - 4;
    const QRect r((width() - d) / 2, (height() - d) / 2, d, d);
    const QColor color = Color();
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(color.isValid() ? QBrush(color) : palette().brush(QPalette::Button));
    painter.drawEllipse(r);
}

// ---- TzvStatusBar

TzvStatusBar::TzvStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("zvStatusBar"));
    setSizeGripEnabled(true);
    // Creates panel index, stores it in labels_, and gives it either a fixed width or only a
    // minimum width.
    auto label = [this](int index, int width, bool fixed) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("zvStatusPanel%1").arg(index));
        if (fixed) {
            l->setFixedWidth(width);
        } else {
            l->setMinimumWidth(width);
        }
        labels_[index] = l;
        return l;
    };
    // The order of addWidget is the order of the panels from left to right. Panel 2 alone gets
    // stretch 1, so it takes the spare width.
    addWidget(label(0, 125, true));
    addWidget(label(1, 125, false));
    hint_ = new TzvElidedLabel(this);
    hint_->setObjectName(QStringLiteral("zvStatusPanel2"));
    labels_[2] = hint_;
    addWidget(hint_, 1);
    addWidget(label(3, 135, false));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("zvStatusProgress"));
    progress_->setFixedWidth(100);
    progress_->setMaximumHeight(fontMetrics().height() + 2);
    progress_->setTextVisible(false);
    progress_->hide();
    addWidget(progress_);
    light_ = new TzvStateLight(this);
    light_->setFixedWidth(25);
    addWidget(light_);
    addWidget(label(6, 80, false));
    labels_[6]->setText(QStringLiteral("All saved"));
    // The progress bar and the light are not labels. Null slots make SetPanelText ignore panels 4
    // and 5 and make PanelText return an empty text for them.
    labels_[5] = nullptr;
    labels_[4] = nullptr;
}

QString TzvStatusBar::CountText(int shown, int total, const QString& caption) {
    // CountText(12, 250, "tracks") gives "12/250 tracks"; CountText(250, 250, "") gives "250".
    QString text = shown == total ? QString::number(total) : QStringLiteral("%1/%2").arg(shown).arg(total);
    if (!caption.isEmpty()) text += QLatin1Char(' ') + caption;
    return text;
}

QString TzvStatusBar::SelectionText(int count) {
    if (count <= 0) return {};
    if (count == 1) return QStringLiteral("1 item selected");
    return QStringLiteral("%1 items selected").arg(count);
}

QString TzvStatusBar::SaveStateText(int state) {
    switch (state) {
    case 1:
        return QStringLiteral("Saving tags");
    case 3:
        return QStringLiteral("All saved");
    case 4:
        return QStringLiteral("Unsaved tags");
    case 5: // the library has changes not written to its file yet
        return QStringLiteral("Unsaved changes");
    default:
        return {};
    }
}

void TzvStatusBar::SetPanelText(int panel, const QString& text) {
    if (panel == 2) {
        // Compares with the full text, not the shown text, because the shown text may be elided.
        if (hint_->FullText() != text) hint_->SetFullText(text);
        return;
    }
    // An unchanged text skips setText.
    if (panel >= 0 && panel < 7 && labels_[panel] && labels_[panel]->text() != text)
        labels_[panel]->setText(text);
}

QString TzvStatusBar::PanelText(int panel) const {
    if (panel == 2) return hint_->FullText();
    return panel >= 0 && panel < 7 && labels_[panel] ? labels_[panel]->text() : QString();
}

void TzvStatusBar::SetProgress(int position, int maximum) {
    // Position 0 hides the bar. The maximum is raised to at least 1, and the value is clamped to
    // it: SetProgress(150, 100) shows 100, and SetProgress(5, 0) shows 1 of 1.
    progress_->setVisible(position != 0);
    progress_->setMaximum(qMax(1, maximum));
    progress_->setValue(qBound(0, position, qMax(1, maximum)));
}

bool TzvStatusBar::ProgressVisible() const {
    // isHidden reflects this widget's own flag, so the answer holds even while the status bar
    // itself is not shown.
    return !progress_->isHidden();
}

void TzvStatusBar::SetSaveState(int state) {
    light_->SetState(state);
    const QString text = SaveStateText(state);
    // States without a text (0, 2, 6) change only the light and leave panel 6 as it was.
    if (!text.isEmpty()) SetPanelText(6, text);
}
