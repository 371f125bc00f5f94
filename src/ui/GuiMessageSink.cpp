/*
 * Installs a sink that shows each message kind as a stay-on-top QMessageBox run on the main thread
 * and returns whether Yes was chosen.
 */
#include "ui/GuiMessageSink.h"

#include "core/MessageBox_zv.h"
#include "core/SynchedThreads.h"

#include <QMessageBox>

void InstallGuiMessageSink() {
    SetMessageSink([](TzvBoxKind kind, const QString& text) {
        bool yes = false;
        RunOnMainThread([&] {
            QMessageBox box;
            box.setWindowTitle(QStringLiteral("Zevo"));
            box.setText(text);
            box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
            switch (kind) {
            case TzvBoxKind::Error:
                box.setIcon(QMessageBox::Critical);
                break;
            case TzvBoxKind::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case TzvBoxKind::Info:
                box.setIcon(QMessageBox::Information);
                break;
            // Only questions get Yes and No buttons; the other kinds keep the default Ok button,
            // so they always return false.
            case TzvBoxKind::Question:
                box.setIcon(QMessageBox::Question);
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            }
            yes = box.exec() == QMessageBox::Yes;
        });
        return yes;
    });
}
