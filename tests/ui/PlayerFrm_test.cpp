// The player panel against the real engine (WAV file output): the texts of a playing MP3, the
// time display, the sliders' status texts, scrolling, the display commands and the displays'
// frame timer, which must not run while nothing plays.

#include "EngineTestSupport.h"
#include "UiTestSupport.h"

#include "core/Dispatcher_zv.h"
#include "engine/Engine_zv.h"
#include "engine/IntroScan_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/Tracklist_zv.h"
#include "ui/Commands_zv.h"
#include "ui/DisplayCommands_zv.h"
#include "ui/PlayerControlsFrm.h"
#include "ui/PlayerFrm.h"
#include "ui/controls/Buttons_zv.h"
#include "ui/controls/Slider_zv.h"
#include "visual/Analyzer_zv.h"
#include "visual/VUMeter_zv.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Hosts one player panel in a shown 320x200 widget and takes the engine fixture's file, track and
// list helpers.
class PlayerFormTest : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override {
        // The host is sized and shown before the panel is built into it. Hiding the host later is
        // how a test stops the displays' timer.
        host.resize(320, 200);
        host.show();
        // Until the main window wires the transport commands, they drive the player here.
        TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();
        // The host is the connection's context, so the connection ends when the host is destroyed
        // instead of staying on the shared singleton action.
        QObject::connect(commands.actStop, &QAction::triggered, &host, [] { TzvPlayer::Instance().Stop(); });
        form = TzvBaseForm::CreateEmbedded<TzvPlayerForm>(&host);
    }
    void TearDown() override {
        // The form is deleted explicitly, and the display commands are freed after the panel that
        // used them.
        delete form;
        TzvDisplayCommands::Free();
    }

    /// Delivers a dispatcher message to the form now.
    void Send(UINT msg, WPARAM wParam = 0) {
        // sendEvent delivers at once, unlike a post, so the form has reacted when this returns.
        // lParam is always 0 here.
        TzvMessageEvent event(msg, wParam, 0);
        QApplication::sendEvent(form, &event);
    }

    bool WaitPlaying() {
        // Allows up to 8 seconds for the engine to reach the playing state.
        return WaitFor([] { return TzvEngine::Instance().HasState(kReadyPlaying); }, 8000);
    }

    QWidget host;
    TzvPlayerForm* form = nullptr;
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // Counts through an event filter and always returns false, so the widget still receives and
    // paints every event.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

