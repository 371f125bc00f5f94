/*
 * Builds a ribbon command bar out of Qt widgets. TzvRibbon stacks a top row (application menu
 * button and quick-access buttons), a tab bar and a QStackedWidget holding one scrolling page per
 * tab; AddGroup keeps page index and tab index equal. Each TzvRibbonGroup frame lays large buttons
 * side by side and stacks small ones in grid columns of three above a caption row. Every
 * TzvRibbonButton follows its QAction's visibility and icon through the action's changed signal
 * and shows an HTML screen tip in place of the plain tool tip. Groups do not re-check themselves;
 * UpdateGroups asks each group to hide when none of its members is shown.
 */
#include "ui/ribbon/Ribbon_zv.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Image edge in pixels for large buttons; small and quick-access buttons use kSmallImage.
constexpr int kLargeImage = 32;
constexpr int kSmallImage = 16;
// Rows in one column of small buttons; AddSmall opens a new column once a column holds this many.
constexpr int kSmallPerColumn = 3;

// One tab's row of groups. The groups keep their widths (a caption is never cut): on a window
// too narrow for them the row scrolls sideways, and the page grows by the scroll bar then.
class TzvRibbonPage : public QScrollArea {
public:
    // widgetResizable lets the group row stretch over a wide window. The vertical bar stays off
    // because Height already reserves room for everything.
    explicit TzvRibbonPage(QWidget* content, QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("zvRibbonPage"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
    }
    // Preferred width is the content's own; the height adds the horizontal bar only while the page
    // scrolls, so the bar never covers the groups.
    QSize sizeHint() const override { return {widget()->sizeHint().width(), Height(widget()->sizeHint())}; }
    // A minimum width of 0 lets the page get narrower than its groups, which then scroll instead
    // of being squeezed.
    QSize minimumSizeHint() const override { return {0, Height(widget()->minimumSizeHint())}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const bool scrolled = scrolls_;
        // For example, a content minimum of 600 and a new width of 500 turns scrolling on, and
        // Height then adds the bar's height.
        scrolls_ = event->size().width() < widget()->minimumSizeHint().width();
        QScrollArea::resizeEvent(event);
        // updateGeometry runs only when scrolling switches on or off, so the stack re-reads
        // sizeHint and the page grows or shrinks by the bar's height.
        if (scrolls_ != scrolled) updateGeometry();
    }

private:
    int Height(const QSize& content) const {
        return content.height() + (scrolls_ ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    bool scrolls_ = false;
};

} // namespace

// ---- TzvRibbonButton

TzvRibbonButton::TzvRibbonButton(QWidget* parent) : QToolButton(parent) {
    // Flat until the pointer hovers over it.
    setAutoRaise(true);
}

void TzvRibbonButton::Bind(QAction* action) {
    setDefaultAction(action);
    // The name comes from the action's, e.g. an action named "actPlay" gives "rb_actPlay".
    setObjectName(QStringLiteral("rb_") + action->objectName());
    // Runs once now and again on each changed signal. The accessible name prefers the tool tip
    // over the text. A command with no icon switches the button to text-only so its caption shows,
    // and an icon added later does not switch it back.
    auto follow = [this, action] {
        setVisible(action->isVisible());
        setAccessibleName(action->toolTip().isEmpty() ? action->text() : action->toolTip());
        if (action->icon().isNull() && toolButtonStyle() != Qt::ToolButtonTextOnly)
            setToolButtonStyle(Qt::ToolButtonTextOnly);
    };
    // With this as context the connection ends when the button is destroyed.
    connect(action, &QAction::changed, this, follow);
    follow();
}

// The title falls back from the screen tip's title to the action's tool tip to the button text.
// Both parts are HTML-escaped, pre-wrap keeps the description's line breaks, and the <qt> wrapper
// makes QToolTip render the result as rich text.
QString TzvRibbonButton::ScreenTipText() const {
    QString title = tip_.Title;
    if (title.isEmpty() && defaultAction()) title = defaultAction()->toolTip();
    if (title.isEmpty()) title = text();
    QString html = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>");
    if (!tip_.Description.isEmpty())
        html += QStringLiteral("<p style='white-space:pre-wrap'>") + tip_.Description.toHtmlEscaped() +
                QStringLiteral("</p>");
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

bool TzvRibbonButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Returning true stops QToolButton from also showing its plain tool tip.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ScreenTipText(), this);
        return true;
    }
    return QToolButton::event(event);
}

// ---- TzvRibbonGroup

