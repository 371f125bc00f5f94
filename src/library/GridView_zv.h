#pragma once
// IzvGridView: what the data module's selection operations (play, enqueue, encode, locate,
// open in file manager, export) need from a list window's grid, without knowing the widgets.
// Implemented by every track-list window's grid.
//
// Thread: main.

#include <vector>

class TzvTrack;
class TzvTrackList;

class IzvGridView {
public:
    virtual ~IzvGridView() = default;
    /// The track list the grid shows.
    virtual TzvTrackList* List() const = 0;
    /// The focused record, or nullptr.
    virtual TzvTrack* FocusedRecord() const = 0;
    /// The records of the selected rows in selection order; a selected group row contributes
    /// all records of its group; each record once.
    virtual std::vector<TzvTrack*> SelectedRecords() const = 0;
    /// Deletes the focused row's record from the shown list (the Queue after handing it over).
    virtual void DeleteFocusedRow() = 0;
    /// Focuses the row of record and scrolls it to the middle of the grid; false when the
    /// record is not shown.
    virtual bool FocusRecord(TzvTrack* record) = 0;
    /// Scrolls so that the focused row stands about in the middle of the visible rows, as far
    /// as the top and the bottom of the rows allow.
    virtual void CenterFocusedRow() {}
    /// Focuses the row displayed after record's row (after the last row comes the first), makes
    /// it visible and returns its record; nullptr when record is not shown.
    virtual TzvTrack* FocusRowAfter(TzvTrack* /*record*/) { return nullptr; }
};