TEST_F(PlayerFormTest, ShowsThePlayingMp3AndItsTimes) {
    const QString mp3 = File(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(MakeMp3(mp3, 3, 440, QStringLiteral("The Artist"), QStringLiteral("The Title")));
    // Before any track the time reads 0:00 and the status shows its fixed idle text.
    EXPECT_EQ(form->TimeText(), QStringLiteral("0:00"));
    EXPECT_EQ(form->StatusText(), QStringLiteral("Zevo"));

    TzvEngine::Instance().LoadTrack(*TrackOf(mp3));
    ASSERT_TRUE(WaitPlaying());
    ASSERT_TRUE(WaitFor([&] { return form->TitleText() == QStringLiteral("The Title"); }));
    EXPECT_EQ(form->ArtistCaption(), QStringLiteral("Artist"));
    EXPECT_EQ(form->ArtistText(), QStringLiteral("The Artist"));
    const int bitRate = TzvPlayingTrack::Instance().BitRate();
    // The text must equal the playing track's own value, while the number only needs to be within
    // 8 of 128.
    EXPECT_EQ(form->BitRateText(), QString::number(bitRate));
    EXPECT_NEAR(bitRate, 128, 8); // measured from the stream
    EXPECT_EQ(form->SampleRateText(), QStringLiteral("44.1"));
    EXPECT_EQ(form->FormatText(), QStringLiteral("MP3"));
    // The slider's maximum of 3 follows the length of the file made above.
    EXPECT_EQ(form->PositionSlider()->Max(), 3);
    EXPECT_TRUE(form->PositionSlider()->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return form->findChild<TzvTextSpeedButton*>("sbPlay")->IsToggled(); }));

    // Played, remaining and total time, in turn on each click of the time label.
    TzvDisplayCommands::SetSetting("TimeDisplay", int(zv::tdPlayedTime));
    // Position 2 of 3 seconds. Played shows 0:02, remaining shows 3 - 2 = 1 as -0:01, total shows
    // 0:03, and the third click returns to played.
    Send(ZM_POSITIONTICK, 2);
    EXPECT_EQ(form->TimeText(), QStringLiteral("0:02"));
    EXPECT_EQ(form->PositionSlider()->Position(), 2);
    auto* time = form->findChild<QWidget*>("lblTime");
    Click(time);
    EXPECT_EQ(form->TimeText(), QStringLiteral("-0:01"));
    Click(time);
    EXPECT_EQ(form->TimeText(), QStringLiteral("0:03"));
    Click(time);
    EXPECT_EQ(form->TimeText(), QStringLiteral("0:02"));
    // Past the length, the remaining time is the position, without a minus sign.
    Click(time);
    // The fourth click selects remaining again. At position 5 of a 3-second track the position
    // itself, 0:05, is shown.
    Send(ZM_POSITIONTICK, 5);
    EXPECT_EQ(form->TimeText(), QStringLiteral("0:05"));
    // Restores the setting, which outlives the test.
    TzvDisplayCommands::SetSetting("TimeDisplay", int(zv::tdPlayedTime));
}

TEST_F(PlayerFormTest, DisplaysAnimateOnlyWhilePlaying) {
    const QString wav = File(QStringLiteral("tone.wav"));
    WriteToneWav(wav, {{3000, 30}}); // above the analyzer's first column (about 1 kHz)
    TzvAnalyzer* analyzer = form->Analyzer();
    // The rest of the test assumes the spectrum is the active display.
    ASSERT_EQ(TzvDisplayCommands::Setting("GraphicDisplay"), int(zv::gdSpectrum));
    // Stopped: the first fade-in ends, then no frame timer runs and nothing repaints.
    ASSERT_TRUE(WaitFor([&] { return !analyzer->TimerActive(); }, 5000));
    EXPECT_FALSE(analyzer->isEnabled());
    PaintCounter stopped(analyzer);
    // A condition that never holds, used as a 500 ms pause that keeps events running while paints
    // are counted.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(stopped.paints, 0);

    TzvPlayer::Instance().PlayFile(wav);
    ASSERT_TRUE(WaitPlaying());
    // Playback restarts the frame timer, and at least five paints show that the analyzer really
    // redraws.
    ASSERT_TRUE(WaitFor([&] { return analyzer->TimerActive(); }));
    PaintCounter playing(analyzer);
    EXPECT_TRUE(WaitFor([&] { return playing.paints >= 5; }, 5000));
    // The tone reaches the bars through the engine's snapshot.
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 0; i < TzvAnalyzer::kColumns; ++i)
            if (analyzer->Level(i) > 0) return true;
        return false;
    }));

    // Hidden with its window: no frames even while playing.
    host.hide();
    // Hiding the host stops the timer at once, and showing it again restarts the timer while
    // playback goes on.
    EXPECT_FALSE(analyzer->TimerActive());
    host.show();
    EXPECT_TRUE(analyzer->TimerActive());

    // Stop goes through the action connected in SetUp, and once playback stops the timer ends and
    // the play button is released.
    TzvCommandsDataModule::Instance().actStop->trigger();
    EXPECT_TRUE(WaitFor([&] { return !analyzer->TimerActive(); }, 5000));
    EXPECT_FALSE(form->findChild<TzvTextSpeedButton*>("sbPlay")->IsToggled());
}

