// The gadget panels (equalizer, cross-fader, random settings) as a user works them: what a
// control does reaches the engine object, and the object's state shows in the panel.
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/CrossFader_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "ui/Commands_zv.h"
#include "ui/controls/Slider_zv.h"
#include "ui/gadgets/CrossFaderFrm.h"
#include "ui/gadgets/EqualizerFrm.h"
#include "ui/gadgets/GadgetHeader_zv.h"
#include "ui/gadgets/RandomSettingsFrm.h"
#include "ui/gadgets/ScaleSlider_zv.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
/// A private home with fresh engine objects for each test.
class GadgetTest : public ::testing::Test {
protected:
    // Settings saving is off for each test and turned back on in TearDown.
    void SetUp() override { SetSettingsSaving(false); }
    void TearDown() override {
        // Freeing all singletons gives the next test fresh engine objects, so settings changed
        // here do not leak into it.
        TzvSingletons::FreeAll();
        SetSettingsSaving(true);
    }
    /// Lets posted messages (Changed, ZM_...CHANGED) arrive.
    static void Settle() {
        // The condition never holds, so each call spends the whole 60 ms in WaitFor, which gives
        // posted messages time to be delivered.
        WaitFor([] { return false; }, 60);
    }
    /// Shows a panel at the size of a gadget area, so its sliders have room to travel.
    static void ShowPanel(QWidget& panel) {
        // Without this size the sliders would be too short, and the pixel offsets Drag computes
        // would not reach the wanted positions.
        panel.resize(420, 330);
        panel.show();
        Settle();
    }

    // Reports the missing name as a failure and returns null, so the caller's next use of it
    // crashes the test.
    template <class T> static T* Child(QWidget* form, const char* name) {
        T* child = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    /// Presses a slider's thumb, drags it to position and (release) lets it go, as a mouse would.
    static void Drag(TzvScaleSlider* scale, int position, bool release = true) {
        TzvSlider* slider = scale->Slider();
        // Converts the wanted position into the thumb's pixel offset along the track.
        const int target =
            TzvSlider::OffsetForPosition(position, slider->Min(), slider->Max(), slider->Travel(), true);
        const QPoint from(3, 3);
        // The mouse moves only vertically, by the target minus the current offset. For example, a
        // thumb at offset 40 with a target of 100 is dragged from (3,3) to (3,63).
        const QPoint to = from + QPoint(0, target - slider->ThumbOffset());
        Mouse(slider->Thumb(), QEvent::MouseButtonPress, from);
        Mouse(slider->Thumb(), QEvent::MouseMove, to);
        // With release false the button stays held, so a test can check what the panel shows in
        // the middle of a drag.
        if (release) Release(scale, to);
    }
    static void Release(TzvScaleSlider* scale, QPoint at = {3, 3}) {
        Mouse(scale->Slider()->Thumb(), QEvent::MouseButtonRelease, at);
    }
    static void Mouse(QWidget* widget, QEvent::Type type, QPoint local) {
        // Press and move events report the left button held; a release reports no buttons, as a
        // real mouse does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::LeftButton, held,
                          Qt::NoModifier);
        // sendEvent delivers the event synchronously, so the slider has handled it before Drag
        // returns.
        QApplication::sendEvent(widget, &event);
    }

    TestHome home_;
};

// The result is dereferenced without a check, so the equalizer effect must be registered.
TzvEqualizer& Equalizer() {
    return *TzvFXItems::Instance().FindEffect<TzvEqualizer>();
}
TzvPreAmp& PreAmp() {
    return *TzvDSPItems::Instance().FindProcessor<TzvPreAmp>();
}

// Returns null when no action has that text; callers trigger the result directly.
QAction* PresetAction(TzvEqualizerForm& form, const QString& name) {
    for (QAction* action : form.PresetMenu()->actions())
        if (action->text() == name) return action;
    return nullptr;
}
QString Ticked(TzvEqualizerForm& form) {
    // The texts of all checked actions are joined, so an empty result means none is ticked and
    // "Jazz" means only Jazz is.
    QString ticked;
    for (QAction* action : form.PresetMenu()->actions())
        if (action->isChecked()) ticked += action->text();
    return ticked;
}
} // namespace

