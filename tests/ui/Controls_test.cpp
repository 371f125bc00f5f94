/*
 * Tests the slider, the text speed button and the base form. The slider is checked at two levels:
 * the static mapping between offset and position, and whole sliders from MakeSlider driven by
 * mouse events. ChangeLog records their Changed signals as pairs of position and tracking flag;
 * the flag is true for moves during a drag and false for setters, clicks and releases. The button
 * tests check when a click is emitted and when a toggle holds, and the form test checks that
 * closing waits for FinishCreating.
 */
#include "ui/BaseForm_zv.h"
#include "ui/controls/Buttons_zv.h"
#include "ui/controls/Controls_zv.h"
#include "ui/controls/Slider_zv.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The lambda captures this, so a log must not be copied or moved once it is built.
struct ChangeLog {
    explicit ChangeLog(TzvSlider& slider) {
        QObject::connect(&slider, &TzvSlider::Changed, [this](int p, bool t) { events.push_back({p, t}); });
    }
    std::vector<std::pair<int, bool>> events;
};

using Change = std::pair<int, bool>;

// A horizontal slider 145 pixels long with the default 10-pixel thumb: 135 pixels of travel.
std::unique_ptr<TzvSlider> MakeSlider(TzvSliderOrientation orientation) {
    auto slider = std::make_unique<TzvSlider>();
    slider->SetOrientation(orientation);
    slider->SetRange(0, 100);
    if (orientation == TzvSliderOrientation::slHorizontal)
        slider->resize(145, 14);
    else
        slider->resize(14, 145);
    slider->show();
    return slider;
}

} // namespace

// Worked cases: 100/135*67 = 49.63 gives 50. The shifted range gives 50 + 250/250*100 = 150.
// Vertically, offset 68 from the top is 67 from the bottom, again 50. A travel of 0 leaves the
// position at Min.
TEST(Slider, MapsBetweenOffsetAndPosition) {
    // Expected values worked out by hand: position = min + round((max - min) / travel * offset),
    // halves to even; vertical sliders count the offset from the top.
    struct Case {
        const char* name;
        int min, max, travel, offset;
        bool vertical;
        int position;
    };
    const Case cases[] = {
        {"end of travel is Max", 0, 100, 135, 135, false, 100},
        {"start of travel is Min", 0, 100, 135, 0, false, 0},
        {"middle rounds 49.63 up", 0, 100, 135, 67, false, 50},
        {"offset below 0 clamps", 0, 100, 135, -20, false, 0},
        {"offset beyond travel clamps", 0, 100, 135, 400, false, 100},
        {"shifted range", 50, 300, 250, 100, false, 150},
        {"vertical top is Max", 0, 100, 135, 0, true, 100},
        {"vertical bottom is Min", 0, 100, 135, 135, true, 0},
        {"vertical middle", 0, 100, 135, 68, true, 50},
        {"no travel stays at Min", 0, 100, 0, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TzvSlider::PositionForOffset(c.offset, c.min, c.max, c.travel, c.vertical), c.position);
    }

    // OffsetForPosition is the inverse: Max sits at the far end horizontally and at offset 0
    // vertically.
    EXPECT_EQ(TzvSlider::OffsetForPosition(100, 0, 100, 135, false), 135);
    EXPECT_EQ(TzvSlider::OffsetForPosition(0, 0, 100, 135, false), 0);
    EXPECT_EQ(TzvSlider::OffsetForPosition(100, 0, 100, 135, true), 0);
    EXPECT_EQ(TzvSlider::OffsetForPosition(0, 0, 100, 135, true), 135);
    EXPECT_EQ(TzvSlider::OffsetForPosition(7, 7, 7, 135, false), 0); // empty range stays on the track
}

// Out-of-range positions clamp and report with tracking false, and position 100 puts the thumb at
// offset 135. Shrinking the range pulls the position inside it and reports that. Widening the
// range back around 70 emits nothing, and SetPosition with false is silent, so the log stays at
// five events.
TEST(Slider, ClampsPositionAndReclampsOnNewRange) {
    auto slider = MakeSlider(TzvSliderOrientation::slHorizontal);
    ChangeLog log(*slider);
    EXPECT_EQ(slider->Travel(), 135);

    slider->SetPosition(500);
    EXPECT_EQ(slider->Position(), 100);
    EXPECT_EQ(slider->Thumb()->x(), 135);
    slider->SetPosition(-3);
    EXPECT_EQ(slider->Position(), 0);
    slider->SetPosition(80);
    slider->SetMax(60); // re-clamps
    EXPECT_EQ(slider->Position(), 60);
    slider->SetMin(70);
    EXPECT_EQ(slider->Position(), 70);
    EXPECT_EQ(log.events,
              (std::vector<Change>{{100, false}, {0, false}, {80, false}, {60, false}, {70, false}}));

    slider->SetRange(0, 100);
    slider->SetPosition(75, false); // silent
    EXPECT_EQ(slider->Position(), 75);
    EXPECT_EQ(log.events.size(), 5u);
}