TEST_F(PlayerFormTest, SliderDragsShowTheirValueOverTheDisplay) {
    TzvSlider* volume = form->VolumeSlider();
    struct Case {
        int position;
        const char* status;
    };
    // Changed with true is a drag in progress. 0 reads "off", 100 reads "max" and 70 reads "-30
    // dB", and the player's volume follows each one at once.
    for (const Case& c : {Case{0, "off"}, Case{100, "max"}, Case{70, "-30 dB"}}) {
        emit volume->Changed(c.position, true);
        EXPECT_EQ(form->StatusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(TzvPlayer::Instance().Volume(), c.position);
    }
    // The analyzer is enabled while the value is shown. Releasing, with false, clears the text and
    // disables it again.
    EXPECT_TRUE(form->Analyzer()->isEnabled()); // the value shows even while stopped
    emit volume->Changed(70, false);
    EXPECT_EQ(form->StatusText(), QString());
    EXPECT_FALSE(form->Analyzer()->isEnabled());

    // The engine's volume reaches the slider without being sent back.
    Send(ZM_VOLUMECHANGED, 40);
    EXPECT_EQ(volume->Position(), 40);
    EXPECT_EQ(TzvPlayer::Instance().Volume(), 70);

    TzvSlider* position = form->PositionSlider();
    position->SetMax(200);
    // With a maximum of 200 seconds, position 75 reads 1:15 of 3:20.
    emit position->Changed(75, true);
    EXPECT_EQ(form->StatusText(), QStringLiteral("1:15/3:20"));
}

TEST_F(PlayerFormTest, StreamsCdTracksAndLongTexts) {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    TzvDisplayCommands::SetSetting("TimeDisplay", int(zv::tdRemainingTime));
    // A radio source disables the position slider and forces the time display to played, so a
    // click on the label cannot change it.
    playing.SetSourceKind(TzvPlayingTrack::kSourceRadio);
    ASSERT_TRUE(WaitFor([&] { return form->ArtistCaption() == QStringLiteral("Station"); }));
    EXPECT_FALSE(form->PositionSlider()->isEnabled());
    EXPECT_EQ(TzvDisplayCommands::Setting("TimeDisplay"), int(zv::tdPlayedTime));
    Click(form->findChild<QWidget*>("lblTime"));
    EXPECT_EQ(TzvDisplayCommands::Setting("TimeDisplay"), int(zv::tdPlayedTime)); // ignored

    // A CD source with no artist shows the track number under the caption "Track", and the
    // position slider is enabled again.
    playing.SetSourceKind(TzvPlayingTrack::kSourceCD);
    playing.Track().SetTrackNo(QStringLiteral("7"));
    playing.SetArtist(QString());
    ASSERT_TRUE(WaitFor([&] { return form->ArtistCaption() == QStringLiteral("Track"); }));
    EXPECT_EQ(form->ArtistText(), QStringLiteral("7"));
    EXPECT_TRUE(form->PositionSlider()->isEnabled());

    // A text that fits stays; a long one scrolls one character a step, with " - " between repeats.
    playing.SetArtist(QStringLiteral("Short"));
    ASSERT_TRUE(WaitFor([&] { return form->ArtistText() == QStringLiteral("Short"); }));
    EXPECT_FALSE(form->ArtistScrolls());
    playing.SetArtist(QStringLiteral("A very long artist name that cannot fit into this small panel at all"));
    ASSERT_TRUE(WaitFor([&] { return form->ArtistScrolls(); }));
    // The shown text is the artist plus the separator, rotated left. The shift is found by
    // locating the first ten shown characters, and the rotation is then rebuilt from that shift
    // and compared.
    const QString scrolling = playing.Artist() + QStringLiteral(" - ");
    // Waits up to 3 seconds for the first scroll step.
    ASSERT_TRUE(WaitFor([&] { return form->ArtistText() != scrolling; }, 3000));
    const QString shown = form->ArtistText();
    const int shift = scrolling.indexOf(shown.left(10));
    EXPECT_GT(shift, 0);
    EXPECT_EQ(shown, scrolling.mid(shift) + scrolling.left(shift));
}

TEST_F(PlayerFormTest, SmartVolumeMarkAndDroppedFiles) {
    // 3 sets the mark to (0xFF, 0x80, 0x40) and 1 sets it to mid grey.
    Send(ZM_SMARTVOLUMECHANGED, 3);
    EXPECT_EQ(form->SmartVolumeColor(), QColor(0xFF, 0x80, 0x40));
    Send(ZM_SMARTVOLUMECHANGED, 0); // other values leave it
    EXPECT_EQ(form->SmartVolumeColor(), QColor(0xFF, 0x80, 0x40));
    Send(ZM_SMARTVOLUMECHANGED, 1);
    EXPECT_EQ(form->SmartVolumeColor(), QColor(0x80, 0x80, 0x80));

    // The dropped file is expected to be added at the end of this list.
    TzvTrackList& queue = LoadedList(QStringLiteral("Queue"));
    const int before = queue.Count();
    const QString wav = File(QStringLiteral("dropped.wav"));
    WriteToneWav(wav, {{440, 1}});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(wav)});
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &drop);
    // Exactly one track is added, and the last one is the dropped file.
    ASSERT_EQ(queue.Count(), before + 1);
    EXPECT_EQ(queue.Get(queue.Count() - 1)->FileName(), wav);
}

