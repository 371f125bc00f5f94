/*
 * Tag editor panel: it shows the tags of the records selected in the active list window and writes
 * edits back through ApplyTagEdits. Grid messages reach WndProc, which tracks the active list
 * window and calls LoadRecords when the selection changes. LoadRecords offers to save pending
 * edits, then fills the editors from a single record or with only the values shared by several
 * records. Each field has a tick and an editor; SaveEdits writes only the ticked, enabled fields.
 * loading_ mutes SetModified while the code fills the editors, so modified_ reflects only user
 * changes, and UpdateActions derives the toolbar state from modified_ and the record count.
 */
#include "ui/tags/TagEditFrm.h"

#include "core/MessageBox_zv.h"
#include "library/GridView_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/TagEdits_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagPicture_zv.h"
#include "ui/Commands_zv.h"
#include "ui/PanelRegistry_zv.h"
#include "ui/tags/FilenameTagWizardFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// BuildUi pairs kCaptions[i] with ticks_[i] and editors_[i], so this order must match the order of
// editors_ and of the field constants.
const char* const kCaptions[] = {"Title",   "Artist", "Album",  "Album-Artist", "Year",
                                 "Track #", "Genre",  "Rating", "Comment",      "Picture"};

// Refills the drop-down list but keeps the typed text. Blocking signals stops currentTextChanged
// from marking the form modified, and index -1 before setEditText shows the text without selecting
// a list item.
void FillCombo(QComboBox* combo, const QStringList& items) {
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// A typed value that is not in the drop-down list joins it.
void RememberValue(QComboBox* combo) {
    const QString text = combo->currentText();
    // MatchFixedString compares without case, so a typed "abba" is not added when "ABBA" is
    // already listed; empty text is never added.
    if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0) {
        const QSignalBlocker block(combo);
        combo->addItem(text);
        combo->setEditText(text);
    }
}

// The list window a grid message names: only a living widget that is a list window counts,
// whether the sender passed the widget or its IzvDataForm side.
QObject* LiveGridForm(WPARAM wParam) {
    // A zero wParam means no list window is active.
    if (!wParam) return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        auto* form = dynamic_cast<IzvDataForm*>(w);
        // The sender may pass either the widget or its IzvDataForm base, and with multiple
        // inheritance these two addresses can differ, so both are compared.
        if (form && (WPARAM(w) == wParam || WPARAM(form) == wParam)) return w;
    }
    return nullptr;
}

// How the user knows the records whose tags Zevo does not write into their files: "WAV files",
// "radio stations".
QString KindOfRecords(const TzvTrack& track) {
    // A track with no known format falls back to its extension without the dot: ".xyz" gives "XYZ
    // files", and an empty extension gives "files without an extension".
    const TzvStreamFormat* format = TzvStreamFormats::Instance().Lookup(track.FileExt());
    if (format && format->Engine == TzvEngineKind::Radio) return QStringLiteral("radio stations");
    if (format && format->Engine == TzvEngineKind::CD) return QStringLiteral("CD tracks");
    const QString name = format ? format->Name : track.FileExt().mid(1).toUpper();
    return name.isEmpty() ? QStringLiteral("files without an extension") : name + QStringLiteral(" files");
}

} // namespace

// Collects one kind per distinct group of records whose tags are read-only or unsupported; with
// none it returns an empty string, and the note is hidden. The list of written formats holds each
// name of a format with writable tags once. Kinds are joined as "A and B", or "A, B and C" for
// three.
QString TagsKeptInLibraryText(const std::vector<TzvTrack*>& records) {
    QStringList kept;
    for (const TzvTrack* track : records) {
        const TzvTrackStates state = track->State();
        if (!state.Contains(tsTagReadOnly) && !state.Contains(tsTagNotSupported)) continue;
        const QString kind = KindOfRecords(*track);
        if (!kept.contains(kind)) kept << kind;
    }
    if (kept.isEmpty()) return {};
    QStringList written;
    for (const TzvStreamFormat& format : TzvStreamFormats::Instance().Formats())
        if (!format.TagsReadOnly && !written.contains(format.Name)) written << format.Name;
    const QString last = kept.takeLast();
    const QString kinds =
        kept.isEmpty() ? last : kept.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("Zevo writes tags into %1 files only: changes to %2 are kept in the library, not "
                          "in the files.")
        .arg(written.join(QStringLiteral(", ")), kinds);
}