TEST_F(GadgetTest, EqualizerBandSliderWritesOnReleaseAndTurnsThePresetCustom) {
    TzvPreAmp& preAmp = PreAmp();
    // The equalizer starts off, so the band sliders start disabled.
    Equalizer().SetActive(false);
    Settle();
    TzvEqualizerForm form;
    ShowPanel(form);
    auto* band3 = Child<TzvScaleSlider>(&form, "slBand3");
    auto* onOff = Child<QCheckBox>(&form, "chbOnOff");
    auto* value = Child<QLabel>(&form, "lblValue");
    EXPECT_FALSE(band3->isEnabled()); // off: the bands rest

    onOff->click();
    EXPECT_TRUE(Equalizer().Active());
    EXPECT_TRUE(band3->isEnabled());

    // While the button is held, only the value label follows the thumb.
    Drag(band3, 7, false);
    EXPECT_EQ(value->text(), QStringLiteral("+7dB"));
    EXPECT_EQ(Equalizer().Band(3).Gain, 0); // nothing written while dragging
    // Releasing writes the gain, switches the preset to custom and clears the label.
    Release(band3);
    EXPECT_EQ(Equalizer().Band(3).Gain, 7);
    EXPECT_EQ(Equalizer().Preset(), TzvEqualizer::kCustom);
    EXPECT_EQ(value->text(), QString());
    // The caption follows a posted message, so it is checked after Settle.
    Settle();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Equalizer - Custom"));
    // Custom has no menu entry, so nothing is ticked.
    EXPECT_EQ(Ticked(form), QString());

    // A key on a slider counts as a release too; negative values carry their sign.
    auto* band0 = Child<TzvScaleSlider>(&form, "slBand0");
    // Key events reach only the widget that has focus.
    band0->Slider()->setFocus();
    // Key_Down lowers band 0 by one, from its default gain of 2 to 1, and writes it as a release
    // would.
    QTest::keyClick(band0->Slider(), Qt::Key_Down);
    EXPECT_EQ(Equalizer().Band(0).Gain, 1); // default gains 2;1;-1;...
    EXPECT_EQ(TzvEqualizerForm::GainText(-5), QStringLiteral("-5dB"));
    EXPECT_EQ(TzvEqualizerForm::GainText(0), QStringLiteral("0dB"));

    // The pre-amp slider runs 0..24 for -12..+12 dB and writes the level silently.
    MessageRecorder recorder;
    // The pre-amp slider's position 20 becomes 20 - 12 = 8 dB.
    Drag(Child<TzvScaleSlider>(&form, "slPreAmp"), 20);
    EXPECT_EQ(preAmp.Level(), 8);
    Settle();
    // Writing the level silently means no ZM_PREAMPCHANGED message is posted.
    EXPECT_EQ(recorder.Count(ZM_PREAMPCHANGED), 0);
}

