#pragma once
// TzvMainForm: the main window. For now a plain window with the caption "Zevo - Enjoy Music!";
// closing it runs the core's shutdown and ends the message loop.
//
// Thread: main.

#include <QMainWindow>

class TzvMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TzvMainForm(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool closing_ = false;
};
