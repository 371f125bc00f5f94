#pragma once
// TzvCDForm: the CD view (caption "CD"). Above the grid of the list "CD" it shows the CD drives,
// the drive's status and "Rip CD". While the view is the shown panel the program's CD reader
// watches the selected drive every 200 ms and fills the list when a new disc is in it; opening
// the drive list pauses the watch. "Rip CD" selects every row and runs "Rip/convert selection".
//
// Thread: main.

#include "ui/BaseForm_zv.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TzvCDReader;
class TzvDataSource;
class TzvTableGridView;

class TzvCDForm : public TzvBaseForm, public IzvDataForm {
    Q_OBJECT
public:
    /// reader: the program's CD reader (its list is the one shown).
    explicit TzvCDForm(TzvCDReader& reader, QWidget* parent = nullptr);
    ~TzvCDForm() override;

    /// Lists the drives at the first activation, then starts the drive watch.
    void Activate() override;
    /// Stops the drive watch.
    void Deactivate() override;

    /// "Rip CD": selects all rows and triggers actSelectionToEncoder.
    void RipCD();

    // IzvDataForm
    int SelectedCount() const override;
    QString ListName() const override;
    QString ListCaption() const override;
    IzvGridView* GridView() const override;
    int ShownCount() const override;
    int TotalCount() const override;

    QTableView* Grid() const { return grid_; }

private:
    void SelectDrive(int index);

    TzvCDReader& reader_;
    TzvDataSource* source_ = nullptr;
    QComboBox* cbDrives_ = nullptr;
    QLabel* lbStatus_ = nullptr;
    QPushButton* btnRip_ = nullptr;
    QTableView* grid_ = nullptr;
    TzvTableGridView* gridView_ = nullptr;
    bool drivesListed_ = false;
};
