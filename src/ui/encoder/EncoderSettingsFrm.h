#pragma once
// TzvEncoderSettingsForm: the "Encoder Settings" dialog. It shows the encoder's settings
// (output folder, what happens to encoded tracks, and the encoding mode with its options);
// "OK" and "Apply" store every value into TzvEncoder and save its section, "Defaults" puts the
// default settings into the controls (stored only by "OK" or "Apply"). Each mode's radio
// button enables only that mode's controls.
//
// Thread: main.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TzvEncoder;
struct TzvEncoderOptions;

class TzvEncoderSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TzvEncoderSettingsForm(TzvEncoder& encoder, QWidget* parent = nullptr);

    /// Stores the controls' values into the encoder and saves its settings ("Apply").
    void Apply();
    /// Puts the default settings into the controls ("Defaults").
    void ShowDefaults();

    void accept() override;

private:
    void ShowValues(bool autoRemove, bool addToLibrary, bool addToQueue, const TzvEncoderOptions& options,
                    const QString& outputPath);
    void BrowseOutputPath();
    void UpdateModeControls();
    void UpdatePresetInfo();

    TzvEncoder& encoder_;
    QLineEdit* edOutputPath_ = nullptr;
    QCheckBox* chbAutoRemove_ = nullptr;
    QCheckBox* chbAddToLibrary_ = nullptr;
    QCheckBox* chbAddToQueue_ = nullptr;
    QRadioButton* rbCBR_ = nullptr;
    QRadioButton* rbVBR_ = nullptr;
    QRadioButton* rbPreset_ = nullptr;
    QComboBox* cbQuality_ = nullptr;
    QComboBox* cbChannelMode_ = nullptr;
    QGroupBox* gbCBR_ = nullptr;
    QComboBox* cbCBRBitRate_ = nullptr;
    QGroupBox* gbVBR_ = nullptr;
    QComboBox* cbVBRMinRate_ = nullptr;
    QComboBox* cbVBRMaxRate_ = nullptr;
    QComboBox* cbVBRMethod_ = nullptr;
    QComboBox* cbVBRQuality_ = nullptr;
    QGroupBox* gbPreset_ = nullptr;
    QComboBox* cbPreset_ = nullptr;
    QLabel* lbPresetInfo_ = nullptr;
};
