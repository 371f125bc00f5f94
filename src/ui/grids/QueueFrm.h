#pragma once
// TzvQueueForm and TzvHistoryForm: the Queue and History lists of the right panel. The Queue
// takes files from a file manager and records dragged from any grid, and reorders its rows by
// drag and drop; the History only shows what was played.
//
// Thread: main.

#include "ui/grids/BaseDataFrm.h"

class TzvQueueForm : public TzvBaseDataForm {
    Q_OBJECT
public:
    explicit TzvQueueForm(QWidget* parent = nullptr);
    /// The columns the Queue and History show.
    static std::vector<TzvGridColumn> PlayListColumns();

protected:
    void FillPopup(QMenu& menu) override;
};

class TzvHistoryForm : public TzvBaseDataForm {
    Q_OBJECT
public:
    explicit TzvHistoryForm(QWidget* parent = nullptr);

protected:
    void FillPopup(QMenu& menu) override;
};