// Points are in thumb coordinates, so a 67-pixel move right is offset 67, position 50. A move only
// across the slider keeps 50 and emits nothing, and a move past the end clamps to 100. Release
// reports the final position again with tracking false.
TEST(Slider, DraggingReportsNewPositionsWhileTrackingAndOnceOnRelease) {
    auto slider = MakeSlider(TzvSliderOrientation::slHorizontal);
    ChangeLog log(*slider);
    TzvThumbButton* thumb = slider->Thumb();

    SendMouse(thumb, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(slider->IsTracking());
    SendMouse(thumb, QEvent::MouseMove, {5 + 67, 5});
    SendMouse(thumb, QEvent::MouseMove, {5 + 67, 9});  // across the slider only: same position
    SendMouse(thumb, QEvent::MouseMove, {5 + 500, 5}); // beyond the end: clamped
    SendMouse(thumb, QEvent::MouseButtonRelease, {5 + 500, 5});
    EXPECT_FALSE(slider->IsTracking());
    EXPECT_EQ(log.events, (std::vector<Change>{{50, true}, {100, true}, {100, false}}));
    EXPECT_EQ(thumb->x(), 135);

    // A press and release without a move still reports the position once.
    log.events.clear();
    SendMouse(thumb, QEvent::MouseButtonPress, {5, 5});
    SendMouse(thumb, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(log.events, (std::vector<Change>{{100, false}}));
}

// A vertical thumb at position 0 sits at the bottom, y 135, and dragging it up 67 pixels reaches
// 50.
TEST(Slider, VerticalSliderHasItsMaximumAtTheTop) {
    auto slider = MakeSlider(TzvSliderOrientation::slVertical);
    ChangeLog log(*slider);
    EXPECT_EQ(slider->Thumb()->y(), 135); // position 0 at the bottom

    SendMouse(slider->Thumb(), QEvent::MouseButtonPress, {5, 5});
    SendMouse(slider->Thumb(), QEvent::MouseMove, {5, 5 - 67});
    SendMouse(slider->Thumb(), QEvent::MouseButtonRelease, {5, 5 - 67});
    EXPECT_EQ(log.events, (std::vector<Change>{{50, true}, {50, false}}));
    EXPECT_EQ(slider->Thumb()->y(), 67); // offset round(67.5) = 68 from the bottom

    SendMouse(slider.get(), QEvent::MouseButtonPress, {7, 5}); // thumb middle under the cursor: offset 0
    EXPECT_EQ(slider->Position(), 100);
}

// A press on the track reports with tracking false. Read-only ignores both track presses and thumb
// drags. A disabled slider ignores presses and hides its thumb, so the log keeps its one event.
TEST(Slider, TrackClickCentresTheThumbUnlessReadOnlyOrDisabled) {
    auto slider = MakeSlider(TzvSliderOrientation::slHorizontal);
    ChangeLog log(*slider);

    SendMouse(slider.get(), QEvent::MouseButtonPress, {72, 7}); // offset 72 - 5 = 67
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_EQ(log.events, (std::vector<Change>{{50, false}}));

    slider->SetReadOnly(true);
    SendMouse(slider.get(), QEvent::MouseButtonPress, {140, 7});
    SendMouse(slider->Thumb(), QEvent::MouseButtonPress, {5, 5});
    SendMouse(slider->Thumb(), QEvent::MouseMove, {60, 5});
    SendMouse(slider->Thumb(), QEvent::MouseButtonRelease, {60, 5});
    EXPECT_EQ(slider->Position(), 50);

    slider->SetReadOnly(false);
    slider->setEnabled(false);
    SendMouse(slider.get(), QEvent::MouseButtonPress, {140, 7});
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_FALSE(slider->Thumb()->isVisible()); // no thumb while disabled
    EXPECT_EQ(log.events.size(), 1u);
}

// The button sizes itself to 22x22, and a press makes it down and hot. clicked is emitted only on
// a release inside while enabled. SetToggled has an effect only while SetCanToggle is on, and
// turning that off clears the toggle.
TEST(TextSpeedButton, ClicksOnReleaseInsideOnlyAndShowsToggleWhenAllowed) {
    TzvTextSpeedButton button;
    button.setText(QStringLiteral("▶"));
    button.show();
    EXPECT_EQ(button.size(), QSize(22, 22));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    SendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(button.isDown());
    EXPECT_TRUE(button.IsHot());
    SendMouse(&button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(clicks.count(), 1);

    // Pressed, dragged off and released outside: no click.
    SendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    SendMouse(&button, QEvent::MouseMove, {40, 10});
    SendMouse(&button, QEvent::MouseButtonRelease, {40, 10});
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button.isDown());

    button.setEnabled(false);
    SendMouse(&button, QEvent::MouseButtonPress, {10, 10});
    SendMouse(&button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button.grab().isNull()); // embossed caption paints

    button.SetToggled(true);
    EXPECT_FALSE(button.IsToggled()); // cannot toggle
    button.SetCanToggle(true);
    button.SetToggled(true);
    EXPECT_TRUE(button.IsToggled());
    button.SetCanToggle(false);
    EXPECT_FALSE(button.IsToggled());
}

// close is refused while the form is still being created. After FinishCreating it succeeds and the
// form deletes itself by a deferred delete, so posted DeferredDelete events must be sent before
// the QPointer reads null.
TEST(BaseForm, RefusesToCloseWhileBeingCreated) {
    QPointer<TzvBaseForm> form = new TzvBaseForm;
    form->show();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    form->FinishCreating();
    EXPECT_TRUE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()); // freed when closed
}
