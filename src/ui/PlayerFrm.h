#pragma once
// TzvPlayerForm: the player panel of the main window's right panel. It follows the playing track
// (artist or station, title or status text, time, bit rate, sample rate, format; long texts
// scroll), drives the player through the commands module's transport actions and its own
// volume and position sliders, shows the smart-volume state, and shows the spectrum analyzer or
// the VU meter (fading between them) from the engine's snapshots. The displays animate only
// while the engine plays (or a slider's value is shown over them): when stopped or hidden no
// frame timer runs. Files dropped on it are added to the "Queue" list.
//
// Thread: main.

#include "ui/BaseForm_zv.h"

#include <QTimer>

class QCheckBox;
class QFrame;
class TzvAnalyzer;
class TzvBasePeakLevelVisualisation;
class TzvLabel;
class TzvPanel;
class TzvSlider;
class TzvTextSpeedButton;
class TzvVUMeter;

class TzvPlayerForm : public TzvBaseForm {
    Q_OBJECT
public:
    explicit TzvPlayerForm(QWidget* parent = nullptr);
    ~TzvPlayerForm() override;

    // The parts a user reads, for tests and accessibility.
    QString ArtistCaption() const;
    QString ArtistText() const;
    QString TitleText() const;
    QString TimeText() const;
    QString BitRateText() const;
    QString SampleRateText() const;
    QString FormatText() const;
    QString StatusText() const;
    TzvSlider* VolumeSlider() const { return sldVolume_; }
    TzvSlider* PositionSlider() const { return sldPosition_; }
    TzvAnalyzer* Analyzer() const { return analyzer_; }
    TzvVUMeter* VUMeter() const { return vuMeter_; }
    /// The smart-volume mark's colour.
    QColor SmartVolumeColor() const;
    bool ArtistScrolls() const { return artistScrolls_; }

    /// Runs the display switch to slot (0 none, 1 spectrum, 2 VU).
    void SwitchDisplay(int slot);

protected:
    void WndProc(TzvMessage& msg) override;
    void AfterShow() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void RefreshTrackInfo();
    void UpdatePosition(qint64 seconds);
    void ShowTimeText();
    void ScrollStep();
    void UpdateEngineState(quint32 state);
    void OnVolumeChanged(int position, bool tracking);
    void OnPositionChanged(int position, bool tracking);
    void ShowSliderStatus(const QString& text);
    void EndSliderStatus();
    void OnTimeClicked();
    void OnFadeEnded(TzvBasePeakLevelVisualisation* vis);
    void ApplySlot(int slot);
    void UpdateDisplayHint();
    void ApplyAllSlots();
    void DrawDisplayBackground(TzvBasePeakLevelVisualisation* vis, QPainter& painter, int kind);
    TzvBasePeakLevelVisualisation* Slot(int slot) const;
    int GraphicDisplay() const;
    void PaintMainArea(QPainter& painter, const QRect& rect);

    TzvPanel* pnlMain_ = nullptr;
    QFrame* boxTrack_ = nullptr;
    TzvLabel* lblArtistCaption_ = nullptr;
    TzvLabel* lblArtist_ = nullptr;
    TzvLabel* lblTitle_ = nullptr;
    TzvLabel* lblBitRate_ = nullptr;
    TzvLabel* lblSampleRate_ = nullptr;
    TzvLabel* lblTime_ = nullptr;
    TzvLabel* lblFormat_ = nullptr;
    TzvLabel* lblStatus_ = nullptr;
    TzvLabel* lblSmartVolume_ = nullptr;
    TzvLabel* lblSpeaker_ = nullptr;
    QWidget* pnlGraphicDisplay_ = nullptr;
    TzvSlider* sldVolume_ = nullptr;
    TzvSlider* sldPosition_ = nullptr;
    QCheckBox* chbSmartVolume_ = nullptr;
    TzvTextSpeedButton* sbPlay_ = nullptr;
    TzvTextSpeedButton* sbPause_ = nullptr;
    TzvAnalyzer* analyzer_ = nullptr;
    TzvVUMeter* vuMeter_ = nullptr;
    QTimer scrollTimer_;

    QString totalText_ = QStringLiteral("0:00");
    QString playedText_ = QStringLiteral("0:00");
    QString remainingText_ = QStringLiteral("-0:00");
    int targetDisplay_ = 0;
    bool artistScrolls_ = false;
    bool titleScrolls_ = false;
    bool statusShown_ = false;
    bool constructing_ = true;
    bool destroying_ = false;
};
