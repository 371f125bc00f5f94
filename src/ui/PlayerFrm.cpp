/*
 * Builds the player panel: a white track box with artist, title, bit and sample rate, time, format
 * and a graphic display area that holds a spectrum analyser and a VU meter, followed by volume and
 * position sliders and transport buttons bound to commands. Engine and track changes arrive as
 * messages in WndProc, which refreshes the labels, sliders, smart-volume colour and toggled
 * buttons. The chosen display lives in the GraphicDisplay setting, and targetDisplay_ holds the
 * slot being switched to. SwitchDisplay starts fades, OnFadeEnded commits the setting, and
 * ApplySlot sizes, configures and enables each visualisation. While a slider is dragged, its value
 * shows as status text over the display.
 */
#include "ui/PlayerFrm.h"

#include "core/Dispatcher_zv.h"
#include "core/Util_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "ui/Commands_zv.h"
#include "ui/DisplayCommands_zv.h"
#include "ui/controls/Buttons_zv.h"
#include "ui/controls/Controls_zv.h"
#include "ui/controls/Slider_zv.h"
#include "visual/Analyzer_zv.h"
#include "visual/VUMeter_zv.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

using namespace zv;

namespace {
// These are the rotation interval of over-long texts, the alpha the display fades to under slider
// status text, the display area's minimum size, and the text colour of the toggled Play and Pause
// buttons.
constexpr int kScrollMs = 150;
constexpr int kStatusAlpha = 50;
constexpr int kDisplayWidth = 94;
constexpr int kDisplayHeight = 20;
const QColor kToggledColor(0, 255, 0);
const char* const kDisplayHint = "Graphic Display (left-click to change, right-click for more options)";

TzvLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new TzvLabel(text, parent);
    label->setObjectName(name);
    // The accessible name falls back to the object name when the text is blank. " Volume " gives
    // "Volume", and an empty artist label gives "lblArtist".
    label->setAccessibleName(text.trimmed().isEmpty() ? name : text.trimmed());
    return label;
}

// A label whose text may be longer than it: it takes the room the layout gives it, no more.
TzvLabel* MakeScrollLabel(const QString& name, QWidget* parent) {
    TzvLabel* label = MakeLabel(name, {}, parent);
    // With an Ignored horizontal policy, a long text never widens the layout. RefreshTrackInfo
    // compares the text against this given width to decide whether it scrolls.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(20);
    return label;
}
} // namespace

// Values are taken from the player only after BuildLayout. constructing_ stays true until the end,
// so the volume and position handlers ignore the slider moves made here.
TzvPlayerForm::TzvPlayerForm(QWidget* parent) : TzvBaseForm(parent) {
    setObjectName(QStringLiteral("PlayerForm"));
    SetAcceptsDroppedFiles(true);
    scrollTimer_.setInterval(kScrollMs);
    connect(&scrollTimer_, &QTimer::timeout, this, &TzvPlayerForm::ScrollStep);
    BuildLayout();

    TzvPlayer& player = TzvPlayer::Instance();
    // Both displays start fully transparent; SwitchDisplay then fades in the one the setting
    // names.
    analyzer_->SetAlphaValue(0);
    vuMeter_->SetAlphaValue(0);
    ApplyAllSlots();
    SwitchDisplay(GraphicDisplay());
    sldVolume_->SetPosition(player.Volume(), false);
    UpdateEngineState(player.EngineState());
    chbSmartVolume_->setChecked(player.SmartVolume());
    RefreshTrackInfo();
    UpdateDisplayHint();

    TzvDisplayCommands& display = TzvDisplayCommands::Instance();
    // Display commands switch the display through this form while it exists; the destructor
    // removes the switcher again.
    display.SetDisplaySwitcher([this](int slot) { SwitchDisplay(slot); });
    connect(&display, &TzvDisplayCommands::SettingsChanged, this, &TzvPlayerForm::ApplyAllSlots);
    constructing_ = false;
}

TzvPlayerForm::~TzvPlayerForm() {
    // Setting destroying_ makes any late RefreshTrackInfo a no-op.
    destroying_ = true;
    scrollTimer_.stop();
    // Existing is used rather than Instance so that tearing down the form does not create the
    // display commands object.
    if (TzvDisplayCommands* display = TzvDisplayCommands::Existing()) display->SetDisplaySwitcher({});
}

