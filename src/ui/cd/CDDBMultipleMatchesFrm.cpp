/*
 * Shows a modal list of match titles with OK and Cancel. The OK button follows the selection
 * through UpdateOkButton, and a double click accepts the dialog without going through OK. The
 * chooser creates the dialog on the stack, runs it, and reads the selected row only after
 * acceptance. The row is the position in the titles passed in, since they are added in order.
 */
#include "ui/cd/CDDBMultipleMatchesFrm.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TCDDBMultipleMatchesForm::TCDDBMultipleMatchesForm(const QStringList& titles, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CDDBMultipleMatchesForm"));
    setWindowTitle(QStringLiteral("Multiple matches found"));
    auto* text = new QLabel(QStringLiteral("The server returned multiple matches for the current CD\n"
                                           "Please select the correct CD from the list below."),
                            this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbMatches"));
    list_->setAccessibleName(QStringLiteral("Matches"));
    list_->addItems(titles);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every selection change re-checks whether OK may be enabled.
    connect(list_, &QListWidget::itemSelectionChanged, this, &TCDDBMultipleMatchesForm::UpdateOkButton);
    // A double click accepts the dialog, skipping the enabled check on OK.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    resize(420, 260);
    // Nothing is selected yet, so this first call disables OK.
    UpdateOkButton();
}

std::optional<int> TCDDBMultipleMatchesForm::SelectedMatch() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Returns the row of the first selected item; with several selected, the others are ignored.
    return list_->row(selected.first());
}

void TCDDBMultipleMatchesForm::UpdateOkButton() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(SelectedMatch().has_value());
}

std::optional<int> TzvCDDBMatchDialog::ChooseMatch(const QStringList& titles) {
    TCDDBMultipleMatchesForm form(titles, QApplication::activeWindow());
    // Cancel or closing the dialog gives none; after acceptance the answer is whatever row is
    // selected at that moment.
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.SelectedMatch();
}
