/*
 * Paints and edits the cells of a track grid. `initStyleOption` picks each unselected row's text
 * colour from its track's state and the grid's playing file. `paint` draws the cell normally and
 * then overlays the typed incremental-search prefix on the focused cell of the search column. The
 * editor methods choose an editor per column from `editors_`, fill it from the model's edit role
 * and write it back. The `EditStarted` and `Edited` callbacks report an edit's start and a real
 * change.
 */
#include "ui/grids/GridDelegate_zv.h"

#include "core/AppSettings_zv.h"
#include "core/Colors_zv.h"
#include "library/PublicDM.h"
#include "ui/grids/TrackGrid_zv.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

namespace {

// The incremental-search style.
const QColor kSearchText(0xFF, 0x00, 0x00); // red
const QColor kSearchBack(0xC0, 0xC0, 0xC0); // silver

} // namespace

// The grid is the Qt parent, so it owns the delegate; colours are read once here.
TzvGridDelegate::TzvGridDelegate(TzvTrackGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {
    ApplySettings();
}

// The colours are copies, so a change in the application settings shows only after this is called
// again.
void TzvGridDelegate::ApplySettings() {
    const TzvAppSettings& s = TzvAppSettings::Instance();
    text_ = ColorFromStored(s.GridTextColor);
    playing_ = ColorFromStored(s.GridTextPlayingColor);
    added_ = ColorFromStored(s.GridTextNewColor);
    missing_ = ColorFromStored(s.GridTextMissingColor);
    invalid_ = ColorFromStored(s.GridTextErrorColor);
}

TzvGridEditor TzvGridDelegate::EditorOf(int column) const {
    // Any column outside `editors_` gets a plain text editor; with three entries, column 5 and
    // column -1 both get Text.
    return column >= 0 && column < int(editors_.size()) ? editors_[std::size_t(column)] : TzvGridEditor::Text;
}

void TzvGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const TzvTrack* record = grid_->GridModel()->Record(index);
    // Selected rows keep the style's selection colours, and cells without a record keep the
    // defaults.
    if (!record || (option->state & QStyle::State_Selected)) return;
    // Later rules win: new, then tag not valid, then missing file, then the playing file.
    QColor color = text_;
    const TzvTrackStates state = record->State();
    if (state.Contains(tsNewlyAdded)) color = added_;
    if (state.Contains(tsTagNotValid)) color = invalid_;
    if (state.Contains(tsFileNotFound)) {
        color = missing_;
        option->font.setItalic(true);
    }
    // An empty playing name is skipped so that records with an empty file name are not all
    // coloured as playing.
    if (!grid_->PlayingFileName().isEmpty() && record->FileName() == grid_->PlayingFileName())
        color = playing_;
    option->palette.setColor(QPalette::Text, color);
}

void TzvGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString& search = grid_->SearchText();
    const QModelIndex focused = grid_->currentIndex();
    // The overlay is drawn only while a search is typed, and only in the search column of the
    // focused row under the same parent.
    if (search.isEmpty() || index.column() != grid_->SearchColumn() || index.row() != focused.row() ||
        index.parent() != focused.parent())
        return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    text.adjust(margin, 0, -margin, 0);
    const QFontMetrics metrics(opt.font);
    // The highlighted part is the cell's own text cut to the search length, so it keeps the cell's
    // case rather than the typed case.
    const QString match = opt.text.left(search.size());
    const int full = metrics.horizontalAdvance(opt.text);
    int left = text.left();
    // For a right-aligned cell whose text rect spans 0..99 and whose text is 140 wide, `right + 1
    // - full` is -40, so `max` keeps the box at 0.
    if (opt.displayAlignment & Qt::AlignRight)
        left = std::max(text.left(), text.right() + 1 - full);
    else if (opt.displayAlignment & Qt::AlignHCenter)
        left = std::max(text.left(), text.left() + (text.width() - full) / 2);
    // The box's width stops at the text rect's right edge: with left 10, right 99 and a match 120
    // wide, the width is min(120, 90) = 90.
    const QRect box(left, text.top(), std::min(metrics.horizontalAdvance(match), text.right() + 1 - left),
                    text.height());
    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(box, kSearchBack);
    painter->setFont(opt.font);
    painter->setPen(kSearchText);
    painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, match);
    painter->restore();
}

int TzvGridDelegate::RowHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    // The text is centred in the row: what an accent reaches above the ascent is needed below
    // as well.
    const int above = -metrics.tightBoundingRect(QStringLiteral("ÁÅÉÎÖÛ")).top() - metrics.ascent();
    return std::max(metrics.lineSpacing(), metrics.height() + 2 * std::max(0, above)) + 2;
}

QSize TzvGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), RowHeight(option.font)));
    return size;
}

QWidget* TzvGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    // This runs before any editor is built, for every editor kind.
    if (EditStarted) EditStarted(index);
    const TzvGridEditor kind = EditorOf(index.column());
    if (kind == TzvGridEditor::Text) return QStyledItemDelegate::createEditor(parent, option, index);
    if (kind == TzvGridEditor::TrackNumber) {
        auto* spin = new QSpinBox(parent);
        // A value of 0 is written back as an empty string, so 0 clears the track number.
        spin->setRange(0, 9999);
        spin->setFrame(false);
        return spin;
    }
    auto* combo = new QComboBox(parent);
    combo->setMaxVisibleItems(dropDownRows_);
    if (kind == TzvGridEditor::Rating) {
        // The rating combo is not editable and stores each ID as item data; `setEditorData`
        // selects by ID and falls back to the first row when the ID is absent.
        for (const TzvLookupRow& row : TzvPublicDataModule::RatingTable())
            combo->addItem(row.Description, row.ID);
        return combo;
    }
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QStringList values;
    if (kind == TzvGridEditor::Genre) {
        for (const TzvLookupRow& row : TzvPublicDataModule::GenreTable())
            values << row.Description;
    } else if (TzvPublicDataModule* module = TzvPublicDataModule::Existing()) {
        values = kind == TzvGridEditor::Artist  ? module->ArtistValues()
                 : kind == TzvGridEditor::Album ? module->AlbumValues()
                                                : module->AlbumArtistValues();
    }
    combo->addItems(values);
    if (combo->completer()) combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return combo;
}

void TzvGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Empty or non-numeric text converts to 0.
        spin->setValue(value.toString().toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (!combo->isEditable())
            combo->setCurrentIndex(std::max(0, combo->findData(value.toInt())));
        else
            combo->setEditText(value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void TzvGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    // Only a changed value counts as an edit (an editor closed with the same value does not).
    const QVariant before = index.data(Qt::EditRole);
    // The edit-role value is read before and after the write, so an editor closed unchanged does
    // not call `Edited`.
    WriteValue(editor, model, index);
    if (Edited && index.data(Qt::EditRole) != before) Edited(index);
}

void TzvGridDelegate::WriteValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        model->setData(index, spin->value() > 0 ? QString::number(spin->value()) : QString());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (!combo->isEditable())
            model->setData(index, combo->currentData());
        else
            model->setData(index, combo->currentText());
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}