TzvRibbonGroup::TzvRibbonGroup(const QString& caption, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("zvRibbonGroup"));
    setFrameShape(QFrame::StyledPanel);
    // The items row gets stretch 1, so extra height goes to the buttons and the caption stays at
    // the bottom.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 1);
    outer->setSpacing(1);
    items_ = new QHBoxLayout;
    items_->setSpacing(2);
    outer->addLayout(items_, 1);
    // Caption label, stretched, with room on its right for AddCaptionButton.
    captionRow_ = new QHBoxLayout;
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("zvRibbonGroupCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    captionRow_->addWidget(caption_, 1);
    outer->addLayout(captionRow_);
    setAccessibleName(caption);
}

// A gap-free grid appended at the end of the items row; the row counter restarts at 0.
void TzvRibbonGroup::NewColumn() {
    column_ = new QGridLayout;
    column_->setSpacing(0);
    column_->setContentsMargins(0, 0, 0, 0);
    items_->addLayout(column_);
    columnRows_ = 0;
}

// Large buttons expand to the items row's height, while small ones keep a fixed height. Each one
// is recorded in members_ so that UpdateVisibility counts it.
TzvRibbonButton* TzvRibbonGroup::NewButton(QAction* action, const TzvScreenTip& tip, bool large) {
    auto* button = new TzvRibbonButton(this);
    button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    const int image = large ? kLargeImage : kSmallImage;
    button->setIconSize(QSize(image, image));
    button->setSizePolicy(QSizePolicy::Preferred, large ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    button->Bind(action);
    button->SetScreenTip(tip);
    members_.append(button);
    return button;
}

TzvRibbonButton* TzvRibbonGroup::AddLarge(QAction* action, const TzvScreenTip& tip) {
    TzvRibbonButton* button = NewButton(action, tip, true);
    items_->addWidget(button);
    // A null column_ makes the next small button open a fresh column after this one, so the adding
    // order is kept on screen.
    column_ = nullptr;
    return button;
}

TzvRibbonButton* TzvRibbonGroup::AddSmall(QAction* action, const TzvScreenTip& tip) {
    // Three small buttons fill rows 0 to 2; the fourth finds columnRows_ equal to 3 and opens a
    // new column.
    if (!column_ || columnRows_ == kSmallPerColumn) NewColumn();
    TzvRibbonButton* button = NewButton(action, tip, false);
    column_->addWidget(button, columnRows_++, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch on row 3, below the last button slot, keeps a column of one or two buttons at
    // the top.
    column_->setRowStretch(kSmallPerColumn, 1);
    return button;
}

void TzvRibbonGroup::AddWidget(QWidget* widget) {
    // Reparenting makes the group own and delete the widget.
    widget->setParent(this);
    items_->addWidget(widget, 0, Qt::AlignTop);
    column_ = nullptr;
    members_.append(widget);
}

// Separators are not in members_, so they never keep a group visible.
void TzvRibbonGroup::AddSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    items_->addWidget(line);
    column_ = nullptr;
}

// Not bound to an action and not in members_: the caller connects clicked, and this button alone
// does not keep the group shown.
TzvRibbonButton* TzvRibbonGroup::AddCaptionButton(const QString& hint, const TzvScreenTip& tip) {
    auto* button = new TzvRibbonButton(this);
    button->setObjectName(QStringLiteral("zvCaptionButton"));
    button->setText(QStringLiteral("\u2198"));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->SetScreenTip(tip);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    captionRow_->addWidget(button, 0, Qt::AlignRight | Qt::AlignBottom);
    return button;
}

void TzvRibbonGroup::SetCaption(const QString& caption) {
    caption_->setText(caption);
    setAccessibleName(caption);
}

QString TzvRibbonGroup::Caption() const {
    return caption_->text();
}

void TzvRibbonGroup::UpdateVisibility() {
    // A group with no members counts as showing. Otherwise one member that is not hidden is
    // enough. isHidden reads the member's own flag, so a group that is already hidden can still
    // show itself again.
    bool any = members_.isEmpty();
    for (QWidget* member : members_) {
        if (!member->isHidden()) any = true;
    }
    setVisible(any);
}

// ---- TzvRibbon

TzvRibbon::TzvRibbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zvRibbon"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 1, 2, 0);
    top->setSpacing(2);
    auto* appButton = new QToolButton(this);
    appButton->setObjectName(QStringLiteral("zvApplicationButton"));
    appButton->setText(QStringLiteral("Zevo"));
    appButton->setAccessibleName(QStringLiteral("Application menu"));
    appButton->setPopupMode(QToolButton::InstantPopup);
    // The menu is parented to the application button and is deleted with it.
    appMenu_ = new QMenu(appButton);
    appMenu_->setObjectName(QStringLiteral("zvApplicationMenu"));
    appButton->setMenu(appMenu_);
    top->addWidget(appButton);
    // Row filled by AddQuickAccess; the stretch after it keeps the quick buttons left.
    quick_ = new QHBoxLayout;
    quick_->setSpacing(0);
    top->addLayout(quick_);
    top->addStretch(1);
    outer->addLayout(top);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(2, 0, 2, 0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("zvRibbonTabs"));
    tabs_->setDrawBase(false);
    // Tabs keep their natural width with no scroll buttons and no eliding, so every tab caption
    // shows whole.
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    collapse_ = new QToolButton(this);
    collapse_->setObjectName(QStringLiteral("zvRibbonCollapse"));
    collapse_->setAutoRaise(true);
    collapse_->setAccessibleName(QStringLiteral("Show or hide the ribbon groups"));
    collapse_->setToolTip(collapse_->accessibleName());
    tabRow->addWidget(collapse_);
    help_ = new TzvRibbonButton(this);
    help_->setObjectName(QStringLiteral("zvRibbonHelp"));
    help_->setIcon(QIcon::fromTheme(QStringLiteral("help-browser")));
    help_->setText(QStringLiteral("?"));
    help_->setAccessibleName(QStringLiteral("Help"));
    tabRow->addWidget(help_);
    outer->addLayout(tabRow);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("zvRibbonPages"));
    outer->addWidget(pages_);

    // Tab i shows page i, since AddGroup always adds the page and the tab together.
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    connect(tabs_, &QTabBar::tabBarDoubleClicked, this, [this] { SetShowTabGroups(!showTabGroups_); });
    connect(collapse_, &QToolButton::clicked, this, [this] { SetShowTabGroups(!showTabGroups_); });
    // Sets the arrow and page visibility at start. showTabGroups_ is already true, so no signal is
    // emitted.
    SetShowTabGroups(true);
}

