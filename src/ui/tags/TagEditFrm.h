#pragma once
// TzvTagEditForm: the docked tag-editor panel. It edits the records selected in the active track
// grid, one or many at once. For many records a field's tick box starts ticked (with the shared
// value) only where all records agree; a differing field stays unticked, empty and untouched
// unless the user ticks it. Saving sets the ticked fields on every record through the record
// setters (TagEdits_zv); the background tag save of the library maintainer writes the files.
//
// Thread: main.

#include "ui/BaseForm_zv.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class TzvTrack;

/// Says which of records keep their tag edits in the library only, because Zevo does not write
/// tags into their files (the formats the stream-format table marks read-only, CD tracks, radio
/// stations), and into which formats it writes; empty when every record's file takes its tags.
QString TagsKeptInLibraryText(const std::vector<TzvTrack*>& records);

class TzvTagEditForm : public TzvBaseForm {
    Q_OBJECT
public:
    explicit TzvTagEditForm(QWidget* parent = nullptr);
    ~TzvTagEditForm() override;

    /// Takes records as the edited ones (not owned); asks to save pending edits first.
    void LoadRecords(const std::vector<TzvTrack*>& records);
    /// Writes the ticked fields into every record (only when Modified).
    void SaveEdits();
    const std::vector<TzvTrack*>& Records() const { return records_; }
    bool Modified() const { return modified_; }

    /// Focuses and returns the record of the row after record's row in the grid that shows its
    /// list (the first after the last), in the order the grid shows; nullptr when no grid shows
    /// it. Default: the data module's FocusNextRow.
    using NextRowFinder = std::function<TzvTrack*(TzvTrack* record)>;
    void SetNextRowFinder(NextRowFinder finder) { nextRow_ = std::move(finder); }
    TzvTrack* NextRow(TzvTrack* record) const;

    /// The editor's picture (scaled to fit 150 x 150), as shown.
    QImage Picture() const { return picture_; }
    /// Sets the picture as a drop or the load button does (sets Modified).
    void SetPicture(const QImage& picture);
    /// Dropped items in order, folders skipped: the first file that decodes as an image becomes
    /// the picture. False when none did.
    bool DropFiles(const QList<QUrl>& urls);

    QAction* actSave = nullptr;
    QAction* actSaveAndNext = nullptr;
    QAction* actSwapArtistTitle = nullptr;
    QAction* actFilenameToTag = nullptr;
    QAction* actSettings = nullptr;
    QAction* actClose = nullptr;

protected:
    void WndProc(TzvMessage& msg) override;
    void AfterShow() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum Tick {
        kTitle,
        kArtist,
        kAlbum,
        kAlbumArtist,
        kYear,
        kTrackNo,
        kGenre,
        kRating,
        kComment,
        kPicture,
        kTickCount
    };

    void BuildUi();
    void ReloadValueLists();
    void ClearEditors();
    void ShowPicture();
    void SetModified();
    void UpdateActions();
    QString EditorText(int field) const;
    void SetEditorText(int field, const QString& text);
    void SaveAndNext();
    void OpenWizard();
    std::vector<TzvTrack*> ActiveSelection() const;

    std::vector<TzvTrack*> records_;
    bool modified_ = false;
    bool loading_ = false;
    bool pictureChanged_ = false;
    QImage picture_;
    NextRowFinder nextRow_;
    QPointer<QObject> activeGrid_;

    QToolBar* toolBar_ = nullptr;
    QLabel* selectionText_ = nullptr;
    QLabel* keptNote_ = nullptr; // which records keep their edits in the library only
    std::array<QCheckBox*, kTickCount> ticks_{};
    std::array<QWidget*, kTickCount> editors_{};
    QLineEdit* edTitle_ = nullptr;
    QComboBox* cbArtist_ = nullptr;
    QComboBox* cbAlbum_ = nullptr;
    QComboBox* cbAlbumArtist_ = nullptr;
    QLineEdit* edYear_ = nullptr;
    QLineEdit* edTrackNo_ = nullptr;
    QComboBox* cbGenre_ = nullptr;
    QComboBox* cbRating_ = nullptr;
    QPlainTextEdit* edComment_ = nullptr;
    QLabel* imgPicture_ = nullptr;
};
