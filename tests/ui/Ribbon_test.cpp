/*
 * Checks the ribbon widgets and the exception text: buttons take their tips and visibility from
 * their QAction, and a group with nothing to show hides. The tab-group switch signals only on a
 * real change. Every visible group of the main ribbon keeps room for its whole caption at three
 * window widths. Only the program's own exception types produce display text.
 */
#include "ui/ExceptionDisplay_zv.h"
#include "ui/ribbon/Ribbon_zv.h"

#include "core/Errors_zv.h"
#include "ui/Commands_zv.h"
#include "ui/MainRibbon_zv.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <gtest/gtest.h>

TEST(Ribbon, ButtonsFollowTheirCommandAndShowScreenTips) {
    TzvRibbon ribbon;
    QAction play(QStringLiteral("&Play"));
    play.setToolTip(QStringLiteral("Play"));
    QAction hidden(QStringLiteral("Organize"));
    TzvRibbonGroup* group = ribbon.AddGroup(QStringLiteral("Start"), QStringLiteral("Player"));
    TzvRibbonButton* button =
        group->AddSmall(&play, {QStringLiteral("Play"), QStringLiteral("Start playback. <Restart> & more.")});
    TzvRibbonGroup* tools = ribbon.AddGroup(QStringLiteral("Tools"), QStringLiteral("Maintenance"));
    // No tip pair is passed here, so the tip title comes from the action's text, as the "Organize"
    // check below expects.
    TzvRibbonButton* other = tools->AddLarge(&hidden);
    ribbon.show();

    // The tip's title and description, escaped for rich text.
    EXPECT_TRUE(button->ScreenTipText().contains(QStringLiteral("<b>Play</b>")));
    // The "<", ">" and "&" in the description must come back as entities, so the description is
    // inserted as escaped text and never as markup.
    EXPECT_TRUE(button->ScreenTipText().contains(QStringLiteral("&lt;Restart&gt; &amp; more.")));
    // Without a tip of its own, the command's hint is the title.
    EXPECT_TRUE(other->ScreenTipText().contains(QStringLiteral("<b>Organize</b>")));

    // A command that is not offered hides its button, and a group with nothing to show hides.
    hidden.setVisible(false);
    // The test calls UpdateGroups itself after each visibility change and only then checks the
    // widgets.
    ribbon.UpdateGroups();
    EXPECT_TRUE(other->isHidden());
    // The "Tools" group holds only this one button, so hiding the button leaves the group empty.
    EXPECT_TRUE(tools->isHidden());
    hidden.setVisible(true);
    ribbon.UpdateGroups();
    EXPECT_FALSE(tools->isHidden());

    // Two groups were added under two different tabs, "Start" and "Tools", so there are two tabs
    // and index 1 is the second one.
    EXPECT_EQ(ribbon.TabCount(), 2);
    EXPECT_EQ(ribbon.TabText(1), QStringLiteral("Tools"));
    QSignalSpy collapsed(&ribbon, &TzvRibbon::ShowTabGroupsChanged);
    ribbon.SetShowTabGroups(false);
    EXPECT_TRUE(ribbon.findChild<QStackedWidget*>(QStringLiteral("zvRibbonPages"))->isHidden());
    // Setting the same value again must not emit a second time, so the spy still counts one.
    ribbon.SetShowTabGroups(false);
    EXPECT_EQ(collapsed.count(), 1);
}

TEST(Ribbon, EveryGroupOfTheMainRibbonShowsItsWholeCaption) {
    {
        QWidget window;
        // The ribbon is parented to the window, so it is destroyed with the window when the inner
        // block ends.
        auto* ribbon = new TzvRibbon(&window);
        BuildMainRibbon(ribbon);
        window.show();
        // The main window's first width, its minimum width, and narrower still.
        for (const int width : {1024, 700, 480}) {
            for (int tab = 0; tab < ribbon->TabCount(); ++tab) {
                ribbon->SetActiveTab(tab);
                // The height comes from the ribbon's own size hint, so only the width varies
                // between rounds.
                window.resize(width, ribbon->sizeHint().height());
                // The ribbon is not in a layout of the window, so it is sized by hand to fill the
                // window.
                ribbon->setGeometry(window.rect());
                // Delivers the queued layout requests so that the group sizes are final before
                // they are measured.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                for (TzvRibbonGroup* group : ribbon->findChildren<TzvRibbonGroup*>()) {
                    // Groups hidden because their commands are not offered are skipped.
                    if (!group->isVisible()) continue;
                    // The failure label is the width and the caption, for example "480 Player".
                    const std::string name = std::to_string(width) + " " + group->Caption().toStdString();
                    auto* caption = group->findChild<QLabel*>(QStringLiteral("zvRibbonGroupCaption"));
                    const QFontMetrics metrics = caption->fontMetrics();
                    // The label's content area must be at least as wide as the full caption text,
                    // so the caption is never clipped.
                    EXPECT_GE(caption->contentsRect().width(), metrics.horizontalAdvance(group->Caption()))
                        << name;
                    EXPECT_GE(caption->contentsRect().height(), metrics.height()) << name;
                    EXPECT_GE(group->width(), group->minimumSizeHint().width()) << name;
                    EXPECT_GE(group->height(), group->minimumSizeHint().height()) << name;
                }
            }
        }
    }
    // Runs only after the window and the ribbon are gone, and frees the commands module singleton.
    TzvCommandsDataModule::Free();
}

TEST(ExceptionDisplay, OnlyTheProgramsOwnErrorsAreShown) {
    QAction sender;
    const EInOutError own(QStringLiteral("Cannot write /music/a.mp3"));
    // The expected text is the sender's class name, " raised exception: ", the message, "\n\r",
    // and then the exception's class name.
    EXPECT_EQ(ExceptionDisplayText(&sender, own),
              QStringLiteral("QAction raised exception: Cannot write /music/a.mp3\n\rEInOutError"));
    // A standard exception that is not one of the program's own types gives empty text.
    EXPECT_TRUE(ExceptionDisplayText(&sender, std::runtime_error("bad")).isEmpty());
}
