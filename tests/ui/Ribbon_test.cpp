#include "ui/ExceptionDisplay_zv.h"
#include "ui/ribbon/Ribbon_zv.h"

#include "core/Errors_zv.h"

#include <QAction>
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
    TzvRibbonButton* other = tools->AddLarge(&hidden);
    ribbon.show();

    // The tip's title and description, escaped for rich text.
    EXPECT_TRUE(button->ScreenTipText().contains(QStringLiteral("<b>Play</b>")));
    EXPECT_TRUE(button->ScreenTipText().contains(QStringLiteral("&lt;Restart&gt; &amp; more.")));
    // Without a tip of its own, the command's hint is the title.
    EXPECT_TRUE(other->ScreenTipText().contains(QStringLiteral("<b>Organize</b>")));

    // A command that is not offered hides its button, and a group with nothing to show hides.
    hidden.setVisible(false);
    ribbon.UpdateGroups();
    EXPECT_TRUE(other->isHidden());
    EXPECT_TRUE(tools->isHidden());
    hidden.setVisible(true);
    ribbon.UpdateGroups();
    EXPECT_FALSE(tools->isHidden());

    EXPECT_EQ(ribbon.TabCount(), 2);
    EXPECT_EQ(ribbon.TabText(1), QStringLiteral("Tools"));
    QSignalSpy collapsed(&ribbon, &TzvRibbon::ShowTabGroupsChanged);
    ribbon.SetShowTabGroups(false);
    EXPECT_TRUE(ribbon.findChild<QStackedWidget*>(QStringLiteral("zvRibbonPages"))->isHidden());
    ribbon.SetShowTabGroups(false);
    EXPECT_EQ(collapsed.count(), 1);
}

TEST(ExceptionDisplay, OnlyTheProgramsOwnErrorsAreShown) {
    QAction sender;
    const EInOutError own(QStringLiteral("Cannot write /music/a.mp3"));
    EXPECT_EQ(ExceptionDisplayText(&sender, own),
              QStringLiteral("QAction raised exception: Cannot write /music/a.mp3\n\rEInOutError"));
    EXPECT_TRUE(ExceptionDisplayText(&sender, std::runtime_error("bad")).isEmpty());
}
