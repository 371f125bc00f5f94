/*
 * Builds the "Advanced player controls" gadget and connects each control straight to its engine
 * singleton: the new-file provider for library playback, the player for speed and backwards play,
 * and the intro scanner. The constructor builds the widgets first, then ReadValues copies the
 * engines' current values into them, and only then clears constructing_. Until then every handler
 * skips its write, so reading values never echoes them back to the engines. The speed slider works
 * in positions of kSpeedStep percent, which the handlers convert to and from percent.
 */
#include "ui/PlayerControlsFrm.h"

#include "engine/IntroScan_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "ui/Commands_zv.h"
#include "ui/controls/Buttons_zv.h"
#include "ui/controls/Controls_zv.h"
#include "ui/controls/Slider_zv.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The speed slider counts in steps of 10 %.
constexpr int kSpeedStep = 10;
// With kSpeedStep 10 these give slider positions 5 to 30 and a default position of 10.
constexpr int kSpeedMin = 50;
constexpr int kSpeedMax = 300;
constexpr int kSpeedDefault = 100;

// Bold titles are made from the label's own font, so they keep the skin's family and size.
TzvLabel* SectionTitle(const QString& text, QWidget* parent) {
    auto* label = new TzvLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A second caption line under a check box: clicking it toggles the box.
TzvLabel* BoxCaption(const QString& text, QCheckBox* box, QWidget* parent) {
    auto* label = new TzvLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    // The caption's Clicked signal is routed to QCheckBox::click, so it toggles the box and fires
    // toggled exactly as a click on the box itself would.
    QObject::connect(label, &TzvLabel::Clicked, box, &QCheckBox::click);
    return label;
}
} // namespace

// The order matters: ReadValues needs the widgets from BuildLayout, and constructing_ must stay
// true through ReadValues so the toggled and Changed handlers it fires do not write back.
TzvPlayerControlsForm::TzvPlayerControlsForm(QWidget* parent) : TzvBaseForm(parent) {
    setObjectName(QStringLiteral("PlayerControlsForm"));
    BuildLayout();
    ReadValues();
    constructing_ = false;
}

