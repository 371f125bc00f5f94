/*
 * Builds and paints the title bar of a gadget panel. The constructor wires both buttons to actions
 * only: the close button triggers the panel's own view action, and the quick-jump menu holds the
 * list that GadgetViewCommands builds from the commands module. SetTitle and Title read and write
 * the label, and paintEvent draws the bar from the palette's highlight colour.
 */
#include "ui/gadgets/GadgetHeader_zv.h"

#include "ui/Commands_zv.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

TzvGadgetHeader::TzvGadgetHeader(const QString& title, QAction* own, const QList<QAction*>& others,
                                 QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), quickJump_(new QToolButton(this)),
      close_(new QToolButton(this)), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("GadgetHeader"));
    title_->setObjectName(QStringLiteral("lblGadgetTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    // HighlightedText matches the highlight-coloured background that paintEvent draws.
    title_->setForegroundRole(QPalette::HighlightedText);

    menu_->addActions(others);
    quickJump_->setObjectName(QStringLiteral("btnQuickJump"));
    quickJump_->setAccessibleName(tr("Other gadgets"));
    quickJump_->setToolTip(tr("Other gadgets"));
    quickJump_->setArrowType(Qt::DownArrow);
    quickJump_->setAutoRaise(true);
    // The menu opens just below the button (no menu indicator beside the arrow).
    connect(quickJump_, &QToolButton::clicked, this,
            [this] { menu_->popup(quickJump_->mapToGlobal(QPoint(0, quickJump_->height()))); });

    close_->setObjectName(QStringLiteral("btnClose"));
    close_->setAccessibleName(tr("Close"));
    close_->setToolTip(tr("Close"));
    close_->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    // Some themes have no "window-close" icon; the button then shows a cross character instead of
    // staying blank.
    if (close_->icon().isNull()) close_->setText(QStringLiteral("\u2715"));
    close_->setAutoRaise(true);
    // With a null own the close button stays unconnected and clicking it does nothing.
    if (own) connect(close_, &QToolButton::clicked, own, &QAction::trigger);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(title_, 1);
    layout->addWidget(quickJump_);
    layout->addWidget(close_);
}

void TzvGadgetHeader::SetTitle(const QString& title) {
    title_->setText(title);
}

QString TzvGadgetHeader::Title() const {
    return title_->text();
}

void TzvGadgetHeader::paintEvent(QPaintEvent*) {
    // A header bar in the skin's highlight colours, so skins reach it through the palette.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor base = palette().color(QPalette::Highlight);
    // Top edge 25% lighter than the highlight colour, bottom edge the plain colour.
    gradient.setColorAt(0, base.lighter(125));
    gradient.setColorAt(1, base);
    painter.fillRect(rect(), gradient);
}

QList<QAction*> GadgetViewCommands(QAction* own) {
    auto& commands = TzvCommandsDataModule::Instance();
    QList<QAction*> list;
    // The order of this list is the order of the menu.
    for (QAction* action : {commands.actViewEqualizer, commands.actViewCompressor, commands.actViewCrossFader,
                            commands.actViewRandomSettings, commands.actViewPlayerControls})
        if (action && action != own) list << action;
    return list;
}
