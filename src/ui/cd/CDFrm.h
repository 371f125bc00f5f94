#pragma once
// TzvCDForm: the CD view (caption "CD"), the list window of the list "CD". Above the grid it
// shows the CD drives, the drive's status and "Rip CD". While the view is the shown panel the
// program's CD reader watches the selected drive every 200 ms and fills the list when a new
// disc is in it; opening the drive list pauses the watch. "Rip CD" selects every row and runs
// "Rip/convert selection".
//
// Thread: main.

#include "ui/grids/BaseDataFrm.h"

class QComboBox;
class QLabel;
class QPushButton;
class TzvCDReader;

class TzvCDForm : public TzvBaseDataForm {
    Q_OBJECT
public:
    /// reader: the program's CD reader; the window shows its list.
    explicit TzvCDForm(TzvCDReader& reader, QWidget* parent = nullptr);
    ~TzvCDForm() override;

    /// After the base behaviour: lists the drives at the first activation, then starts the
    /// drive watch.
    void Activate() override;
    /// After the base behaviour: stops the drive watch.
    void Deactivate() override;

    /// "Rip CD": selects all rows and runs actSelectionToEncoder.
    void RipCD();

protected:
    void FillPopup(QMenu& menu) override;

private:
    void SelectDrive(int index);

    TzvCDReader& reader_;
    QComboBox* cbDrives_ = nullptr;
    QLabel* lbStatus_ = nullptr;
    QPushButton* btnRip_ = nullptr;
    bool drivesListed_ = false;
};