TEST_F(PlayerFormTest, DisplayCommandsAndSwitch) {
    TzvDisplayCommands& display = TzvDisplayCommands::Instance();
    // Choosing fire mode after blue bars resets the bar colour to default. Blue is then disabled
    // while reddish stays enabled, and default mode enables blue again.
    display.Choice(QStringLiteral("&Bar color"), zv::bcBlue)->trigger();
    display.Choice(QStringLiteral("&Spectrum analyzer mode"), zv::smFire)->trigger();
    EXPECT_EQ(TzvDisplayCommands::Setting("BarColor"), int(zv::bcDefault));
    EXPECT_EQ(form->Analyzer()->SpectrumMode(), zv::smFire);
    display.UpdateStates();
    EXPECT_FALSE(display.Choice(QStringLiteral("&Bar color"), zv::bcBlue)->isEnabled());
    EXPECT_TRUE(display.Choice(QStringLiteral("&Bar color"), zv::bcReddish)->isEnabled());
    display.Choice(QStringLiteral("&Spectrum analyzer mode"), zv::smDefault)->trigger();
    EXPECT_TRUE(display.Choice(QStringLiteral("&Bar color"), zv::bcBlue)->isEnabled());

    // A click on the display fades to the next one: spectrum, VU meter, none, spectrum.
    form->Analyzer()->SetFadeSpeed(40);
    form->VUMeter()->SetFadeSpeed(40);
    // The click is sent only after the opening fade has ended.
    ASSERT_TRUE(WaitFor([&] { return !form->Analyzer()->IsFading(); }, 3000));
    Click(form->findChild<QWidget*>("pnlGraphicDisplay"));
    ASSERT_TRUE(
        WaitFor([&] { return TzvDisplayCommands::Setting("GraphicDisplay") == zv::gdVUMeter; }, 3000));
    EXPECT_TRUE(
        WaitFor([&] { return form->VUMeter()->isVisible() && !form->Analyzer()->isVisible(); }, 3000));
    // None is picked through the menu, which disables the show-bars command. A click on the empty
    // display then brings the spectrum back and closes the cycle.
    display.Choice(QStringLiteral("&Display mode"), zv::gdNone)->trigger();
    ASSERT_TRUE(WaitFor([&] { return TzvDisplayCommands::Setting("GraphicDisplay") == zv::gdNone; }, 3000));
    EXPECT_TRUE(WaitFor([&] { return !form->VUMeter()->isVisible(); }, 3000));
    display.UpdateStates();
    EXPECT_FALSE(display.Command(QStringLiteral("S&how bars"))->isEnabled());
    Click(form->findChild<QWidget*>("pnlGraphicDisplay"));
    EXPECT_TRUE(
        WaitFor([&] { return TzvDisplayCommands::Setting("GraphicDisplay") == zv::gdSpectrum; }, 3000));
}

