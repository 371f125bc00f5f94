/*
 * Runs a gadget panel's life: the constructor stacks the header over a body layout, and Fill wraps
 * each Load in the filling_ flag, both when the panel is shown and when the refresh message
 * arrives.
 */
#include "ui/gadgets/GadgetForm_zv.h"

#include "ui/gadgets/GadgetHeader_zv.h"

#include <QVBoxLayout>

TzvGadgetForm::TzvGadgetForm(const QString& title, QAction* own, UINT refresh, QWidget* parent)
    : TzvBaseForm(parent), header_(new TzvGadgetHeader(title, own, GadgetViewCommands(own), this)),
      body_(new QVBoxLayout), refresh_(refresh) {
    setAccessibleName(title);
    body_->setContentsMargins(6, 4, 6, 6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    // The stretch factor 1 gives the body all spare height, so the header keeps its own height.
    layout->addLayout(body_, 1);
}

void TzvGadgetForm::Fill() {
    // Controls that Load changes emit their signals now; handlers check Filling() and skip writing
    // back.
    filling_ = true;
    Load();
    filling_ = false;
}

void TzvGadgetForm::WndProc(TzvMessage& msg) {
    // Only the refresh message given at construction refills; every other message goes to the base
    // form.
    if (msg.Msg == refresh_)
        Fill();
    else
        TzvBaseForm::WndProc(msg);
}
