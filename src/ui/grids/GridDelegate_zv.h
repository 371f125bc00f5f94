#pragma once
// TzvGridDelegate: how the cells of a track grid look and are edited. Cell colours follow the
// record's state (newly added, tag not valid, file missing in italics, playing); the editors are
// the rating drop-down, the genre drop-down (free text allowed), the track-number spin box and
// the artist, album and album-artist combo boxes filled from the library's value lists. The
// text an incremental search matched is shown in the search style.
//
// Thread: main.

#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class TzvTrackGrid;

/// The editor of a column.
enum class TzvGridEditor { Text, Rating, Genre, TrackNumber, Artist, Album, AlbumArtist };

class TzvGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TzvGridDelegate(TzvTrackGrid* grid);

    /// The editor of each model column.
    void SetEditors(std::vector<TzvGridEditor> editors) { editors_ = std::move(editors); }
    /// Rows shown by the drop-down editors (12 in most grids, 15 in the library).
    void SetDropDownRows(int rows) { dropDownRows_ = rows; }
    /// Reads the colours from the application settings (on creation and settings changes).
    void ApplySettings();

    /// Told when an editor opens, and after an edit changed the record's value.
    std::function<void(const QModelIndex&)> EditStarted;
    std::function<void(const QModelIndex&)> Edited;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    /// Paints the cell; while an incremental search runs, the matched start of the focused
    /// cell in the search column in the search style (red text on silver).
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// At least RowHeight of the cell's font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// The height of a row in font: the font's line spacing, and room for accents on capitals
    /// ("Á"), which reach above the font's ascent in many fonts.
    static int RowHeight(const QFont& font);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TzvGridEditor EditorOf(int column) const;
    void WriteValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

    TzvTrackGrid* grid_;
    std::vector<TzvGridEditor> editors_;
    int dropDownRows_ = 12;
    QColor text_, playing_, added_, missing_, invalid_;
};