void TzvPlayerForm::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlMain_ = new TzvPanel(this);
    pnlMain_->setObjectName(QStringLiteral("pnlMain"));
    pnlMain_->SetOnPaint([this](QPainter& painter, const QRect& rect) { PaintMainArea(painter, rect); });
    // The filter catches the main area's resizes and posts a layout message, so scroll decisions
    // are redone.
    pnlMain_->installEventFilter(this);
    outer->addWidget(pnlMain_);

    auto* main = new QVBoxLayout(pnlMain_);
    main->setContentsMargins(6, 6, 6, 4);
    main->setSpacing(3);

    // The track box: white, with the container border painted around it.
    boxTrack_ = new QFrame(pnlMain_);
    boxTrack_->setObjectName(QStringLiteral("boxTrack"));
    boxTrack_->setAutoFillBackground(true);
    QPalette boxPalette = boxTrack_->palette();
    boxPalette.setColor(QPalette::Window, Qt::white);
    boxPalette.setColor(QPalette::WindowText, Qt::black);
    boxTrack_->setPalette(boxPalette);
    auto* box = new QGridLayout(boxTrack_);
    box->setContentsMargins(4, 2, 4, 2);
    box->setHorizontalSpacing(4);
    box->setVerticalSpacing(1);

    lblArtistCaption_ = MakeLabel(QStringLiteral("lblArtistCaption"), QStringLiteral("Artist"), boxTrack_);
    lblArtist_ = MakeScrollLabel(QStringLiteral("lblArtist"), boxTrack_);
    lblBitRate_ = MakeLabel(QStringLiteral("lblBitRate"), QStringLiteral("0"), boxTrack_);
    lblBitRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(lblArtistCaption_, 0, 0);
    box->addWidget(lblArtist_, 0, 1, 1, 3);
    box->addWidget(lblBitRate_, 0, 4);
    box->addWidget(MakeLabel(QStringLiteral("lblKbps"), QStringLiteral("Kbps"), boxTrack_), 0, 5);

    lblTitle_ = MakeScrollLabel(QStringLiteral("lblTitle"), boxTrack_);
    lblSampleRate_ = MakeLabel(QStringLiteral("lblSampleRate"), QStringLiteral("0.0"), boxTrack_);
    lblSampleRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(MakeLabel(QStringLiteral("lblTitleCaption"), QStringLiteral("Title"), boxTrack_), 1, 0);
    box->addWidget(lblTitle_, 1, 1, 1, 3);
    box->addWidget(lblSampleRate_, 1, 4);
    box->addWidget(MakeLabel(QStringLiteral("lblKhz"), QStringLiteral("Khz"), boxTrack_), 1, 5);

    auto* divider = new QFrame(boxTrack_);
    divider->setObjectName(QStringLiteral("divTrack"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    // The divider takes the form's shadow colour, not the box's palette, so it matches the painted
    // borders.
    dividerPalette.setColor(QPalette::Window, palette().color(QPalette::Shadow));
    divider->setPalette(dividerPalette);
    box->addWidget(divider, 2, 0, 1, 6);

    lblTime_ = MakeLabel(QStringLiteral("lblTime"), QStringLiteral("0:00"), boxTrack_);
    lblTime_->setToolTip(QStringLiteral("Time Played (click to change)"));
    lblTime_->setCursor(Qt::PointingHandCursor);
    connect(lblTime_, &TzvLabel::Clicked, this, &TzvPlayerForm::OnTimeClicked);
    box->addWidget(MakeLabel(QStringLiteral("lblTimeCaption"), QStringLiteral("Time"), boxTrack_), 3, 0);
    box->addWidget(lblTime_, 3, 1);

    pnlGraphicDisplay_ = new QWidget(boxTrack_);
    pnlGraphicDisplay_->setObjectName(QStringLiteral("pnlGraphicDisplay"));
    pnlGraphicDisplay_->setMinimumSize(kDisplayWidth, kDisplayHeight);
    pnlGraphicDisplay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The display area gets clicks and resizes through the form's filter. Its children, the status
    // label and the two visualisations, are positioned there by hand.
    pnlGraphicDisplay_->installEventFilter(this);
    lblStatus_ = MakeLabel(QStringLiteral("lblStatus"), QStringLiteral("Zevo"), pnlGraphicDisplay_);
    lblStatus_->setAlignment(Qt::AlignCenter);
    lblStatus_->setToolTip(QStringLiteral("Time Played"));
    // Clicks on the status label or on either display reach the area: the displays are disabled
    // while nothing plays, and a disabled widget gets no mouse input.
    lblStatus_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A right click opens the display commands' shared menu at the click point.
    pnlGraphicDisplay_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlGraphicDisplay_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TzvDisplayCommands::Instance().Menu()->popup(pnlGraphicDisplay_->mapToGlobal(at));
    });
    box->addWidget(pnlGraphicDisplay_, 3, 2, 1, 2);

    lblFormat_ = MakeLabel(QStringLiteral("lblFormat"), {}, boxTrack_);
    lblFormat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette formatPalette = lblFormat_->palette();
    formatPalette.setColor(QPalette::WindowText, Qt::red);
    lblFormat_->setPalette(formatPalette);
    box->addWidget(MakeLabel(QStringLiteral("lblFormatCaption"), QStringLiteral("Format"), boxTrack_), 3, 4);
    box->addWidget(lblFormat_, 3, 5);
    // Column 2 holds the display area and takes all spare width, so the area grows with the panel.
    box->setColumnStretch(2, 1);
    // The box is white in every skin, so its texts are black in every skin. Each label gets the
    // colour itself: under the skin's application style sheet a label does not inherit the box's
    // palette and would take the skin's text colour (light grey on white with the Black skin).
    for (QLabel* label : boxTrack_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label == lblFormat_) continue;
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(labelPalette);
    }
    main->addWidget(boxTrack_);

    analyzer_ = new TzvAnalyzer(pnlGraphicDisplay_);
    analyzer_->setObjectName(QStringLiteral("vsAnalyzer"));
    vuMeter_ = new TzvVUMeter(pnlGraphicDisplay_);
    vuMeter_->setObjectName(QStringLiteral("vsVUMeter"));
    // Both visualisations are set up alike: they start hidden, pass mouse input through to the
    // area, report finished fades to OnFadeEnded and let the form paint their background.
    for (TzvBasePeakLevelVisualisation* vis : {static_cast<TzvBasePeakLevelVisualisation*>(analyzer_),
                                               static_cast<TzvBasePeakLevelVisualisation*>(vuMeter_)}) {
        vis->hide();
        vis->SetColor(Qt::white);
        vis->setToolTip(QString::fromLatin1(kDisplayHint));
        vis->setAccessibleName(QStringLiteral("Graphic Display"));
        vis->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(vis, &TzvBaseVisualisation::AfterFade, this, [this, vis] { OnFadeEnded(vis); });
        vis->SetDrawBackground([this, vis](QPainter& painter, TzvBackgroundKind kind) {
            DrawDisplayBackground(vis, painter, int(kind));
        });
    }
    // Each visualisation pulls its own data from the player when it asks for it: spectrum data for
    // the analyser, levels for the VU meter.
    connect(analyzer_, &TzvBaseVisualisation::NeedData, this,
            [this] { analyzer_->UpdateSpectrum(TzvPlayer::Instance().FFTData()); });
    connect(vuMeter_, &TzvBaseVisualisation::NeedData, this,
            [this] { vuMeter_->UpdateLevels(TzvPlayer::Instance().Levels()); });

    TzvCommandsDataModule& commands = TzvCommandsDataModule::Instance();

    // Volume row.
    auto* volumeRow = new QHBoxLayout;
    volumeRow->setSpacing(4);
    volumeRow->addWidget(MakeLabel(QStringLiteral("lblVolume"), QStringLiteral(" Volume "), pnlMain_));
    lblSpeaker_ = MakeLabel(QStringLiteral("imgSpeaker"), QStringLiteral("🔊"), pnlMain_);
    lblSpeaker_->setToolTip(QStringLiteral("Mute, click to mute the volume"));
    lblSpeaker_->setAccessibleName(QStringLiteral("Mute"));
    lblSpeaker_->setCursor(Qt::PointingHandCursor);
    connect(lblSpeaker_, &TzvLabel::Clicked, commands.actMute, &QAction::trigger);
    volumeRow->addWidget(lblSpeaker_);
    sldVolume_ = new TzvSlider(pnlMain_);
    sldVolume_->setObjectName(QStringLiteral("sldVolume"));
    sldVolume_->setToolTip(QStringLiteral("Volume"));
    sldVolume_->setAccessibleName(QStringLiteral("Volume"));
    sldVolume_->SetRange(0, 100);
    sldVolume_->setFixedHeight(14);
    connect(sldVolume_, &TzvSlider::Changed, this, &TzvPlayerForm::OnVolumeChanged);
    volumeRow->addWidget(sldVolume_, 1);
    chbSmartVolume_ = new QCheckBox(commands.actSmartVolume->text(), pnlMain_);
    chbSmartVolume_->setObjectName(QStringLiteral("chbSmartVolume"));
    chbSmartVolume_->setToolTip(commands.actSmartVolume->toolTip());
    // Bound to the command: a click runs it, and the box shows the command's check mark.
    connect(chbSmartVolume_, &QCheckBox::clicked, this, [this, &commands] {
        chbSmartVolume_->setChecked(commands.actSmartVolume->isChecked());
        commands.actSmartVolume->trigger();
    });
    connect(commands.actSmartVolume, &QAction::toggled, chbSmartVolume_, &QCheckBox::setChecked);
    volumeRow->addWidget(chbSmartVolume_);
    lblSmartVolume_ = MakeLabel(QStringLiteral("lblSmartVolumeState"), QStringLiteral("¤"), pnlMain_);
    lblSmartVolume_->setAccessibleName(QStringLiteral("Smart volume state"));
    volumeRow->addWidget(lblSmartVolume_);
    main->addLayout(volumeRow);

    // Position row.
    auto* positionRow = new QHBoxLayout;
    positionRow->setSpacing(4);
    positionRow->addWidget(MakeLabel(QStringLiteral("lblPosition"), QStringLiteral(" Position "), pnlMain_));
    sldPosition_ = new TzvSlider(pnlMain_);
    sldPosition_->setObjectName(QStringLiteral("sldPosition"));
    sldPosition_->setToolTip(QStringLiteral("Position"));
    sldPosition_->setAccessibleName(QStringLiteral("Position"));
    // The range stays empty until RefreshTrackInfo sets the track length as maximum.
    sldPosition_->SetRange(0, 0);
    sldPosition_->setFixedHeight(14);
    connect(sldPosition_, &TzvSlider::Changed, this, &TzvPlayerForm::OnPositionChanged);
    positionRow->addWidget(sldPosition_, 1);
    main->addLayout(positionRow);
    main->addStretch(); // spare height goes above the transport buttons, at the bottom

    // Transport buttons, each running its command.
    struct TzvTransport {
        const char* name;
        const char* symbol;
        const char* hint;
        QAction* action;
        bool canToggle;
    };
    const TzvTransport transport[] = {
        {"sbBack", "⏮", "Play previous next", commands.actBack, false},
        {"sbPlay", "▶", "Start or restart playback", commands.actPlay, true},
        {"sbPause", "⏸", "Pause playback", commands.actPause, true},
        {"sbStop", "⏹", "Stop playback", commands.actStop, false},
        {"sbNext", "⏭", "Play next track", commands.actNext, false},
    };
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch();
    for (const TzvTransport& t : transport) {
        auto* button = new TzvTextSpeedButton(pnlMain_);
        button->setObjectName(QString::fromLatin1(t.name));
        button->setText(QString::fromUtf8(t.symbol));
        button->setToolTip(QString::fromLatin1(t.hint));
        // The accessible name is the command text without its mnemonic ampersands: "&Play" becomes
        // "Play".
        button->setAccessibleName(t.action->text().remove(u'&'));
        button->SetRoundBorder(true);
        button->SetCanToggle(t.canToggle);
        button->SetFontColorToggled(kToggledColor);
        button->setFixedSize(30, 22);
        button->setEnabled(t.action->isEnabled());
        QAction* action = t.action;
        // Each button mirrors its command's enabled state from the start and whenever the command
        // changes.
        connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
        // Play and Pause are kept so UpdateEngineState can toggle them from the engine state bits.
        if (qstrcmp(t.name, "sbPlay") == 0) sbPlay_ = button;
        if (qstrcmp(t.name, "sbPause") == 0) sbPause_ = button;
    }
    buttons->addStretch();
    main->addLayout(buttons);
}

