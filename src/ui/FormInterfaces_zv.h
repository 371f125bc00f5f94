#pragma once
// The interfaces the main window and the commands ask of the embedded windows. A window offers
// an interface by deriving from it; callers find it with dynamic_cast on the QWidget.
//
// Thread: main.

#include <QString>

class IzvGridView;

/// Every embedded window: told when it becomes, or stops being, the shown panel.
class IzvBaseForm {
public:
    virtual ~IzvBaseForm() = default;
    virtual void Activate() {}
    virtual void Deactivate() {}
};

/// Lists that the ribbon's filter text box filters (music library, radio).
class IzvFilter {
public:
    virtual ~IzvFilter() = default;
    virtual void SetFilterText(const QString& text) = 0;
    virtual QString FilterText() const = 0;
};

/// The music library's artist and album quick-filter lists.
class IzvQuickFilter {
public:
    virtual ~IzvQuickFilter() = default;
    virtual void SetQuickFilterVisible(bool visible) = 0;
    virtual bool QuickFilterVisible() const = 0;
};

/// The music library's album information panel.
class IzvAlbumPreview {
public:
    virtual ~IzvAlbumPreview() = default;
    virtual void SetAlbumInfoVisible(bool visible) = 0;
    virtual bool AlbumInfoVisible() const = 0;
};

/// Lists whose selected tracks can lose their "new" flag.
class IzvNewStatus {
public:
    virtual ~IzvNewStatus() = default;
    virtual bool CanClearNewStatus() const = 0;
    virtual void ClearNewStatus() = 0;
};

/// Every track-list window. The window refills the shared selection list of the public data
/// module whenever it becomes active or its selection changes, so SelectedCount is cheap.
class IzvDataForm {
public:
    virtual ~IzvDataForm() = default;
    /// Records in the shared selection (a group row counts with all its records).
    virtual int SelectedCount() const = 0;
    /// Internal name of the shown list: "Database", "Queue", "Radio", "CD", "History", "Encoder".
    virtual QString ListName() const = 0;
    /// Display caption of the list, such as "Music files".
    virtual QString ListCaption() const = 0;
    /// The grid view, which gives the focused record and the selection (see library/GridView_zv.h).
    virtual IzvGridView* GridView() const = 0;
    /// Records shown after filtering, and in all.
    virtual int ShownCount() const = 0;
    virtual int TotalCount() const = 0;
};