TEST_F(PlayerFormTest, PlayerControlsReadWithoutWritingAndWriteEachChange) {
    // Speed is set on the player before the gadget exists. The gadget reads 150 as "150%" and as
    // slider position 15, a tenth of it, and the intro start field stays disabled.
    TzvPlayer::Instance().SetSpeed(150);
    auto* controls = TzvBaseForm::CreateEmbedded<TzvPlayerControlsForm>(&host);
    EXPECT_EQ(controls->SpeedText(), QStringLiteral("150%"));
    EXPECT_EQ(controls->SpeedSlider()->Position(), 15);
    EXPECT_FALSE(controls->IntroStartField()->isEnabled());

    // Reset writes 100 to the player, and the text follows.
    Click(controls->ResetButton());
    EXPECT_EQ(TzvPlayer::Instance().Speed(), 100);
    EXPECT_EQ(controls->SpeedText(), QStringLiteral("100%"));

    // Ticking intro scan enables the start field. Each field change reaches TzvIntroScan directly,
    // so 1:30 becomes a start of 60 + 30 = 90 seconds.
    controls->IntroScanBox()->click();
    EXPECT_TRUE(controls->IntroStartField()->isEnabled());
    controls->IntroStartField()->setTime(QTime(0, 1, 30));
    controls->IntroDurationField()->setValue(20);
    EXPECT_TRUE(TzvIntroScan::Instance().Active());
    EXPECT_EQ(TzvIntroScan::Instance().StartPos(), 90);
    EXPECT_EQ(TzvIntroScan::Instance().Duration(), 20);
    delete controls;
}

TEST_F(PlayerFormTest, PlayerControlsKeepTheirLinesApartOnALowPanel) {
    // The right panel's narrowest width; a low window leaves the gadget less height than it asks
    // (a panel inside a window gets the room it is given, not what its layout asks for).
    QWidget window;
    window.resize(275, 200);
    auto* panel = new QWidget(&window);
    // The panel is given the window's whole rect by hand, with no layout, so the controls get
    // 275x200 whatever size they ask for.
    panel->setGeometry(window.rect());
    auto* controls = TzvBaseForm::CreateEmbedded<TzvPlayerControlsForm>(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Flushes pending layout requests, so every child has its final geometry before it is
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<QWidget*> lines;
    // A line is a label or check box visible within the controls, and at least 8 are expected.
    for (QWidget* child : controls->findChildren<QWidget*>())
        if (child->isVisibleTo(controls) && (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child)))
            lines << child;
    ASSERT_GE(lines.size(), 8);
    // Each line's rectangle in the controls' coordinates, so lines under different parents can be
    // compared.
    const auto place = [&](QWidget* w) { return QRect(w->mapTo(controls, QPoint()), w->size()); };
    for (QWidget* line : lines) {
        const std::string name = line->metaObject()->className() + std::string(" ") +
                                 line->property("text").toString().toStdString();
        // As high as its text needs, and clear of every other line: lines that do not fit scroll.
        EXPECT_GE(line->height(), line->hasHeightForWidth() ? line->heightForWidth(line->width())
                                                            : line->minimumSizeHint().height())
            << name;
        for (QWidget* other : lines) {
            // Ancestor pairs are skipped, because a child always lies inside its parent.
            if (other != line && !other->isAncestorOf(line) && !line->isAncestorOf(other)) {
                EXPECT_FALSE(place(line).intersects(place(other)))
                    << name << " and " << other->property("text").toString().toStdString();
            }
        }
    }
}
