#pragma once
// TzvTableGridView: IzvGridView over a QTableView that shows a TzvDataSource: the focused and
// selected records of the view's rows.
//
// Thread: main.

#include "library/GridView_zv.h"

class QTableView;
class TzvDataSource;

class TzvTableGridView : public IzvGridView {
public:
    TzvTableGridView(QTableView& view, TzvDataSource& source) : view_(view), source_(source) {}

    TzvTrackList* List() const override;
    TzvTrack* FocusedRecord() const override;
    std::vector<TzvTrack*> SelectedRecords() const override;
    void DeleteFocusedRow() override;
    bool FocusRecord(TzvTrack* record) override;

private:
    QTableView& view_;
    TzvDataSource& source_;
};