TEST_F(GadgetTest, EqualizerPresetMenuSetsAllBandsAndShowsItsState) {
    TzvPreAmp& preAmp = PreAmp();
    Equalizer().SetActive(false);
    Settle();
    TzvEqualizerForm form;
    ShowPanel(form);
    // The assertion guards the index lookups that follow.
    ASSERT_EQ(form.PresetMenu()->actions().size(), 12); // ten presets, a separator, "Reset"
    EXPECT_TRUE(form.PresetMenu()->actions()[10]->isSeparator());
    EXPECT_EQ(form.PresetMenu()->actions()[11]->text(), QStringLiteral("Reset"));

    // Choosing a preset also turns the equalizer on and ticks its box.
    PresetAction(form, QStringLiteral("Jazz"))->trigger();
    EXPECT_EQ(Equalizer().Gains(), QStringLiteral("0;0;0;3;3;3;0;2;4;4"));
    EXPECT_TRUE(Equalizer().Active());
    EXPECT_TRUE(Child<QCheckBox>(&form, "chbOnOff")->isChecked());
    Settle();
    const int jazz[] = {0, 0, 0, 3, 3, 3, 0, 2, 4, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Child<TzvScaleSlider>(&form, QStringLiteral("slBand%1").arg(i).toLatin1())->Position(),
                  jazz[i])
            << i;
    // The Jazz preset also sets the pre-amp to 4 dB, which is slider position 4 + 12.
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slPreAmp")->Position(), 4 + 12);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Equalizer - Jazz"));
    EXPECT_EQ(Ticked(form), QStringLiteral("Jazz"));

    // The current preset again sends nothing.
    MessageRecorder recorder;
    // Choosing the preset that is already current posts no ZM_EQUALIZERCHANGED message.
    PresetAction(form, QStringLiteral("Jazz"))->trigger();
    Settle();
    EXPECT_EQ(recorder.Count(ZM_EQUALIZERCHANGED), 0);

    // "Reset": everything flat, the equalizer stays on, the caption is bare and nothing ticked.
    PresetAction(form, QStringLiteral("Reset"))->trigger();
    Settle();
    EXPECT_EQ(Equalizer().Gains(), QStringLiteral("0;0;0;0;0;0;0;0;0;0"));
    EXPECT_EQ(preAmp.Level(), 0);
    // Position 12 is 0 dB on the 0..24 scale.
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slPreAmp")->Position(), 12);
    EXPECT_TRUE(Equalizer().Active());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Equalizer"));
    EXPECT_EQ(Ticked(form), QString());
}

TEST_F(GadgetTest, EqualizerPanelFollowsTheObjectWithoutWritingBack) {
    TzvPreAmp& preAmp = PreAmp();
    TzvEqualizerForm form;
    ShowPanel(form);
    Settle();
    // The change is made straight on the object, and the panel must follow it through the messages
    // it receives.
    Equalizer().ApplyPreset(1); // Rock, from elsewhere (automation, the tool)
    Settle();
    // Band 9's gain under the Rock preset is 4.
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slBand9")->Position(), 4);
    EXPECT_EQ(Ticked(form), QStringLiteral("Rock"));

    Equalizer().SetGains(QStringLiteral("1;2;3;4;5;6;7;8;9;10"));
    preAmp.SetLevel(-6);
    Settle();
    // Band 4 takes the fifth value of the string, 5, and a pre-amp level of -6 is slider position
    // -6 + 12 = 6.
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slBand4")->Position(), 5);
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slPreAmp")->Position(), 6);
    // The reload moved the sliders without turning the preset custom.
    EXPECT_EQ(Equalizer().Preset(), 1);
    EXPECT_EQ(preAmp.Level(), -6);
}