QString TzvPlayerForm::ArtistCaption() const {
    return lblArtistCaption_->text();
}
QString TzvPlayerForm::ArtistText() const {
    return lblArtist_->text();
}
QString TzvPlayerForm::TitleText() const {
    return lblTitle_->text();
}
QString TzvPlayerForm::TimeText() const {
    return lblTime_->text();
}
QString TzvPlayerForm::BitRateText() const {
    return lblBitRate_->text();
}
QString TzvPlayerForm::SampleRateText() const {
    return lblSampleRate_->text();
}
QString TzvPlayerForm::FormatText() const {
    return lblFormat_->text();
}
QString TzvPlayerForm::StatusText() const {
    return lblStatus_->text();
}

QColor TzvPlayerForm::SmartVolumeColor() const {
    return lblSmartVolume_->palette().color(QPalette::WindowText);
}

int TzvPlayerForm::GraphicDisplay() const {
    return TzvDisplayCommands::Setting("GraphicDisplay");
}

// Only the spectrum and VU meter slots have a visualisation. Any other slot gives nullptr, which
// callers treat as nothing shown.
TzvBasePeakLevelVisualisation* TzvPlayerForm::Slot(int slot) const {
    switch (slot) {
    case gdSpectrum:
        return analyzer_;
    case gdVUMeter:
        return vuMeter_;
    default:
        return nullptr;
    }
}