void TzvPlayerControlsForm::BuildLayout() {
    TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header bar with the quick-jump and close buttons.
    auto* header = new TzvPanel(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    // The header paints its own vertical gradient from a lightened shadow colour down to the plain
    // shadow colour, so it follows the skin's palette.
    header->SetOnPaint([header](QPainter& painter, const QRect& rect) {
        const QColor bar = header->palette().color(QPalette::Shadow);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, bar.lighter(160));
        gradient.setColorAt(1, bar);
        painter.fillRect(rect, gradient);
    });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 2, 2, 2);
    auto* title = new TzvLabel(QStringLiteral("Advanced player controls"), header);
    title->setObjectName(QStringLiteral("lblHeader"));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePalette);
    headerRow->addWidget(title, 1);

    auto* jump = new TzvTextSpeedButton(header);
    jump->setObjectName(QStringLiteral("sbQuickJump"));
    jump->setText(QStringLiteral("▾"));
    jump->setToolTip(QStringLiteral("Other gadgets"));
    jump->setAccessibleName(QStringLiteral("Other gadgets"));
    auto* gadgets = new QMenu(jump);
    gadgets->addAction(commands.actViewEqualizer);
    gadgets->addAction(commands.actViewCompressor);
    gadgets->addAction(commands.actViewCrossFader);
    gadgets->addAction(commands.actViewRandomSettings);
    // The menu pops up just below the button's lower-left corner, mapped to screen coordinates.
    connect(jump, &QAbstractButton::clicked, gadgets,
            [jump, gadgets] { gadgets->popup(jump->mapToGlobal(QPoint(0, jump->height()))); });
    headerRow->addWidget(jump);
    auto* close = new TzvTextSpeedButton(header);
    close->setObjectName(QStringLiteral("sbClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Closing triggers the view command rather than hiding the form, so the command's check state
    // and the panel layout stay in step.
    connect(close, &QAbstractButton::clicked, commands.actViewPlayerControls, &QAction::trigger);
    headerRow->addWidget(close);
    outer->addWidget(header);

    auto* body = new QWidget;
    auto* grid = new QVBoxLayout(body);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setSpacing(4);

    grid->addWidget(SectionTitle(QStringLiteral("Music Library Playback"), body));
    chbDBPlay_ = new QCheckBox(QStringLiteral("When Queue is empty or CD has ended then"), body);
    chbDBPlay_->setObjectName(QStringLiteral("chbDBPlay"));
    // Checking or unchecking the box while constructing_ is set only moves the box; afterwards
    // every change goes straight to the provider.
    connect(chbDBPlay_, &QCheckBox::toggled, this, [this](bool on) {
        if (!constructing_) TzvNewFileProvider::Instance().SetDBPlay(on);
    });
    grid->addWidget(chbDBPlay_);
    grid->addWidget(BoxCaption(QStringLiteral("continue playing from the Music Library"), chbDBPlay_, body));

    grid->addWidget(SectionTitle(QStringLiteral("Playback speed"), body));
    auto* speedRow = new QHBoxLayout;
    sldSpeed_ = new TzvSlider(body);
    sldSpeed_->setObjectName(QStringLiteral("sldSpeed"));
    sldSpeed_->setAccessibleName(QStringLiteral("Playback speed"));
    // The slider range is in steps: 50 / 10 = 5 to 300 / 10 = 30.
    sldSpeed_->SetRange(kSpeedMin / kSpeedStep, kSpeedMax / kSpeedStep);
    sldSpeed_->setFixedHeight(14);
    connect(sldSpeed_, &TzvSlider::Changed, this, [this](int position, bool) {
        // A slider position becomes percent by multiplying: position 12 gives 120 %. The label
        // updates even while constructing_, so it always matches the slider.
        const int percent = position * kSpeedStep;
        SetSpeedText(percent);
        if (!constructing_) TzvPlayer::Instance().SetSpeed(percent);
    });
    speedRow->addWidget(sldSpeed_, 1);
    lblSpeed_ = new TzvLabel(body);
    lblSpeed_->setObjectName(QStringLiteral("lblSpeed"));
    // The label is kept wide enough for the widest value, "300%", plus 4 pixels, so the slider
    // does not jump as the text changes.
    lblSpeed_->setMinimumWidth(lblSpeed_->fontMetrics().horizontalAdvance(QStringLiteral("300%")) + 4);
    speedRow->addWidget(lblSpeed_);
    sbReset_ = new TzvTextSpeedButton(body);
    sbReset_->setObjectName(QStringLiteral("sbResetSpeed"));
    sbReset_->setText(QStringLiteral("Reset"));
    sbReset_->setAccessibleName(QStringLiteral("Reset"));
    sbReset_->setFixedSize(sbReset_->fontMetrics().horizontalAdvance(QStringLiteral("Reset")) + 16, 22);
    // Resets to position 100 / 10 = 10, which is 100 %.
    connect(sbReset_, &QAbstractButton::clicked, this,
            [this] { sldSpeed_->SetPosition(kSpeedDefault / kSpeedStep); });
    speedRow->addWidget(sbReset_);
    grid->addLayout(speedRow);

    grid->addWidget(SectionTitle(QStringLiteral("Intro scan"), body));
    chbIntroScan_ = new QCheckBox(QStringLiteral("Enable intro scan"), body);
    chbIntroScan_->setObjectName(QStringLiteral("chbIntroScan"));
    grid->addWidget(chbIntroScan_);
    auto* introRow = new QHBoxLayout;
    introRow->addWidget(new TzvLabel(QStringLiteral("Start at"), body));
    edIntroStart_ = new QTimeEdit(body);
    edIntroStart_->setObjectName(QStringLiteral("edIntroStart"));
    edIntroStart_->setAccessibleName(QStringLiteral("Start at"));
    edIntroStart_->setDisplayFormat(QStringLiteral("mm:ss"));
    introRow->addWidget(edIntroStart_);
    introRow->addWidget(new TzvLabel(QStringLiteral("duration"), body));
    edIntroDuration_ = new QSpinBox(body);
    edIntroDuration_->setObjectName(QStringLiteral("edIntroDuration"));
    edIntroDuration_->setAccessibleName(QStringLiteral("duration"));
    edIntroDuration_->setRange(0, 99);
    edIntroDuration_->setValue(10);
    introRow->addWidget(edIntroDuration_);
    introRow->addWidget(new TzvLabel(QStringLiteral("sec."), body));
    introRow->addStretch();
    grid->addLayout(introRow);
    // The start and duration fields are usable only while intro scan is on; each change then
    // writes all three intro-scan values at once.
    connect(chbIntroScan_, &QCheckBox::toggled, this, [this](bool on) {
        edIntroStart_->setEnabled(on);
        edIntroDuration_->setEnabled(on);
        WriteIntroScan();
    });
    connect(edIntroStart_, &QTimeEdit::timeChanged, this, &TzvPlayerControlsForm::WriteIntroScan);
    connect(edIntroDuration_, &QSpinBox::valueChanged, this, &TzvPlayerControlsForm::WriteIntroScan);

    grid->addWidget(SectionTitle(QStringLiteral("Backwards play"), body));
    chbBackwards_ = new QCheckBox(QStringLiteral("Play files backwards"), body);
    chbBackwards_->setObjectName(QStringLiteral("chbBackwards"));
    connect(chbBackwards_, &QCheckBox::toggled, this, [this](bool on) {
        if (!constructing_) TzvPlayer::Instance().SetBackWards(on);
    });
    grid->addWidget(chbBackwards_);
    grid->addWidget(
        BoxCaption(QStringLiteral("This disables the CrossFader and IntroScan"), chbBackwards_, body));
    grid->addStretch();
    // Where the right panel is too low for the sections they scroll, rather than being squeezed
    // over each other; across, they take the panel's width as they did without scrolling.
    body->setMinimumWidth(1);
    outer->addWidget(MakeVerticalScroller(body, QStringLiteral("sbPlayerControls"), this), 1);
}

void TzvPlayerControlsForm::ReadValues() {
    chbDBPlay_->setChecked(TzvNewFileProvider::Instance().DBPlay());
    const int speed = TzvPlayer::Instance().Speed();
    // The player's speed is rounded to the nearest step: 125 % gives (125 + 5) / 10 = 13, so the
    // slider sits at 130 %, while the label below still shows the exact 125 %.
    sldSpeed_->SetPosition((speed + kSpeedStep / 2) / kSpeedStep, false);
    SetSpeedText(speed);
    TzvIntroScan& intro = TzvIntroScan::Instance();
    // The intro start is stored in seconds and shown as a time from midnight; for example, 90
    // seconds shows as 01:30.
    edIntroStart_->setTime(QTime(0, 0).addSecs(intro.StartPos()));
    edIntroDuration_->setValue(intro.Duration());
    // setChecked fires toggled only when the state changes. The two lines below therefore set the
    // fields' enabled state even when intro scan was already off.
    chbIntroScan_->setChecked(intro.Active());
    edIntroStart_->setEnabled(intro.Active());
    edIntroDuration_->setEnabled(intro.Active());
    chbBackwards_->setChecked(TzvPlayer::Instance().BackWards());
}

QString TzvPlayerControlsForm::SpeedText() const {
    return lblSpeed_->text();
}

void TzvPlayerControlsForm::SetSpeedText(int percent) {
    lblSpeed_->setText(QStringLiteral("%1%").arg(percent));
}

void TzvPlayerControlsForm::WriteIntroScan() {
    // The guard is needed because ReadValues sets the start and duration fields one at a time, and
    // each setter fires a change signal. Without it, a half-filled form would be written back.
    if (constructing_) return;
    TzvIntroScan& intro = TzvIntroScan::Instance();
    const QTime start = edIntroStart_->time();
    intro.SetActive(chbIntroScan_->isChecked());
    // Only minutes and seconds are read, matching the mm:ss display: 01:30 is stored as 90
    // seconds.
    intro.SetStartPos(start.minute() * 60 + start.second());
    intro.SetDuration(edIntroDuration_->value());
}