TEST_F(GadgetTest, CrossFaderControlsReachTheFaderAndItsStateShows) {
    TzvCrossFader& fader = TzvCrossFader::Instance();
    fader.SetActive(true);
    fader.SetSmartMode(false);
    Settle();
    TzvCrossFaderForm form;
    ShowPanel(form);
    auto* onOff = Child<QCheckBox>(&form, "chbOnOff");
    auto* smart = Child<QCheckBox>(&form, "chbSmartMode");
    auto* fadeOut = Child<TzvScaleSlider>(&form, "slFadeOut");
    auto* level = Child<TzvScaleSlider>(&form, "slLevel");

    // on and smart are the states clicked in; smartBox, fades and smartSliders are whether the
    // smart box, the fade-out slider and the period slider should then be enabled.
    struct Case {
        bool on, smart;
        bool smartBox, fades, smartSliders;
    };
    // On with fixed timing enables the fade sliders; on with smart mode enables the smart sliders
    // instead; off disables everything, even with smart still ticked.
    const Case cases[] = {
        {true, false, true, true, false},
        {true, true, true, false, true},
        {false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Clicking only when the box differs turns each row into a transition from the row before
        // it.
        if (onOff->isChecked() != c.on) onOff->click();
        if (smart->isChecked() != c.smart) smart->click();
        EXPECT_EQ(fader.Active(), c.on);
        EXPECT_EQ(fader.SmartMode(), c.smart);
        EXPECT_EQ(smart->isEnabled(), c.smartBox) << c.on << c.smart;
        EXPECT_EQ(fadeOut->isEnabled(), c.fades) << c.on << c.smart;
        EXPECT_EQ(Child<TzvScaleSlider>(&form, "slPeriod")->isEnabled(), c.smartSliders) << c.on << c.smart;
    }
    // Off: the preview shows no slopes.
    EXPECT_EQ(form.Preview()->FadeOutWidth() + form.Preview()->FadeInWidth() + form.Preview()->OverlapWidth(),
              0);

    // After the table the fader is off with smart mode on. These two clicks turn it on and go to
    // fixed timing.
    onOff->click();
    smart->click(); // fixed mode
    // A held drag shows "8sec" while the fade-out time keeps its old value of 5.
    Drag(fadeOut, 8, false);
    EXPECT_EQ(Child<QLabel>(&form, "slFadeOutValue")->text(), QStringLiteral("8sec"));
    EXPECT_EQ(fader.FadeOutTime(), 5);
    Release(fadeOut);
    EXPECT_EQ(fader.FadeOutTime(), 8);
    // Fade-out is drawn at 4 pixels a second, so 8 seconds is 32 pixels wide.
    EXPECT_EQ(form.Preview()->FadeOutWidth(), 32); // 4 pixels a second
    EXPECT_EQ(form.Preview()->OverlapWidth(), 8);
    // ValueText formats each slider kind with its own unit.
    EXPECT_EQ(TzvCrossFaderForm::ValueText(TzvCrossFaderForm::Period, 6), QStringLiteral("300ms"));
    EXPECT_EQ(TzvCrossFaderForm::ValueText(TzvCrossFaderForm::Level, 8), QStringLiteral("8dB"));

    smart->click();
    // Back in smart mode the level drag is released, which writes the threshold and redraws the
    // preview.
    Drag(level, 12);
    EXPECT_EQ(fader.TreshHold(), 12);
    EXPECT_EQ(form.Preview()->FadeOutWidth(), 40);
    EXPECT_EQ(form.Preview()->OverlapWidth(), 48);

    // A change made elsewhere refills the panel, which writes nothing back.
    fader.SetPeriod(3);
    fader.SetActive(false);
    Settle();
    EXPECT_EQ(Child<TzvScaleSlider>(&form, "slPeriod")->Position(), 3);
    EXPECT_FALSE(onOff->isChecked());
    EXPECT_FALSE(fader.Active());
    EXPECT_EQ(fader.TreshHold(), 12);
}

TEST_F(GadgetTest, RandomSettingsReachTheProvider) {
    TzvNewFileProvider& provider = TzvNewFileProvider::Instance();
    provider.SetRandomPlay(true);
    // In normal mode the ratings button is disabled.
    provider.SetDBRandomMode(TzvNewFileProvider::rmNormal);
    Settle();
    TzvRandomSettingsForm form;
    auto* randomPlay = Child<QCheckBox>(&form, "chbRandomPlay");
    auto* mode = Child<QComboBox>(&form, "cbRandomMode");
    auto* ratings = Child<QToolButton>(&form, "cbRandomRatings");
    EXPECT_EQ(form.RatingsText(), QStringLiteral("Outstanding, Very Good, Good, Normal"));
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_FALSE(ratings->isEnabled()); // normal mode

    // Changing the combo writes the mode at once, and rated mode enables the ratings button.
    mode->setCurrentIndex(1);
    EXPECT_EQ(provider.DBRandomMode(), TzvNewFileProvider::rmRated);
    EXPECT_TRUE(ratings->isEnabled());

    // Entry i of the check list is rating i + 1.
    const QList<QAction*> entries = ratings->menu()->actions();
    ASSERT_EQ(entries.size(), 7);
    // The four default ratings are toggled off one by one, which leaves no bits set.
    for (int i : {0, 1, 2, 3})
        entries[i]->trigger();
    EXPECT_EQ(provider.DBRandomRatings().Byte(), 0);
    EXPECT_EQ(form.RatingsText(), QStringLiteral("No ratings selected"));
    // Entry i sets bit i + 1, so entries 6 and 4 give (1 << 7) | (1 << 5).
    entries[6]->trigger(); // "Terrible"
    entries[4]->trigger(); // "Bad"
    EXPECT_EQ(provider.DBRandomRatings().Byte(), (1 << 5) | (1 << 7));
    EXPECT_EQ(form.RatingsText(), QStringLiteral("Bad, Terrible"));

    // Turning random play off disables the mode combo and the ratings button.
    randomPlay->click();
    EXPECT_FALSE(provider.RandomPlay());
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_FALSE(ratings->isEnabled());
    // The queue-random box stays usable and writes even while random play is off.
    Child<QCheckBox>(&form, "chbQueueRandom")->click();
    EXPECT_TRUE(provider.QueueRandom());

    // Changes made elsewhere show once announced, and the refill writes nothing back.
    provider.SetRandomPlay(true);
    provider.SetDBRandomMode(TzvNewFileProvider::rmNormal);
    Settle();
    EXPECT_TRUE(randomPlay->isChecked());
    EXPECT_EQ(mode->currentIndex(), 0);
    // Refilling the panel kept the ratings chosen above and wrote nothing back.
    EXPECT_EQ(provider.DBRandomRatings().Byte(), (1 << 5) | (1 << 7));
}

TEST_F(GadgetTest, RandomSettingsFitTheNarrowRightPanel) {
    // The right panel's narrowest width (at 200 % the same in device-independent pixels), as
    // high as the panel asks and much lower, as on a low window.
    constexpr int kPanelWidth = 275;
    // With every rating chosen, the ratings text is at its longest.
    TzvNewFileProvider::Instance().SetDBRandomRatings(TzvRatingTypes::FromByte(0xFE)); // every rating
    QWidget host;
    TzvRandomSettingsForm* form = TzvBaseForm::CreateEmbedded<TzvRandomSettingsForm>(&host);
    // The panel is tried at two heights: the one the host asks for at this width, and 150, which
    // is lower than that.
    for (const int height : {std::max(host.sizeHint().height(), host.heightForWidth(kPanelWidth)), 150}) {
        host.resize(kPanelWidth, height);
        host.show();
        Settle();
        QList<QWidget*> controls;
        // Only visible labels, buttons and combo boxes are measured.
        for (QWidget* child : form->findChildren<QWidget*>())
            if (child->isVisible() &&
                (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
                 qobject_cast<QComboBox*>(child)))
                controls << child;
        ASSERT_GE(controls.size(), 7);
        // A control's rectangle in the form's coordinates, so controls in different nested widgets
        // can be compared.
        const auto place = [&](QWidget* w) { return QRect(w->mapTo(form, QPoint()), w->size()); };
        for (QWidget* control : controls) {
            const std::string name = std::to_string(height) + " " + control->metaObject()->className() + " " +
                                     control->objectName().toStdString();
            // As wide and high as it needs, inside the panel's width, and clear of every other control.
            EXPECT_GE(place(control).left(), 0) << name;
            EXPECT_LE(place(control).right(), form->width() - 1) << name;
            // Full containment is required only at the taller height. At 150 a control may run
            // past the bottom, but it must still fit the width and not overlap another.
            if (height > 150) EXPECT_TRUE(form->rect().contains(place(control))) << name;
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
            // Controls with height-for-width, such as wrapping labels, need the height their
            // current width calls for.
            EXPECT_GE(control->height(), control->hasHeightForWidth()
                                             ? control->heightForWidth(control->width())
                                             : control->minimumSizeHint().height())
                << name;
            // A control and a widget that contains it always overlap, so such pairs are skipped.
            for (QWidget* other : controls)
                if (other != control && !other->isAncestorOf(control) && !control->isAncestorOf(other))
                    EXPECT_FALSE(place(control).intersects(place(other)))
                        << name << " and " << other->objectName().toStdString();
        }
    }
    // The mode box shows its whole text.
    auto* mode = Child<QComboBox>(form, "cbRandomMode");
    // The combo has to be at least as wide as the text "Normal random mode".
    EXPECT_GE(mode->width(), mode->fontMetrics().horizontalAdvance(QStringLiteral("Normal random mode")));
}

TEST_F(GadgetTest, CrossFaderSlidersFitTheNarrowRightPanel) {
    // At the right panel's narrowest width every slider shows whole, its scale beside it (a panel
    // inside a window gets the room it is given, not what its layout asks for).
    QWidget window;
    window.resize(275, 330);
    auto* panel = new QWidget(&window);
    // The panel is given a fixed geometry, not a layout, so the form gets exactly this room.
    panel->setGeometry(window.rect());
    TzvCrossFaderForm* form = TzvBaseForm::CreateEmbedded<TzvCrossFaderForm>(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Pending layout requests are handled now, so the sizes checked below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LE(form->minimumSizeHint().width(), panel->width());
    for (const char* name : {"slFadeIn", "slFadeOut", "slOverlap", "slLevel", "slPeriod"}) {
        auto* slider = Child<TzvScaleSlider>(form, name);
        const QRect place(slider->mapTo(form, QPoint()), slider->size());
        EXPECT_GE(place.left(), 0) << name;
        EXPECT_LE(place.right(), form->width() - 1) << name;
        EXPECT_GE(slider->width(), slider->minimumSizeHint().width()) << name;
    }
}

TEST_F(GadgetTest, HeaderClosesThroughItsOwnCommandAndJumpsToTheOthers) {
    auto& commands = TzvCommandsDataModule::Instance();
    TzvCrossFaderForm form;
    auto* header = form.findChild<TzvGadgetHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Title(), QStringLiteral("CrossFader"));
    // The spy counts how many times the crossfader's own view command fires.
    QSignalSpy own(commands.actViewCrossFader, &QAction::triggered);
    // The close button works by triggering that view command once.
    header->CloseButton()->click();
    EXPECT_EQ(own.count(), 1);
    const QList<QAction*> jump = header->QuickJumpMenu()->actions();
    // The quick-jump menu lists the other gadgets in this order and leaves out the crossfader
    // itself.
    EXPECT_EQ(jump, (QList<QAction*>{commands.actViewEqualizer, commands.actViewCompressor,
                                     commands.actViewRandomSettings, commands.actViewPlayerControls}));
}

TEST_F(GadgetTest, PanelsEmbedAndPaint) {
    // Screenshots for people: ZEVO_SCREENSHOT_DIR=/tmp/shots saves each panel.
    const QString folder = qEnvironmentVariable("ZEVO_SCREENSHOT_DIR");
    QWidget host;
    host.resize(420, 330);
    host.show();
    // Each entry pairs a file name with a factory that embeds the panel in the shared host.
    const std::pair<const char*, std::function<TzvBaseForm*()>> panels[] = {
        {"equalizer", [&] { return TzvBaseForm::CreateEmbedded<TzvEqualizerForm>(&host); }},
        {"crossfader", [&] { return TzvBaseForm::CreateEmbedded<TzvCrossFaderForm>(&host); }},
        {"random", [&] { return TzvBaseForm::CreateEmbedded<TzvRandomSettingsForm>(&host); }},
    };
    for (const auto& [name, create] : panels) {
        // The QPointer becomes null once the form is deleted, which the check at the end relies
        // on.
        QPointer<TzvBaseForm> form = create();
        Settle();
        EXPECT_TRUE(form->isVisible()) << name;
        const QImage shot = form->grab().toImage();
        EXPECT_FALSE(shot.isNull()) << name;
        if (!folder.isEmpty()) shot.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
        form->close(); // a gadget panel frees itself when closed
        // Deferred deletions are run here so the form's deletion has happened before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << name;
    }
}