TzvTagEditForm::TzvTagEditForm(QWidget* parent) : TzvBaseForm(parent) {
    setObjectName(QStringLiteral("TagEditForm"));
    BuildUi();
    SetAcceptsDroppedFiles(true);
    ReloadValueLists();
    // Starts with no records; modified_ is still false, so no save prompt appears, and all ticks
    // and editors are disabled.
    LoadRecords({});
}

TzvTagEditForm::~TzvTagEditForm() = default;

void TzvTagEditForm::BuildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // Two rows of commands, so that a narrow panel shows them all.
    toolBar_ = new QToolBar(QStringLiteral("Tageditor Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("tbTagEditor"));
    auto* secondRow = new QToolBar(QStringLiteral("Tageditor Toolbar 2"), this);
    secondRow->setObjectName(QStringLiteral("tbTagEditor2"));
    auto addAction = [](QToolBar* bar, const QString& caption, const char* name) {
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QAction* action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    actSave = addAction(toolBar_, QStringLiteral("&Save"), "actTagSave");
    actSaveAndNext = addAction(toolBar_, QStringLiteral("Save and &Next"), "actTagSaveAndNext");
    actFilenameToTag = addAction(toolBar_, QStringLiteral("&Filename to tag"), "actFilenameToTag");
    actSwapArtistTitle = addAction(secondRow, QStringLiteral("Swap Artist and Title"), "actSwapArtistTitle");
    actSettings = addAction(secondRow, QStringLiteral("Settings"), "actTagSettings");
    actClose = addAction(secondRow, QStringLiteral("Close"), "actTagEditClose");
    outer->addWidget(toolBar_);
    outer->addWidget(secondRow);

    selectionText_ = new QLabel(this);
    selectionText_->setObjectName(QStringLiteral("lblSelection"));
    outer->addWidget(selectionText_);
    keptNote_ = new QLabel(this);
    keptNote_->setObjectName(QStringLiteral("lblTagsKept"));
    keptNote_->setWordWrap(true);
    keptNote_->hide();
    outer->addWidget(keptNote_);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(area);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    area->setWidget(page);
    outer->addWidget(area, 1);

    // NoInsert keeps Enter from adding typed text to the list; RememberValue adds it only after a
    // save.
    auto combo = [page](const char* name) {
        auto* c = new QComboBox(page);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setObjectName(QString::fromLatin1(name));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
        return c;
    };
    edTitle_ = new QLineEdit(page);
    edTitle_->setObjectName(QStringLiteral("edTitle"));
    cbArtist_ = combo("cbArtist");
    cbAlbum_ = combo("cbAlbum");
    cbAlbumArtist_ = combo("cbAlbumArtist");
    edYear_ = new QLineEdit(page);
    edYear_->setObjectName(QStringLiteral("edYear"));
    // Two, three or four digits; the validator still lets shorter input through while the user is
    // typing.
    edYear_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d\\d(\\d\\d?)?")), edYear_));
    edTrackNo_ = new QLineEdit(page);
    edTrackNo_->setObjectName(QStringLiteral("edTrackNo"));
    // 1 to 4 digits, optionally "/" and the count (blanks around the "/" allowed).
    edTrackNo_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,4}( ?/ ?\\d{0,4})?")), edTrackNo_));
    cbGenre_ = combo("cbGenre");
    for (const TzvLookupRow& row : TzvPublicDataModule::GenreTable())
        cbGenre_->addItem(row.Description);
    cbRating_ = new QComboBox(page);
    cbRating_->setObjectName(QStringLiteral("cbRating"));
    for (const TzvLookupRow& row : TzvPublicDataModule::RatingTable())
        cbRating_->addItem(row.Description, row.ID);
    edComment_ = new QPlainTextEdit(page);
    edComment_->setObjectName(QStringLiteral("edComment"));
    edComment_->setFixedHeight(edComment_->fontMetrics().lineSpacing() * 4 + 10);

    auto* pictureBox = new QWidget(page);
    auto* pictureRow = new QHBoxLayout(pictureBox);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    imgPicture_ = new QLabel(pictureBox);
    imgPicture_->setObjectName(QStringLiteral("imgPicture"));
    // Four pixels larger than the tag picture size, so a scaled picture fits inside the frame.
    imgPicture_->setFixedSize(kTagPictureSize + 4, kTagPictureSize + 4);
    imgPicture_->setFrameShape(QFrame::StyledPanel);
    imgPicture_->setAlignment(Qt::AlignCenter);
    imgPicture_->setAccessibleName(QStringLiteral("Picture"));
    pictureRow->addWidget(imgPicture_);
    auto* pictureButtons = new QVBoxLayout;
    auto* btnLoad = new QPushButton(QStringLiteral("Load..."), pictureBox);
    btnLoad->setObjectName(QStringLiteral("btnLoadPicture"));
    auto* btnClear = new QPushButton(QStringLiteral("Clear"), pictureBox);
    btnClear->setObjectName(QStringLiteral("btnClearPicture"));
    pictureButtons->addWidget(btnLoad);
    pictureButtons->addWidget(btnClear);
    pictureButtons->addStretch();
    pictureRow->addLayout(pictureButtons);
    pictureRow->addStretch();

    // The picture row is one container widget, so its tick enables or disables the image and both
    // buttons together.
    editors_ = {edTitle_,   cbArtist_, cbAlbum_,  cbAlbumArtist_, edYear_,
                edTrackNo_, cbGenre_,  cbRating_, edComment_,     pictureBox};
    for (int i = 0; i < kTickCount; ++i) {
        ticks_[i] = new QCheckBox(QString::fromLatin1(kCaptions[i]), page);
        // Punctuation is stripped from the captions for object names: "Album-Artist" gives
        // "chkAlbumArtist" and "Track #" gives "chkTrack".
        ticks_[i]->setObjectName(QStringLiteral("chk") +
                                 QString::fromLatin1(kCaptions[i]).remove(u'-').remove(u' ').remove(u'#'));
        editors_[i]->setAccessibleName(QString::fromLatin1(kCaptions[i]));
        grid->addWidget(ticks_[i], i, 0, Qt::AlignTop);
        grid->addWidget(editors_[i], i, 1);
        // The tick toggles its editor. During LoadRecords, loading_ makes the SetModified call
        // here do nothing.
        connect(ticks_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            editors_[i]->setEnabled(on);
            SetModified();
        });
    }
    grid->setColumnStretch(1, 1);
    // The empty row after the last field takes up the spare height, so the fields stay at the top.
    grid->setRowStretch(kTickCount, 1);

    connect(edTitle_, &QLineEdit::textChanged, this, &TzvTagEditForm::SetModified);
    connect(edYear_, &QLineEdit::textChanged, this, &TzvTagEditForm::SetModified);
    connect(edTrackNo_, &QLineEdit::textChanged, this, &TzvTagEditForm::SetModified);
    // The rating combo is included because choosing another rating also changes its current text.
    for (QComboBox* c : {cbArtist_, cbAlbum_, cbAlbumArtist_, cbGenre_, cbRating_})
        connect(c, &QComboBox::currentTextChanged, this, &TzvTagEditForm::SetModified);
    connect(edComment_, &QPlainTextEdit::textChanged, this, &TzvTagEditForm::SetModified);
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Load picture"), {},
                                         QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.bmp)"));
        if (file.isEmpty()) return;
        const QImage image(file);
        // A null QImage means the file could not be read as a picture; the current picture is
        // kept.
        if (image.isNull())
            ShowError(QStringLiteral(
                          "The file %1 is not a picture Zevo can read; choose a JPEG, PNG, GIF or BMP file.")
                          .arg(file));
        else
            SetPicture(image);
    });
    // Clearing also goes through SetPicture, so pictureChanged_ is set and a save removes the
    // file's picture.
    connect(btnClear, &QPushButton::clicked, this, [this] { SetPicture(QImage()); });

    connect(actSave, &QAction::triggered, this, &TzvTagEditForm::SaveEdits);
    connect(actSaveAndNext, &QAction::triggered, this, &TzvTagEditForm::SaveAndNext);
    connect(actSwapArtistTitle, &QAction::triggered, this, [this] {
        // The artist is read before it is overwritten; both setters emit change signals, which
        // mark the form modified.
        const QString artist = cbArtist_->currentText();
        cbArtist_->setEditText(edTitle_->text());
        edTitle_->setText(artist);
    });
    connect(actFilenameToTag, &QAction::triggered, this, &TzvTagEditForm::OpenWizard);
    connect(actSettings, &QAction::triggered, this,
            [this] { TzvPanelRegistry::ShowDialog(TzvDialogKind::TagSettings, this); });
    connect(actClose, &QAction::triggered, this, [] {
        // Close goes through the view command that toggles this panel; without a commands module
        // it does nothing.
        if (auto* commands = TzvCommandsDataModule::Existing()) commands->actViewTagEdit->trigger();
    });
}

