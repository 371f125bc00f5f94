#pragma once
// TzvGadgetHeader: the title bar of a gadget panel (equalizer, cross-fader, random settings):
// the panel's title, a quick-jump button whose menu switches to the other gadgets, and a close
// button. Both buttons only run commands of the commands module: the close button runs the
// panel's own view command (which hides the gadget), the quick-jump menu holds the others' view
// commands, so the main window stays the one place that switches gadgets.
//
// Thread: main.

#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

class TzvGadgetHeader : public QWidget {
    Q_OBJECT
public:
    /// own: the command that shows or hides this gadget; others: the gadgets of the quick-jump menu.
    TzvGadgetHeader(const QString& title, QAction* own, const QList<QAction*>& others,
                    QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const;
    QToolButton* CloseButton() const { return close_; }
    QToolButton* QuickJumpButton() const { return quickJump_; }
    QMenu* QuickJumpMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QToolButton* quickJump_;
    QToolButton* close_;
    QMenu* menu_;
};

/// The view commands of the gadgets for a quick-jump menu, in the ribbon's order, leaving out own.
QList<QAction*> GadgetViewCommands(QAction* own);
