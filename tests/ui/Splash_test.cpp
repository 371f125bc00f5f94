#include "ui/MainFrm.h"
#include "ui/SplashFrm.h"

#include "TestSupport.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

TEST(Splash, SizeClickAndClosingAtTheNextTick) {
    QPointer<TzvSplashForm> splash = new TzvSplashForm;
    splash->show();
    EXPECT_EQ(splash->size(), QSize(375, 208));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(splash->grab().isNull());

    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_FALSE(splash->isVisible());
    ASSERT_FALSE(splash.isNull()); // hidden, not gone: the timer still runs

    // Once the main window shows, the next one-second tick closes and frees it.
    splash->CloseAtNextTick();
    EXPECT_TRUE(WaitFor([&] { return splash.isNull(); }, 3000));
}

TEST(Splash, ClosesByItselfAfterThirtyTicks) {
    // Ticks of 10 ms stand in for seconds.
    QPointer<TzvSplashForm> splash = new TzvSplashForm(nullptr, 10);
    splash->show();
    int lastCount = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (splash) lastCount = splash->Count();
        return splash.isNull();
    }));
    EXPECT_GE(lastCount, 29);
}

TEST(MainForm, Caption) {
    TzvMainForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zevo - Enjoy Music!"));
    EXPECT_FALSE(form.isVisible());
}