void TzvTagEditForm::ReloadValueLists() {
    auto* data = TzvPublicDataModule::Existing();
    if (!data) return;
    // The previous value is restored instead of cleared, so a call made while loading_ is already
    // set leaves it set.
    const bool wasLoading = loading_;
    loading_ = true;
    FillCombo(cbArtist_, data->ArtistValues());
    FillCombo(cbAlbum_, data->AlbumValues());
    FillCombo(cbAlbumArtist_, data->AlbumArtistValues());
    loading_ = wasLoading;
}

void TzvTagEditForm::ClearEditors() {
    for (int f = kTitle; f <= kComment; ++f)
        SetEditorText(f, {});
    cbRating_->setCurrentIndex(-1);
    cbGenre_->setCurrentIndex(-1);
    // Discards the picture and any pending picture change, so a later save cannot carry a picture
    // over from the previous records.
    picture_ = QImage();
    pictureChanged_ = false;
    ShowPicture();
}

QString TzvTagEditForm::EditorText(int field) const {
    switch (field) {
    case kTitle:
        return edTitle_->text();
    case kYear:
        return edYear_->text();
    case kTrackNo:
        return edTrackNo_->text();
    case kComment:
        return edComment_->toPlainText();
    // Returns the selected rating's ID as a number, and "0" when no rating is selected.
    case kRating: {
        const QVariant id = cbRating_->currentData();
        return id.isValid() ? QString::number(id.toInt()) : QStringLiteral("0");
    }
    default:
        // The remaining fields are assumed to be combo boxes at the same index in editors_.
        return static_cast<QComboBox*>(editors_[field])->currentText();
    }
}

