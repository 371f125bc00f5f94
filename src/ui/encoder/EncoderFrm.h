#pragma once
// TzvEncoderForm: the ripper/converter window, the list window of the list "Encoder" with a
// "Progress" column always in front. It starts and stops the program's encoder queue, mirrors
// the encoder's AutoStart in a check box, and opens the encoder settings. A window of its own
// that keeps its last position and size.
//
// Thread: main.

#include "ui/grids/BaseDataFrm.h"

class QCheckBox;
class QPushButton;
class TzvEncoderQueue;

class TzvEncoderForm : public TzvBaseDataForm {
    Q_OBJECT
public:
    explicit TzvEncoderForm(TzvEncoderQueue& queue, QWidget* parent = nullptr);

    /// The window over owner (freed with it), hidden. Closing it only hides it, so it keeps its
    /// place and state for the next showing.
    static TzvEncoderForm* CreateWindow(QWidget* owner, TzvEncoderQueue& queue);

    /// "Start" (the encoder is idle) or "Stop" (a job runs).
    void StartOrStop();
    /// Opens the encoder settings dialog.
    void ShowSettings();

protected:
    void WndProc(TzvMessage& msg) override;
    void hideEvent(QHideEvent* event) override;
    void FillPopup(QMenu& menu) override;

private:
    void AutoStartToggled(bool checked);
    void UpdateButtons();

    TzvEncoderQueue& queue_;
    QCheckBox* chbAutoStart_ = nullptr;
    QPushButton* btnStartStop_ = nullptr;
    QPushButton* btnSettings_ = nullptr;
};
