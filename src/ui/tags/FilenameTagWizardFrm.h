#pragma once
// TzvFilenameTagWizardForm: fills tags from file names. The user describes the names with a
// mask such as '%5 - %1 - %2' (FilenameMask_zv), sees the values cut from every selected name
// in a grid, may correct them there, and saves them into the records (through the record
// setters; the background tag save writes the files later). The masks are kept in
// "FilenameMasks.txt" in the data folder.
//
// Thread: main.

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TzvTrack;

class TzvFilenameTagWizardForm : public QDialog {
    Q_OBJECT
public:
    /// See TzvTagEditForm::NextRowFinder.
    using NextRowFinder = std::function<TzvTrack*(TzvTrack* record)>;

    TzvFilenameTagWizardForm(QWidget* parent, std::vector<TzvTrack*> records, NextRowFinder nextRow = {});
    /// Writes the mask list back to its file.
    ~TzvFilenameTagWizardForm() override;
    /// Shows the wizard modally for records.
    static void Execute(QWidget* parent, const std::vector<TzvTrack*>& records, NextRowFinder nextRow = {});

    /// The mask file in the data folder.
    static QString MasksFileName();

    /// Writes the grid into the records: every cell that holds a value (an empty text typed in
    /// counts; an untouched empty cell does not).
    void Save();
    void SaveAndNext();
    /// Sets and previews a mask, as typing it does.
    void SetMask(const QString& mask);
    QTableWidget* Grid() const { return grid_; }
    int CurrentIndex() const { return current_; }

private:
    void BuildUi();
    void LoadMasks();
    void Preview();
    void ShowCurrent();
    void UpdateCaption();
    void UpdateButtons();
    void AddMask();
    void DeleteMask();

    std::vector<TzvTrack*> records_;
    NextRowFinder nextRow_;
    int current_ = -1;

    QComboBox* cbxMask_ = nullptr;
    QToolButton* btnDeleteMask_ = nullptr;
    QLineEdit* edFileName_ = nullptr;
    QToolButton* btnPrev_ = nullptr;
    QToolButton* btnNext_ = nullptr;
    QCheckBox* chkIncludePath_ = nullptr;
    QCheckBox* chkUnderscores_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnSaveNext_ = nullptr;
};
