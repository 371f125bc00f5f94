/*
 * Builds the random-play panel and keeps it in step with the next-track provider. Each control's
 * signal handler first updates the panel (enabling, ratings text) and, unless Filling() is true,
 * writes the one changed setting to the provider. Load goes the other way, copying every provider
 * setting into the controls. The ratings are a menu of checkable actions behind an eliding
 * drop-down button; an event filter keeps that menu open while the user ticks entries.
 */
#include "ui/gadgets/RandomSettingsFrm.h"

#include "engine/NewFileProvider_zv.h"
#include "ui/Commands_zv.h"
#include "ui/controls/Controls_zv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The ratings box: a drop-down button whose text is cut to its width with "...", so a long
// choice of ratings never widens the narrow panel (the tool tip shows it whole).
class TzvElidingToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override { return NarrowHint(QToolButton::sizeHint()); }
    QSize minimumSizeHint() const override { return NarrowHint(QToolButton::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the painted text is cut; text() keeps the full list for the tool tip and the
        // accessible name.
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, TextWidth());
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    int Indicator() const { return style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this); }
    int TextWidth() const {
        // Room left for text: the width minus the menu indicator and two average characters of
        // padding, never below 0; e.g. width 120, indicator 12, char width 7 gives 120 - 12 - 14 =
        // 94 pixels.
        return std::max(0, width() - Indicator() - 2 * fontMetrics().averageCharWidth());
    }
    QSize NarrowHint(QSize hint) const {
        // The hint is capped at twelve average characters plus the indicator (e.g. 7 * 12 + 12 =
        // 96 pixels), so a long ratings text never asks the layout for more width.
        hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * 12 + Indicator()));
        return hint;
    }
};

} // namespace

TzvRandomSettingsForm::TzvRandomSettingsForm(QWidget* parent)
    : TzvGadgetForm(tr("Random settings"), TzvCommandsDataModule::Instance().actViewRandomSettings,
                    ZM_NEXTTRACKSETTINGSCHANGED, parent) {
    setObjectName(QStringLiteral("RandomSettingsForm"));
    setWindowTitle(tr("Random Settings"));

    randomPlay_ = new QCheckBox(tr("Play files in random order"), this);
    randomPlay_->setObjectName(QStringLiteral("chbRandomPlay"));
    auto* general = new QGroupBox(tr("General"), this);
    (new QVBoxLayout(general))->addWidget(randomPlay_);

    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("cbRandomMode"));
    mode_->addItems({tr("Normal random mode"), tr("Rated random mode")});
    // Room for the longer item, and no more: the panel is narrow.
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The length of the longer item is the minimum contents length, so the combo is just wide
    // enough to show either mode.
    mode_->setMinimumContentsLength(int(tr("Normal random mode").size()));
    mode_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    modeLabel_ = new QLabel(tr("Random mode"), this);
    modeLabel_->setBuddy(mode_);
    ratingsMenu_ = new QMenu(this);
    // The form filters the menu's events so eventFilter can toggle an entry without closing the
    // menu.
    ratingsMenu_->installEventFilter(this);
    // One action per rating in enum order; ratingActions_[i] stands for rating i + 1, which Load
    // and ApplyRatings both rely on.
    for (int rating = rtOutstanding; rating <= rtTerrible; ++rating) {
        QAction* action = ratingsMenu_->addAction(RatingText(rating));
        action->setCheckable(true);
        ratingActions_ << action;
    }
    ratings_ = new TzvElidingToolButton(this);
    ratings_->setObjectName(QStringLiteral("cbRandomRatings"));
    ratings_->setMenu(ratingsMenu_);
    ratings_->setPopupMode(QToolButton::InstantPopup);
    ratings_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ratings_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ratingsLabel_ = new QLabel(tr("Random ratings"), this);
    ratingsLabel_->setBuddy(ratings_);
    help_ =
        new QLabel(tr("Choose between the standard random behavior or the more advanced rated mode"), this);
    help_->setObjectName(QStringLiteral("lblHelp"));
    help_->setWordWrap(true);
    auto* library = new QGroupBox(tr("Muisc Library"), this);
    auto* form = new QFormLayout(library);
    // Each label over its box: side by side they do not fit the narrow panel.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(modeLabel_, mode_);
    form->addRow(ratingsLabel_, ratings_);
    form->addRow(help_);

    queueRandom_ = new QCheckBox(tr("Play Queue in random order"), this);
    queueRandom_->setObjectName(QStringLiteral("chbQueueRandom"));
    auto* queue = new QGroupBox(tr("Queue"), this);
    (new QVBoxLayout(queue))->addWidget(queueRandom_);

    connect(randomPlay_, &QCheckBox::toggled, this, [this](bool on) {
        // The enabling follows the box even while filling, so the panel always matches its own
        // controls.
        UpdateEnabling();
        if (!Filling()) TzvNewFileProvider::Instance().SetRandomPlay(on);
    });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        UpdateEnabling();
        // Index -1 (no current item) is never sent to the provider.
        if (!Filling() && index >= 0)
            TzvNewFileProvider::Instance().SetDBRandomMode(TzvNewFileProvider::TzvRandomMode(index));
    });
    for (QAction* action : ratingActions_)
        connect(action, &QAction::toggled, this, [this] {
            UpdateRatingsText();
            // The whole set of ticked ratings is sent, not just the one toggled action.
            if (!Filling()) ApplyRatings();
        });
    connect(queueRandom_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Filling()) TzvNewFileProvider::Instance().SetQueueRandom(on);
    });

    // Where the right panel is too low for the groups they scroll, rather than being squeezed
    // over each other.
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->addWidget(general);
    groups->addWidget(library);
    groups->addWidget(queue);
    groups->addStretch(1);
    Body()->addWidget(MakeVerticalScroller(content, QStringLiteral("sbRandomSettings"), this), 1);

    // The panel starts with the provider's values without waiting to be shown.
    Fill();
}

