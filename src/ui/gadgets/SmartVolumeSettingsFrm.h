#pragma once
// TzvSmartVolumeSettingsForm: the modal "SmartVolume Settings" dialog. It shows the smart volume
// processor's settings (the target level as the loudness in dB, that is TargetLevel + 100) and
// writes them back on "Apply" and "OK"; "Defaults" fills the controls only; "Cancel" leaves the
// processor alone. The line at the bottom explains the setting last clicked.
//
// Thread: main.

#include <QDialog>
#include <QHash>

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class TzvSmartVolume;

class TzvSmartVolumeSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TzvSmartVolumeSettingsForm(TzvSmartVolume& smartVolume, QWidget* parent = nullptr);

    /// Opens the dialog for the program's smart volume processor and waits until it closes.
    static void Execute(QWidget* parent);

    /// Copies the controls into the processor.
    void ApplySettings();
    /// Fills the controls with the default settings.
    void SetDefaults();
    QString HelpText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void UpdateEnabling();
    void Explain(QWidget* control);

    TzvSmartVolume& smartVolume_;
    QCheckBox* active_;
    QSpinBox* targetLevel_;
    QCheckBox* usePrediction_;
    QDoubleSpinBox* attack_;
    QSpinBox* preDelay_;
    QCheckBox* preAmp_;
    QSpinBox* preAmpLevel_;
    QLabel* help_;
    QHash<QWidget*, QString> explanations_;
};