// Track changes and the posted layout message both rebuild the track texts. Volume and position
// messages carry their value in wParam. Every message is passed on to the base form afterwards.
void TzvPlayerForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_PLAYINGTRACKCHANGED:
    case ZM_PLAYERLAYOUT:
        RefreshTrackInfo();
        break;
    case ZM_SMARTVOLUMECHANGED: {
        QColor color;
        // Smart-volume states 1, 2 and 3 each set their own colour; any other wParam leaves the
        // label's colour as it was.
        if (msg.wParam == 1) color = QColor(0x80, 0x80, 0x80);
        if (msg.wParam == 2) color = QColor(0x00, 0x80, 0x00);
        if (msg.wParam == 3) color = QColor(0xFF, 0x80, 0x40);
        if (color.isValid()) {
            QPalette p = lblSmartVolume_->palette();
            p.setColor(QPalette::WindowText, color);
            lblSmartVolume_->setPalette(p);
        }
        break;
    }
    case ZM_ENGINESTATECHANGED:
        UpdateEngineState(TzvPlayer::Instance().EngineState());
        break;
    case ZM_VOLUMECHANGED:
        // The volume is set with false, as at construction, so the update from the player is not
        // sent back as a change.
        sldVolume_->SetPosition(int(msg.wParam), false);
        break;
    case ZM_POSITIONTICK:
        UpdatePosition(qint64(msg.wParam));
        break;
    default:
        break;
    }
    TzvBaseForm::WndProc(msg);
}