void TzvTagEditForm::SetEditorText(int field, const QString& text) {
    switch (field) {
    case kTitle:
        edTitle_->setText(text);
        break;
    case kYear:
        edYear_->setText(text);
        break;
    case kTrackNo:
        edTrackNo_->setText(text);
        break;
    case kComment:
        edComment_->setPlainText(text);
        break;
    case kRating:
        // Empty text clears the selection; otherwise the item whose ID equals the number is
        // chosen, and an unknown ID also clears it because findData returns -1.
        cbRating_->setCurrentIndex(text.isEmpty() ? -1 : cbRating_->findData(text.toInt()));
        break;
    default:
        static_cast<QComboBox*>(editors_[field])->setEditText(text);
        break;
    }
}

void TzvTagEditForm::ShowPicture() {
    if (picture_.isNull()) {
        // The old pixmap is removed first so that the "No picture" text shows.
        imgPicture_->setPixmap({});
        imgPicture_->setText(QStringLiteral("No picture"));
    } else {
        imgPicture_->setPixmap(QPixmap::fromImage(picture_));
    }
}

void TzvTagEditForm::SetPicture(const QImage& picture) {
    // A null image stays null and means the picture is cleared; any other image is scaled to the
    // tag picture size.
    picture_ = picture.isNull() ? QImage() : ScaleToTagPicture(picture);
    pictureChanged_ = true;
    ShowPicture();
    SetModified();
}

