/*
 * Tests the behaviour shared by all visualisations through a VU meter: how a fade moves alpha to
 * its target, how fade speed and alpha are clamped, and when the frame timer runs. The fade tests
 * attach a VisualTestClock to the meter and advance time by hand, so each paint of the meter is
 * one fade step at a known time. The timer test instead shows a real window and spins the event
 * loop until NeedData has fired. QSignalSpy counts BeforeFade and AfterFade to check that a fade
 * starts and ends exactly once.
 */
#include "visual/VUMeter_zv.h"

#include "TestSupport.h"
#include "VisualTestClock.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(Visualisation, FadeTakesItsSpeedWhateverTheFrameJitter) {
    TzvVUMeter meter;
    VisualTestClock clock(meter);
    meter.SetAlphaValue(0);
    QSignalSpy before(&meter, &TzvBaseVisualisation::BeforeFade);
    QSignalSpy after(&meter, &TzvBaseVisualisation::AfterFade);

    meter.FadeIn();
    EXPECT_EQ(before.count(), 1);
    ASSERT_TRUE(meter.IsFading());
    const quint32 start = clock.Now();
    // Uneven frame gaps, cycled in this order, check that the fade's end depends on elapsed time
    // and not on how many frames were painted.
    const quint32 steps[] = {7, 31, 15, 2, 60, 15, 16};
    int i = 0;
    // The 3000 ms cap ends the loop if the fade never finishes, so the assertions below report the
    // failure instead of hanging.
    while (after.count() == 0 && clock.Now() - start < 3000) {
        meter.grab(); // one paint = one fade step
        // The clock is advanced only while the fade is unfinished, so Now() - start is the time of
        // the frame that ended it.
        if (after.count() == 0) clock.Advance(steps[i++ % 7]);
    }
    ASSERT_EQ(after.count(), 1);
    // The first paint only takes the time; the fade ends on the first frame past 1000 ms.
    EXPECT_GE(clock.Now() - start, 1000u);
    // The largest gap is 60 ms, so the first frame past 1000 ms lands no later than 1000 + 60 =
    // 1060 ms.
    EXPECT_LE(clock.Now() - start, 1060u);
    EXPECT_EQ(meter.Alpha(), 255);
    EXPECT_FALSE(meter.IsFading());
}

TEST(Visualisation, NoFadeWithoutSpeedOrToTheCurrentAlpha) {
    TzvVUMeter meter;
    QSignalSpy before(&meter, &TzvBaseVisualisation::BeforeFade);
    meter.FadeIn(); // already at 255
    meter.FadeTo(255);
    meter.SetFadeSpeed(0);
    meter.FadeOut();
    EXPECT_EQ(before.count(), 0);
    EXPECT_FALSE(meter.IsFading());
    EXPECT_EQ(meter.Alpha(), 255);

    meter.SetFadeSpeed(-500); // stored as its absolute value
    EXPECT_EQ(meter.FadeSpeed(), 500);
    // Alpha is clamped to 0..255: 300 becomes 255 and -4 becomes 0.
    meter.SetAlphaValue(300);
    EXPECT_EQ(meter.Alpha(), 255);
    meter.SetAlphaValue(-4);
    EXPECT_EQ(meter.Alpha(), 0);
}

TEST(Visualisation, FrameTimerRunsOnlyWhileShownEnabledAndOpaque) {
    QWidget window;
    auto* meter = new TzvVUMeter(&window);
    int needs = 0;
    QObject::connect(meter, &TzvBaseVisualisation::NeedData, [&] { ++needs; });
    EXPECT_FALSE(meter->TimerActive()); // not shown yet

    window.show();
    EXPECT_TRUE(meter->TimerActive());
    const int before = needs;
    const auto until = QDeadlineTimer(3000);
    // Spins the event loop in 20 ms slices for up to 3 s until the meter has asked for data three
    // more times.
    while (needs < before + 3 && !until.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(needs, before + 3); // each frame asks for data

    meter->setEnabled(false);
    EXPECT_FALSE(meter->TimerActive());
    meter->setEnabled(true);
    window.showMinimized();
    EXPECT_FALSE(meter->TimerActive());
    window.showNormal();
    EXPECT_TRUE(meter->TimerActive());
    meter->SetAlphaValue(0);
    EXPECT_FALSE(meter->TimerActive());
    meter->FadeIn(); // a fade runs the timer even from alpha 0
    EXPECT_TRUE(meter->TimerActive());
    window.hide();
    meter->StopFade();
    EXPECT_FALSE(meter->TimerActive());
}

TEST(Visualisation, AFadeOffScreenEndsAndStopsTheTimer) {
    TzvVUMeter meter; // never shown
    meter.SetFadeSpeed(30);
    meter.SetAlphaValue(0);
    meter.FadeIn();
    ASSERT_TRUE(meter.TimerActive());
    // The meter is never painted, yet the fade must still reach 255, after which the timer stops.
    EXPECT_TRUE(WaitFor([&] { return !meter.IsFading(); }, 3000));
    EXPECT_EQ(meter.Alpha(), 255);
    EXPECT_FALSE(meter.TimerActive());
}