void TzvPlayerForm::AfterShow() {
    // Laid out for real now: the scroll decisions depend on the labels' widths.
    RefreshTrackInfo();
}

// A left-button release on the display area cycles the setting through three values: (2 + 1) % 3
// gives 0. The event is consumed.
bool TzvPlayerForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlGraphicDisplay_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        SwitchDisplay((GraphicDisplay() + 1) % 3);
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // The refresh is posted rather than run at once, so it happens from the message queue
        // after the layout has settled.
        if (watched == pnlMain_) PostTo(this, ZM_PLAYERLAYOUT);
        if (watched == pnlGraphicDisplay_) {
            // The status label and both visualisations always cover the whole display area.
            lblStatus_->setGeometry(pnlGraphicDisplay_->rect());
            ApplySlot(gdSpectrum);
            ApplySlot(gdVUMeter);
        }
    }
    return TzvBaseForm::eventFilter(watched, event);
}

// Rebuilds every track text from the playing track and decides afresh whether artist and title
// scroll. Rotation is stopped first, so the measurement is made on fresh text.
void TzvPlayerForm::RefreshTrackInfo() {
    if (destroying_) return;
    scrollTimer_.stop();
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    const int kind = playing.SourceKind();
    const bool radio = kind == TzvPlayingTrack::kSourceRadio;
    lblArtistCaption_->setText(radio                                ? QStringLiteral("Station")
                               : kind == TzvPlayingTrack::kSourceCD ? QStringLiteral("Track")
                                                                    : QStringLiteral("Artist"));
    // A radio stream has no seekable length, so the position slider is disabled and the time
    // display is forced to played time.
    sldPosition_->setEnabled(!radio);
    if (radio) {
        TzvDisplayCommands::SetSetting("TimeDisplay", int(tdPlayedTime));
        ShowTimeText();
    }

    QString artist, title, format;
    {
        // The track fields are copied while the playing track's lock is held, and labels are set
        // only after it is released.
        std::lock_guard lock(playing.Lock());
        const TzvTrack& track = playing.Track();
        artist = track.Artist();
        // For a CD with no artist the track number fills the artist line, under the caption
        // "Track".
        if (kind == TzvPlayingTrack::kSourceCD && artist.isEmpty()) artist = track.TrackNo();
        title = track.Title();
        format = track.Format();
    }
    const QString status = playing.StatusText();
    // A non-empty status text from the playing track replaces the title.
    if (!status.isEmpty()) title = status;
    lblBitRate_->setText(QString::number(playing.BitRate()));
    // The sample rate is shown in kHz with one decimal: 44100 becomes "44.1".
    lblSampleRate_->setText(QString::number(playing.SampleRate() / 1000.0, 'f', 1));
    lblFormat_->setText(format);

    UpdatePosition(0);
    sldPosition_->SetMax(int(playing.LengthSeconds()));

    // A text scrolls only when its pixel width exceeds the label's current width. A scrolling text
    // gets " - " appended, so "Abc" rotates as "Abc - ", leaving a gap between repeats.
    artistScrolls_ = lblArtist_->fontMetrics().horizontalAdvance(artist) > lblArtist_->width();
    titleScrolls_ = lblTitle_->fontMetrics().horizontalAdvance(title) > lblTitle_->width();
    if (artistScrolls_) artist += QStringLiteral(" - ");
    if (titleScrolls_) title += QStringLiteral(" - ");
    lblArtist_->setText(artist);
    lblTitle_->setText(title);
    if (artistScrolls_ || titleScrolls_) scrollTimer_.start();
}