void TzvTagEditForm::SetModified() {
    if (loading_) return;
    modified_ = true;
    UpdateActions();
}

void TzvTagEditForm::UpdateActions() {
    const std::size_t n = records_.size();
    // Save needs a change and at least one record; Save and Next works on a single record only.
    actSave->setEnabled(modified_ && n >= 1);
    actSaveAndNext->setEnabled(modified_ && n == 1);
    actSwapArtistTitle->setEnabled(n >= 1);
    actFilenameToTag->setEnabled(n >= 1);
    actSettings->setVisible(TzvPanelRegistry::HasDialog(TzvDialogKind::TagSettings));
}

void TzvTagEditForm::LoadRecords(const std::vector<TzvTrack*>& records) {
    // The prompt uses the old records, since records_ is replaced afterwards; answering No
    // discards the edits.
    if (modified_ && !records_.empty() &&
        AskYesNo(QStringLiteral("The tags are changed\r\n\r\nDo you want to save the changes now?")))
        SaveEdits();
    loading_ = true;
    records_ = records;
    ClearEditors();
    const std::size_t n = records_.size();
    // With one record, the ticks are checked but locked and the editors are open. With several,
    // the ticks are free, and only fields with a shared value are ticked below. With none,
    // everything is disabled.
    for (int i = 0; i < kTickCount; ++i) {
        ticks_[i]->setEnabled(n > 1);
        ticks_[i]->setChecked(n == 1);
        editors_[i]->setEnabled(n == 1);
    }
    if (n == 0) {
        selectionText_->setText(QStringLiteral("No files selected"));
    } else if (n == 1) {
        selectionText_->setText(QStringLiteral("1 file selected"));
        TzvTrack* track = records_.front();
        for (int f = kTitle; f <= kComment; ++f)
            SetEditorText(f, TagFieldValue(*track, TzvTagField(f)));
        picture_ = track->GetPicture();
        ShowPicture();
    } else {
        selectionText_->setText(QStringLiteral("%1 files selected").arg(n));
        const TzvTagValues common = CommonTagValues(records_);
        for (int f = kTitle; f <= kComment; ++f) {
            // An empty entry means the records differ in this field, so its tick stays off and its
            // editor stays disabled and empty.
            if (!common[std::size_t(f)]) continue;
            ticks_[f]->setChecked(true); // enables the editor
            SetEditorText(f, *common[std::size_t(f)]);
        }
    }
    const QString kept = TagsKeptInLibraryText(records_);
    keptNote_->setText(kept);
    keptNote_->setVisible(!kept.isEmpty());
    loading_ = false;
    // The fills above ran under loading_, so only edits the user makes from now on count as
    // changes.
    modified_ = false;
    UpdateActions();
}

void TzvTagEditForm::SaveEdits() {
    if (!modified_) return;
    TzvTagEdits edits;
    for (int f = kTitle; f <= kComment; ++f)
        if (ticks_[f]->isChecked() && editors_[f]->isEnabled()) edits.Values[std::size_t(f)] = EditorText(f);
    // The shown picture is a 150 x 150 copy: it replaces the file's picture only when the user
    // gave a new one (or cleared it), never by merely saving other fields.
    if (ticks_[kPicture]->isChecked() && editors_[kPicture]->isEnabled() && pictureChanged_)
        edits.Picture = picture_;
    ApplyTagEdits(records_, edits);
    for (QComboBox* c : {cbArtist_, cbAlbum_, cbAlbumArtist_})
        if (c->isEnabled()) RememberValue(c);
    pictureChanged_ = false;
    modified_ = false;
    UpdateActions();
}

