#pragma once
// TzvRadioForm: the list of internet radio stations. Stations are added in the "Radio station"
// dialog, opened by the new-item row above the stations ("Click here to add a new radiostation"),
// Insert or the popup's "Add new radio station (ins)"; the same dialog changes a station (a
// double-click on its name, or the popup's "Edit radio station..."). Single values may also be
// edited in place. Stations play like tracks; the ribbon's filter text filters them. A station
// whose values were changed loses its states.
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

    /// Opens the "Radio station" dialog for a new station; on OK the station (rating 0 unless
    /// chosen) is appended and focused.
    void AddStation();
    /// Opens the dialog for the focused station; on OK its changed values are stored.
    void EditStation();

protected:
    void FillPopup(QMenu& menu) override;
    bool KindKey(QKeyEvent* event) override;
    void RecordEdited(TzvTrack* record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* actAddStation_ = nullptr;
    QAction* actEditStation_ = nullptr;
    QAction* actDeleteStations_ = nullptr;
    QAbstractButton* newItemRow_ = nullptr;
};
