#pragma once
// TzvPlayerControlsForm: the gadget "Advanced player controls": continue from the music library
// when the queue runs out, playback speed (50 to 300 %), intro scan (on/off, start, duration)
// and backwards play. It reads the current values when created, without writing them back, and
// writes every change at once. The header's close button runs the "Player controls" command;
// its quick-jump button opens a menu of the other gadgets.
//
// Thread: main.

#include "ui/BaseForm_zv.h"

class QCheckBox;
class QSpinBox;
class QTimeEdit;
class TzvLabel;
class TzvSlider;
class TzvTextSpeedButton;

class TzvPlayerControlsForm : public TzvBaseForm {
    Q_OBJECT
public:
    explicit TzvPlayerControlsForm(QWidget* parent = nullptr);

    QCheckBox* DBPlayBox() const { return chbDBPlay_; }
    TzvSlider* SpeedSlider() const { return sldSpeed_; }
    QString SpeedText() const;
    TzvTextSpeedButton* ResetButton() const { return sbReset_; }
    QCheckBox* IntroScanBox() const { return chbIntroScan_; }
    QTimeEdit* IntroStartField() const { return edIntroStart_; }
    QSpinBox* IntroDurationField() const { return edIntroDuration_; }
    QCheckBox* BackwardsBox() const { return chbBackwards_; }

private:
    void BuildLayout();
    void ReadValues();
    void SetSpeedText(int percent);
    void WriteIntroScan();

    QCheckBox* chbDBPlay_ = nullptr;
    TzvSlider* sldSpeed_ = nullptr;
    TzvLabel* lblSpeed_ = nullptr;
    TzvTextSpeedButton* sbReset_ = nullptr;
    QCheckBox* chbIntroScan_ = nullptr;
    QTimeEdit* edIntroStart_ = nullptr;
    QSpinBox* edIntroDuration_ = nullptr;
    QCheckBox* chbBackwards_ = nullptr;
    bool constructing_ = true;
};