// Each tick moves the first character of every scrolling text to its end: "Abc - " becomes "bc -
// A".
void TzvPlayerForm::ScrollStep() {
    for (auto [label, scrolls] :
         {std::pair{lblArtist_, artistScrolls_}, std::pair{lblTitle_, titleScrolls_}}) {
        if (!scrolls) continue;
        const QString text = label->text();
        if (!text.isEmpty()) label->setText(text.mid(1) + text.left(1));
    }
}

void TzvPlayerForm::UpdatePosition(qint64 seconds) {
    // While the user drags the position slider, ticks leave the slider alone but still update the
    // time texts.
    if (!sldPosition_->IsTracking()) sldPosition_->SetPosition(int(seconds), false);
    const qint64 length = TzvPlayingTrack::Instance().LengthSeconds();
    totalText_ = FormatSeconds(length);
    playedText_ = FormatSeconds(seconds);
    // Past the known length (a length that was guessed short) the position is shown as it is.
    remainingText_ =
        length < seconds ? FormatSeconds(seconds) : QStringLiteral("-") + FormatSeconds(length - seconds);
    ShowTimeText();
}

void TzvPlayerForm::ShowTimeText() {
    // Played time is the default, so it is shown for any setting other than total or remaining
    // time.
    switch (TzvDisplayCommands::Setting("TimeDisplay")) {
    case tdTotalTime:
        lblTime_->setText(totalText_);
        break;
    case tdRemainingTime:
        lblTime_->setText(remainingText_);
        break;
    default:
        lblTime_->setText(playedText_);
        break;
    }
}

// For radio the click is ignored, since played time is forced. Otherwise the three time modes
// cycle: (2 + 1) % 3 gives 0.
void TzvPlayerForm::OnTimeClicked() {
    if (TzvPlayingTrack::Instance().SourceKind() == TzvPlayingTrack::kSourceRadio) return;
    TzvDisplayCommands::SetSetting("TimeDisplay", (TzvDisplayCommands::Setting("TimeDisplay") + 1) % 3);
    ShowTimeText();
}

// Play and Pause light from their own engine state bits. The shown display is re-applied, because
// ApplySlot enables it only while playing.
void TzvPlayerForm::UpdateEngineState(quint32 state) {
    sbPlay_->SetToggled(state & esPlaying);
    sbPause_->SetToggled(state & esPaused);
    ApplySlot(GraphicDisplay());
}

// On the first call of a drag, the shown display fades to alpha 50 and is re-applied. ApplySlot
// keeps it enabled while status shows, even when nothing plays. Later calls only change the text
// and repaint, because DrawDisplayBackground draws that text.
void TzvPlayerForm::ShowSliderStatus(const QString& text) {
    const bool wasShown = statusShown_;
    statusShown_ = true;
    lblStatus_->setText(text);
    if (!wasShown) {
        if (auto* vis = Slot(GraphicDisplay())) vis->FadeTo(kStatusAlpha);
        ApplySlot(GraphicDisplay());
    }
    if (auto* vis = Slot(GraphicDisplay())) vis->update();
}