TzvRibbonButton* TzvRibbon::AddQuickAccess(QAction* action, const TzvScreenTip& tip) {
    auto* button = new TzvRibbonButton(this);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kSmallImage, kSmallImage));
    button->Bind(action);
    // Commands without an image show their caption here, not an empty square.
    if (action->icon().isNull()) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->SetScreenTip(tip);
    quick_->addWidget(button);
    return button;
}

TzvRibbonGroup* TzvRibbon::AddGroup(const QString& tab, const QString& caption) {
    // Looks up the tab by exact text; if two tabs share the text, the last one wins.
    int index = -1;
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabText(i) == tab) index = i;
    }
    if (index < 0) {
        // The page takes a bare widget because setWidget gives the scroll area ownership. The
        // trailing stretch keeps groups packed to the left.
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(3);
        row->addStretch(1);
        pages_->addWidget(new TzvRibbonPage(content, pages_));
        index = tabs_->addTab(tab);
    }
    // Relies on every page being a TzvRibbonPage whose content layout is the QHBoxLayout built
    // above.
    QWidget* content = static_cast<QScrollArea*>(pages_->widget(index))->widget();
    auto* row = static_cast<QHBoxLayout*>(content->layout());
    auto* group = new TzvRibbonGroup(caption, content);
    // Inserted before the trailing stretch, so groups appear in the order they were added.
    row->insertWidget(row->count() - 1, group);
    groups_.append(group);
    return group;
}

int TzvRibbon::TabCount() const {
    return tabs_->count();
}
QString TzvRibbon::TabText(int index) const {
    return tabs_->tabText(index);
}
int TzvRibbon::ActiveTab() const {
    return tabs_->currentIndex();
}
void TzvRibbon::SetActiveTab(int index) {
    tabs_->setCurrentIndex(index);
}

void TzvRibbon::SetShowTabGroups(bool show) {
    // Visibility and arrow are applied on every call; the signal fires only on a real change.
    const bool changed = show != showTabGroups_;
    showTabGroups_ = show;
    pages_->setVisible(show);
    collapse_->setArrowType(show ? Qt::UpArrow : Qt::DownArrow);
    if (changed) emit ShowTabGroupsChanged(show);
}

// Call after commands change visibility so empty groups drop out and returning ones reappear.
void TzvRibbon::UpdateGroups() {
    for (TzvRibbonGroup* group : groups_)
        group->UpdateVisibility();
}
