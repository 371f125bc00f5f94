/*
 * Builds the four-button row of a settings dialog and sends each click to the caller's apply or
 * defaults callback, or to the dialog's accept or reject.
 */
#include "ui/gadgets/SettingsButtons_zv.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* CreateSettingsButtons(QDialog* dialog, std::function<void()> apply,
                                        std::function<void()> defaults) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QDialogButtonBox::Ok)->setText(QDialog::tr("OK"));
    buttons->addButton(QDialogButtonBox::Apply)->setText(QDialog::tr("Apply"));
    buttons->addButton(QDialogButtonBox::Cancel)->setText(QDialog::tr("Cancel"));
    buttons->addButton(QDialogButtonBox::RestoreDefaults)->setText(QDialog::tr("Defaults"));
    // The dialog is the connection's context, so the handler is dropped with the dialog; the
    // callbacks are moved into the lambda and live as long as it does.
    QObject::connect(
        buttons, &QDialogButtonBox::clicked, dialog,
        [dialog, buttons, apply = std::move(apply), defaults = std::move(defaults)](QAbstractButton* button) {
            // standardButton maps the clicked button back to its role; a button added without a
            // role gives NoButton and reaches the default case.
            switch (buttons->standardButton(button)) {
            case QDialogButtonBox::Ok:
                // Apply runs before accept, so the values are in place when exec() returns.
                apply();
                dialog->accept();
                break;
            case QDialogButtonBox::Apply:
                apply();
                break;
            case QDialogButtonBox::Cancel:
                dialog->reject();
                break;
            case QDialogButtonBox::RestoreDefaults:
                // Defaults only refill the controls; nothing reaches the objects until OK or
                // Apply.
                defaults();
                break;
            default:
                break;
            }
        });
    return buttons;
}