// Clears the status and fades the shown display back in, then re-applies it so its enabled state
// again follows playback.
void TzvPlayerForm::EndSliderStatus() {
    lblStatus_->clear();
    statusShown_ = false;
    if (auto* vis = Slot(GraphicDisplay())) vis->FadeIn();
    ApplySlot(GraphicDisplay());
}

// The volume goes to the player on every move, dragged or not. While dragging, the status shows
// "off" at 0, "max" at 100, and for example "-30 dB" at 70. When the slider is let go, the status
// ends.
void TzvPlayerForm::OnVolumeChanged(int position, bool tracking) {
    if (constructing_) return;
    TzvPlayer::Instance().SetVolume(position);
    if (tracking) {
        ShowSliderStatus(position == 0     ? QStringLiteral("off")
                         : position == 100 ? QStringLiteral("max")
                                           : QStringLiteral("-%1 dB").arg(100 - position));
    } else if (statusShown_) {
        EndSliderStatus();
    }
}

// Dragging only shows the target, for example FormatSeconds(75) + "/" + FormatSeconds(200). The
// player seeks only when the slider is released.
void TzvPlayerForm::OnPositionChanged(int position, bool tracking) {
    if (constructing_) return;
    if (tracking) {
        ShowSliderStatus(FormatSeconds(position) + u'/' + FormatSeconds(sldPosition_->Max()));
        return;
    }
    TzvPlayer::Instance().SetPosition(position);
    if (statusShown_) EndSliderStatus();
}

// targetDisplay_ records the request first. When no visualisation is shown, the next one fades in
// and the setting changes at once. The settings are saved here only when the new slot has no
// visualisation of its own.
void TzvPlayerForm::SwitchDisplay(int slot) {
    targetDisplay_ = slot;
    TzvBasePeakLevelVisualisation* shown = Slot(GraphicDisplay());
    if (!shown) {
        if (auto* next = Slot(slot)) {
            next->SetAlphaValue(0);
            next->show();
            next->FadeIn();
        }
        // Nothing to fade out: the switch is done at once.
        if (GraphicDisplay() != slot) {
            TzvDisplayCommands::SetSetting("GraphicDisplay", slot);
            if (!Slot(slot)) TzvPlayer::Instance().SaveSettings();
        }
    } else if (!shown->IsFading() && !statusShown_) {
        if (slot == GraphicDisplay()) {
            shown->SetAlphaValue(0);
            shown->show();
            shown->FadeIn();
        } else {
            shown->FadeOut();
        }
    }
    ApplySlot(slot);
}

// Only complete fades count. A fade to the status alpha of 50 ends here and returns at once. A
// finished fade commits targetDisplay_ to the setting, saves it, and re-applies the slot that was
// left, which is then disabled.
void TzvPlayerForm::OnFadeEnded(TzvBasePeakLevelVisualisation* vis) {
    const int alpha = vis->Alpha();
    if (alpha != 0 && alpha != 255) return;
    if (GraphicDisplay() != targetDisplay_) {
        const int left = GraphicDisplay();
        TzvDisplayCommands::SetSetting("GraphicDisplay", targetDisplay_);
        TzvPlayer::Instance().SaveSettings();
        ApplySlot(left);
    }
    TzvBasePeakLevelVisualisation* now = Slot(GraphicDisplay());
    // The display now chosen is shown at full alpha, and a display that has faded out completely
    // is hidden unless it is the chosen one.
    if (now) {
        now->SetAlphaValue(255);
        now->show();
    }
    if (alpha == 0 && vis != now) vis->hide();
    ApplySlot(GraphicDisplay());
    UpdateDisplayHint();
}

void TzvPlayerForm::UpdateDisplayHint() {
    // The displays let the mouse through to the area, so the area carries the hint of what shows.
    pnlGraphicDisplay_->setToolTip(Slot(GraphicDisplay()) ? QString::fromLatin1(kDisplayHint)
                                                          : lblStatus_->toolTip());
}