TzvTrack* TzvTagEditForm::NextRow(TzvTrack* record) const {
    if (!record) return nullptr;
    // A next-row function set from outside takes priority over the data module's grid order.
    if (nextRow_) return nextRow_(record);
    // The row after it as the grid shows the list (sorted, filtered, grouped), not the list's order.
    TzvPublicDataModule* data = TzvPublicDataModule::Existing();
    return data ? data->FocusNextRow(record) : nullptr;
}

void TzvTagEditForm::SaveAndNext() {
    if (!modified_ || records_.size() != 1) return;
    // The next row is looked up before SaveEdits runs, so it is the row that followed the record
    // before the edits were applied.
    TzvTrack* next = NextRow(records_.front());
    SaveEdits();
    // When there is no next row, the saved record stays loaded and the form is unmodified.
    if (next) LoadRecords({next});
}

void TzvTagEditForm::OpenWizard() {
    if (records_.empty()) return;
    // The wizard steps through rows with the same NextRow rule as Save and Next.
    TzvFilenameTagWizardForm::Execute(this, records_, [this](TzvTrack* record) { return NextRow(record); });
    // Show what the wizard wrote, unless the editors hold edits of their own.
    if (!modified_) LoadRecords(records_);
}

std::vector<TzvTrack*> TzvTagEditForm::ActiveSelection() const {
    // activeGrid_ may be null or may not be a list window; the data module's selection is
    // preferred, and the grid's own selection is the fallback.
    if (auto* form = dynamic_cast<IzvDataForm*>(activeGrid_.data()))
        if (IzvGridView* grid = form->GridView()) {
            if (auto* data = TzvPublicDataModule::Existing()) return data->GetSelection(grid);
            return grid->SelectedRecords();
        }
    return {};
}

void TzvTagEditForm::WndProc(TzvMessage& msg) {
    switch (msg.Msg) {
    case ZM_ACTIVEGRIDCHANGED:
        activeGrid_ = LiveGridForm(msg.wParam); // 0: no list is active
        break;
    case ZM_GRIDSELECTIONCHANGED:
        // A hidden panel ignores selection changes; AfterShow loads the selection when the panel
        // is shown.
        if (isVisible()) {
            // If no list window was announced as active, the sender of the selection message is
            // used.
            if (!activeGrid_) activeGrid_ = LiveGridForm(msg.wParam);
            LoadRecords(ActiveSelection());
        }
        break;
    case ZM_TAGVALUELISTSCHANGED:
        ReloadValueLists();
        break;
    case ZM_ONLINEINFOAPPLIED:
        // Reloads the same records to show the applied values; pending edits trigger the save
        // prompt first.
        LoadRecords(records_);
        break;
    default:
        break;
    }
    TzvBaseForm::WndProc(msg);
}

void TzvTagEditForm::AfterShow() {
    // Wide enough for the editors: the host's layout gives the height, the page scrolls.
    if (auto* area = findChild<QScrollArea*>()) area->setMinimumWidth(area->widget()->sizeHint().width());
    // Cleared before loading, so showing the panel never asks about edits made before it was
    // hidden.
    modified_ = false;
    ReloadValueLists();
    // A panel made after the list became active never saw that announcement.
    if (!activeGrid_)
        if (auto* commands = TzvCommandsDataModule::Existing())
            activeGrid_ = dynamic_cast<QObject*>(commands->ActiveList());
    if (activeGrid_) LoadRecords(ActiveSelection());
    UpdateActions();
}

void TzvTagEditForm::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag with URLs is accepted while records are loaded; DropFiles checks whether a dropped
    // file is a picture.
    if (event->mimeData()->hasUrls() && !records_.empty()) event->acceptProposedAction();
}

void TzvTagEditForm::dropEvent(QDropEvent* event) {
    if (DropFiles(event->mimeData()->urls())) event->acceptProposedAction();
}

bool TzvTagEditForm::DropFiles(const QList<QUrl>& urls) {
    // The first local file that is not a folder and loads as an image becomes the picture, and the
    // rest are ignored. Non-local URLs give an empty path and are skipped. With no match, it
    // returns false and the drop is not accepted.
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir()) continue;
        const QImage image(path);
        if (image.isNull()) continue;
        SetPicture(image);
        return true;
    }
    return false;
}