QString TzvRandomSettingsForm::RatingsText() const {
    return ratings_->text();
}

void TzvRandomSettingsForm::Load() {
    const TzvNewFileProvider& provider = TzvNewFileProvider::Instance();
    randomPlay_->setChecked(provider.RandomPlay());
    // The combo's item order must match the provider's mode enum, since the index and the mode
    // value are cast to each other.
    mode_->setCurrentIndex(int(provider.DBRandomMode()));
    const TzvRatingTypes ratings = provider.DBRandomRatings();
    for (int i = 0; i < ratingActions_.size(); ++i)
        ratingActions_[i]->setChecked(ratings.Contains(i + 1));
    queueRandom_->setChecked(provider.QueueRandom());
    // Both are called here as well, because a control whose value did not change emits no signal
    // and its handler does not run.
    UpdateRatingsText();
    UpdateEnabling();
}

void TzvRandomSettingsForm::ApplyRatings() {
    quint8 bits = 0;
    for (int i = 0; i < ratingActions_.size(); ++i)
        if (ratingActions_[i]->isChecked()) bits = quint8(bits | (1u << (i + 1)));
    TzvNewFileProvider::Instance().SetDBRandomRatings(TzvRatingTypes::FromByte(bits));
}

void TzvRandomSettingsForm::UpdateRatingsText() {
    QStringList names;
    for (QAction* action : ratingActions_)
        if (action->isChecked()) names << action->text();
    // The names come in menu order, joined by commas.
    ratings_->setText(names.isEmpty() ? tr("No ratings selected") : names.join(QStringLiteral(", ")));
    ratings_->setToolTip(ratings_->text());
    // The tool tip and the accessible name carry the whole list, since the button itself may show
    // it elided.
    ratings_->setAccessibleName(tr("Random ratings") + QStringLiteral(": ") + ratings_->text());
}

void TzvRandomSettingsForm::UpdateEnabling() {
    const bool random = randomPlay_->isChecked();
    // The ratings matter only in rated mode, so they are enabled only when random play is on and
    // the rated mode is chosen.
    const bool rated = random && mode_->currentIndex() == TzvNewFileProvider::rmRated;
    mode_->setEnabled(random);
    modeLabel_->setEnabled(random);
    help_->setEnabled(random);
    ratings_->setEnabled(rated);
    ratingsLabel_->setEnabled(rated);
}

bool TzvRandomSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // The ratings menu is a check list: a click ticks an entry and leaves the menu open.
    if (watched == ratingsMenu_ && event->type() == QEvent::MouseButtonRelease) {
        if (QAction* action =
                ratingsMenu_->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // Toggling emits toggled, so the handler connected in the constructor updates the text
            // and sends the ratings.
            action->toggle();
            // The release is consumed, so the menu neither triggers the action a second time nor
            // closes.
            return true;
        }
    }
    // A release that misses every entry takes the normal path, which closes the menu.
    return TzvGadgetForm::eventFilter(watched, event);
}