// Applies the display settings to one slot's visualisation; slots without one return at once. A
// visualisation is enabled only while playing or while status shows, and only if it is fading,
// targeted or current, so a hidden, idle display stays disabled.
void TzvPlayerForm::ApplySlot(int slot) {
    TzvBasePeakLevelVisualisation* vis = Slot(slot);
    if (!vis) return;
    vis->setGeometry(pnlGraphicDisplay_->rect());
    vis->raise();
    vis->SetPeakHoldTime(TzvPeakHoldTime(TzvDisplayCommands::Setting("PeakHoldTime")));
    vis->SetPeakFallOff(TzvPeakFallOff(TzvDisplayCommands::Setting("PeakFallOff")));
    vis->SetLevelFallOff(TzvLevelFallOff(TzvDisplayCommands::Setting("LevelFallOff")));
    vis->SetPeakHold(TzvDisplayCommands::Setting("PeakHold") != 0);
    const bool playing = TzvPlayer::Instance().EngineState() & esPlaying;
    vis->setEnabled((playing || statusShown_) &&
                    (vis->IsFading() || slot == targetDisplay_ || slot == GraphicDisplay()));
    if (vis == analyzer_) {
        analyzer_->SetBarColor(TzvBarColor(TzvDisplayCommands::Setting("BarColor")));
        analyzer_->SetBarSpace(TzvBarSpace(TzvDisplayCommands::Setting("BarSpace")));
        analyzer_->SetBarWidth(TzvBarWidth(TzvDisplayCommands::Setting("BarWidth")));
        analyzer_->SetShowBars(TzvDisplayCommands::Setting("ShowBars") != 0);
        analyzer_->SetSpectrumMode(TzvSpectrumMode(TzvDisplayCommands::Setting("SpectrumMode")));
    }
}

// Runs over every slot from gdNone to gdVUMeter; slots without a visualisation return at once
// inside ApplySlot.
void TzvPlayerForm::ApplyAllSlots() {
    for (int slot = gdNone; slot <= gdVUMeter; ++slot)
        ApplySlot(slot);
}

// Every background is filled with the visualisation's colour. Only the control-background kind
// draws more: the status text while it shows, otherwise the target display under the current one
// as it fades out.
void TzvPlayerForm::DrawDisplayBackground(TzvBasePeakLevelVisualisation* vis, QPainter& painter, int kind) {
    const QRect area = vis->rect();
    painter.fillRect(area, vis->Color());
    if (kind != int(TzvBackgroundKind::bkControlBackground)) return;
    if (statusShown_) {
        painter.setPen(boxTrack_->palette().color(QPalette::WindowText));
        painter.setFont(lblStatus_->font());
        painter.drawText(area, Qt::AlignCenter, lblStatus_->text());
        return;
    }
    // While one display fades out, the one that follows shows under it.
    TzvBasePeakLevelVisualisation* target = Slot(targetDisplay_);
    if (target && target != vis && vis == Slot(GraphicDisplay())) {
        target->StopFade();
        painter.fillRect(area, target->Color());
        target->DrawVisualisation(painter);
    }
}

// On a rect 100 pixels high with top 0, the inner gradient covers 3 to 96, the bottom band covers
// rows 81 to 99, and the line sits at row 77. The line is skipped when the rect is too low to hold
// it above its top.
void TzvPlayerForm::PaintMainArea(QPainter& painter, const QRect& rect) {
    const QColor content = palette().color(QPalette::Button);
    const QColor border = palette().color(QPalette::Shadow);
    painter.fillRect(rect, content);
    // Gradients in the inner box (3 pixels in) and in the lower 19 pixels.
    const QRect inner = rect.adjusted(3, 3, -3, -3);
    QLinearGradient innerGradient(inner.topLeft(), inner.bottomLeft());
    innerGradient.setColorAt(0, content.lighter(112));
    innerGradient.setColorAt(1, content);
    painter.fillRect(inner, innerGradient);
    const QRect bottom(rect.left(), rect.bottom() - 18, rect.width(), 19);
    QLinearGradient bottomGradient(bottom.topLeft(), bottom.bottomLeft());
    bottomGradient.setColorAt(0, content);
    bottomGradient.setColorAt(1, content.darker(115));
    painter.fillRect(bottom, bottomGradient);
    painter.setPen(border);
    const int lineY = rect.bottom() - 22;
    if (lineY > rect.top()) painter.drawLine(rect.left() + 3, lineY, rect.right() - 3, lineY);
    // The track box is framed one pixel outside its edges, because drawRect with a one-pixel pen
    // spans width + 1.
    painter.drawRect(boxTrack_->geometry().adjusted(-1, -1, 0, 0));
}

void TzvPlayerForm::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, and only while the form accepts dropped files.
    if (AcceptsDroppedFiles() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Only local files are kept. They are joined with newlines and added to the list named "Queue".
// The drop is accepted even when it holds no local file, and then nothing is added.
void TzvPlayerForm::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    event->acceptProposedAction();
    if (files.isEmpty()) return;
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    data.AddFiles(files.join(u'\n'), data.ListByName(QStringLiteral("Queue")), false);
}
