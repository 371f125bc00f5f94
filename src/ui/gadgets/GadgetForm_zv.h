#pragma once
// TzvGadgetForm: the base of the gadget panels (equalizer, cross-fader, random settings): the
// title bar (TzvGadgetHeader) over a body, and the filling from the panel's object when the panel
// is shown and when the object announces a change. While the panel fills itself, Filling() is
// true and its controls write nothing back.
//
// Thread: main.

#include "ui/BaseForm_zv.h"

class QAction;
class QVBoxLayout;
class TzvGadgetHeader;

class TzvGadgetForm : public TzvBaseForm {
    Q_OBJECT
public:
    TzvGadgetHeader* Header() const { return header_; }

protected:
    /// own: the view command of this gadget; refresh: the message that announces its object's
    /// changes.
    TzvGadgetForm(const QString& title, QAction* own, UINT refresh, QWidget* parent);

    /// The layout under the title bar, for the panel's controls.
    QVBoxLayout* Body() const { return body_; }
    /// Fills the controls from the object (Load), with Filling() true meanwhile.
    void Fill();
    bool Filling() const { return filling_; }
    virtual void Load() = 0;

    void WndProc(TzvMessage& msg) override;
    void AfterShow() override { Fill(); }

private:
    TzvGadgetHeader* header_;
    QVBoxLayout* body_;
    UINT refresh_;
    bool filling_ = false;
};
