#pragma once
// TzvRadioForm: the list of internet radio stations. Stations are added with the new-item row
// above the stations ("Click here to add a new radiostation"), Insert or the popup's "Add new
// radio station (ins)", edited in place and played like tracks; the ribbon's filter text filters
// them. A station whose values were edited loses its states.
//
// Thread: main.

#include "ui/grids/BaseDataFrm.h"

class QAbstractButton;

class TzvRadioForm : public TzvBaseDataForm, public IzvFilter {
    Q_OBJECT
public:
    explicit TzvRadioForm(QWidget* parent = nullptr);

    // ---- IzvFilter.
    void SetFilterText(const QString& text) override { ApplyFilterText(text); }
    QString FilterText() const override;

    /// Appends a new station (rating 0), focuses it and opens its "Station" cell for editing.
    void AddStation();

protected:
    void FillPopup(QMenu& menu) override;
    bool KindKey(QKeyEvent* event) override;
    void RecordEdited(TzvTrack* record) override;

private:
    QAction* actAddStation_ = nullptr;
    QAbstractButton* newItemRow_ = nullptr;
};
