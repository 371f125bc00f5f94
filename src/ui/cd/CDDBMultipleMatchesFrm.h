#pragma once
// TCDDBMultipleMatchesForm: the user picks one of several CDDB entries offered for a disc. The
// list shows the entries' disc titles; "OK" is enabled only while an entry is selected.
// TzvCDDBMatchDialog is the program's match chooser: it asks through this dialog, modally over
// the active window.
//
// Thread: main.

#include "cd/CDDBConnect_zv.h"

#include <QDialog>
#include <optional>

class QDialogButtonBox;
class QListWidget;

class TCDDBMultipleMatchesForm : public QDialog {
    Q_OBJECT
public:
    explicit TCDDBMultipleMatchesForm(const QStringList& titles, QWidget* parent = nullptr);

    /// The selected entry's index, or none when nothing is selected.
    std::optional<int> SelectedMatch() const;

private:
    void UpdateOkButton();

    QListWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

class TzvCDDBMatchDialog : public IzvCDDBMatchChooser {
public:
    /// The chosen entry after "OK", none after "Cancel" (or closing the dialog).
    std::optional<int> ChooseMatch(const QStringList& titles) override;
};
