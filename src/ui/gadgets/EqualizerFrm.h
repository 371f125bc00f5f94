#pragma once
// TzvEqualizerForm: the equalizer gadget. An "On/Off" switch, ten band sliders (-12 to +12 dB)
// and the pre-amp slider; the right-click menu of its body chooses a preset. Every value goes
// to the equalizer (engine) on release, which keeps the preset logic; the panel reloads itself
// on ZM_EQUALIZERCHANGED and ZM_PREAMPCHANGED and writes nothing back while it reloads.
//
// Thread: main.

#include "ui/gadgets/GadgetForm_zv.h"

#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class TzvEqualizer;
class TzvPreAmp;
class TzvScaleSlider;

class TzvEqualizerForm : public TzvGadgetForm {
    Q_OBJECT
public:
    static constexpr int kBandCount = 10;

    explicit TzvEqualizerForm(QWidget* parent = nullptr);

    /// The presets menu (the body's context menu): the ten presets, a separator and "Reset".
    QMenu* PresetMenu() const { return presetMenu_; }
    /// The text of a slider value while it is dragged: "+3dB", "0dB", "-5dB".
    static QString GainText(int dB);

protected:
    void Load() override;
    void WndProc(TzvMessage& msg) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LoadPreAmp();
    void ChoosePreset(int index);
    void ShowValue(int dB, bool tracking);
    static TzvEqualizer& Equalizer();
    static TzvPreAmp* PreAmp();

    QCheckBox* onOff_;
    QLabel* value_;
    std::array<TzvScaleSlider*, kBandCount> bands_{};
    TzvScaleSlider* preAmp_;
    QMenu* presetMenu_;
    QList<QAction*> presetActions_; // in menu order; data() holds the preset index
};
