#pragma once
// TzvEncoderForm: the ripper/converter window. It shows the list "Encoder" with a "Progress"
// column in front, starts and stops the program's encoder queue, mirrors the encoder's AutoStart
// in a check box, and opens the encoder settings. A window of its own that keeps its last
// position and size.
//
// Thread: main.

#include "ui/BaseForm_zv.h"

class QCheckBox;
class QPushButton;
class QTableView;
class TzvDataSource;
class TzvEncoderQueue;
class TzvTableGridView;

class TzvEncoderForm : public TzvBaseForm, public IzvDataForm {
    Q_OBJECT
public:
    explicit TzvEncoderForm(TzvEncoderQueue& queue, QWidget* parent = nullptr);
    ~TzvEncoderForm() override;

    /// The window over owner (freed with it), hidden. Closing it only hides it, so it keeps its
    /// place and state for the next showing.
    static TzvEncoderForm* CreateWindow(QWidget* owner, TzvEncoderQueue& queue);

    /// "Start" (the encoder is idle) or "Stop" (a job runs).
    void StartOrStop();
    /// Opens the encoder settings dialog.
    void ShowSettings();

    void Activate() override;
    void Deactivate() override;

    // IzvDataForm
    int SelectedCount() const override;
    QString ListName() const override;
    QString ListCaption() const override;
    IzvGridView* GridView() const override;
    int ShownCount() const override;
    int TotalCount() const override;

    QTableView* Grid() const { return grid_; }

protected:
    void WndProc(TzvMessage& msg) override;
    void hideEvent(QHideEvent* event) override;

private:
    void AutoStartToggled(bool checked);
    void UpdateButtons();

    TzvEncoderQueue& queue_;
    TzvDataSource* source_ = nullptr;
    QCheckBox* chbAutoStart_ = nullptr;
    QPushButton* btnStartStop_ = nullptr;
    QPushButton* btnSettings_ = nullptr;
    QTableView* grid_ = nullptr;
    TzvTableGridView* gridView_ = nullptr;
};
