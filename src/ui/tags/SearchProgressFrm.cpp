/*
 * Implements the scan progress dialog and the two commands that add music to the library by hand.
 * The dialog is the progress sink the folder scan calls: ShowFolder and ShowCount update its two
 * labels. Cancelled turns true once reject has run or the dialog is hidden.
 * SearchFolderWithProgress waits for the data module's lists and looks up the "Database" list. It
 * then shows the dialog without a modal loop, runs the scan with the dialog as the sink, and
 * deletes the dialog afterwards. AddFolder and AddFiles ask the user for a folder or for files and
 * store the chosen path in the application settings.
 */
#include "ui/tags/SearchProgressFrm.h"

#include "core/AppSettings_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/Tracklist_zv.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TzvSearchProgressForm::TzvSearchProgressForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SearchProgressForm"));
    setWindowTitle(QStringLiteral("Search progress"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* outer = new QVBoxLayout(this);
    auto* note =
        new QLabel(QStringLiteral("You can interrupt the search process at any time by pressing the cancel "
                                  "button. The files which have been found so far will be added to the "
                                  "database."),
                   this);
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* form = new QFormLayout;
    lblFolder_ = new QLabel(this);
    lblFolder_->setObjectName(QStringLiteral("lblFolder"));
    // About 50 average characters wide, so a folder path has room before ShowFolder has to shorten
    // it.
    lblFolder_->setMinimumWidth(lblFolder_->fontMetrics().averageCharWidth() * 50);
    lblFound_ = new QLabel(this);
    lblFound_->setObjectName(QStringLiteral("lblFound"));
    form->addRow(QStringLiteral("Scanning Directory:"), lblFolder_);
    form->addRow(QStringLiteral("Found files:"), lblFound_);
    outer->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // Runs before shown_ is started, so the invalid timer gives "0 found in 0 seconds" as the
    // first text.
    ShowCount(0, 0);
    // Seconds are counted from construction and truncated by integer division, so 2500 ms shows as
    // 2 seconds.
    shown_.start();
}

void TzvSearchProgressForm::ShowFolder(const QString& folder) {
    // ShortenPath measures candidate texts with this label's font against its current width; the
    // tooltip keeps the full path.
    const QFontMetrics metrics = lblFolder_->fontMetrics();
    lblFolder_->setText(TzvFileLookout::ShortenPath(
        folder, lblFolder_->width(), [&](const QString& text) { return metrics.horizontalAdvance(text); }));
    lblFolder_->setToolTip(folder);
}

// The second argument, the count of files read, is not shown.
void TzvSearchProgressForm::ShowCount(int found, int) {
    lblFound_->setText(QStringLiteral("%1 found in %2 seconds")
                           .arg(found)
                           .arg(shown_.isValid() ? shown_.elapsed() / 1000 : 0));
}

QString TzvSearchProgressForm::FolderText() const {
    return lblFolder_->text();
}

QString TzvSearchProgressForm::FoundText() const {
    return lblFound_->text();
}

// Both Escape and Cancel end here; the flag makes Cancelled report true, and the scan stops on
// that while keeping what it found.
void TzvSearchProgressForm::reject() {
    cancelled_ = true;
    QDialog::reject();
}

int SearchFolderWithProgress(QWidget* parent, const QString& folder) {
    TzvPublicDataModule* data = TzvPublicDataModule::Existing();
    // Reuses the running data module, or creates it if none exists yet.
    if (!data) data = &TzvPublicDataModule::Instance();
    // The lists must be loaded before "Database" can be looked up; without that list the function
    // returns 0 and shows no dialog.
    data->WaitForLists();
    TzvTrackList* library = data->ListByName(QStringLiteral("Database"));
    if (!library) return 0;
    // With WA_DeleteOnClose off, Cancel only hides the dialog, so it stays alive for the scan to
    // query; the QPointer turns null if the window that owns it destroys it first, and deleting
    // null does nothing.
    QPointer<TzvSearchProgressForm> dialog = new TzvSearchProgressForm(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    // Centred only after show(), when the dialog's rect has its real size.
    if (parent) dialog->move(parent->window()->geometry().center() - dialog->rect().center());
    const int added = TzvFileLookout::Instance().SearchFolder(*library, folder, dialog.data());
    delete dialog.data();
    return added;
}

void AddFolder(QWidget* parent) {
    TzvAppSettings& settings = TzvAppSettings::Instance();
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select a folder to add music files from (including it's subfolders)."),
        settings.LastSearchPath);
    // An empty result means the user cancelled the folder chooser; the stored path stays
    // unchanged.
    if (folder.isEmpty()) return;
    settings.LastSearchPath = folder;
    SearchFolderWithProgress(parent, folder);
}

void AddFiles(QWidget* parent) {
    TzvAppSettings& settings = TzvAppSettings::Instance();
    // Music files by the stream-format table (file formats: keys starting with "."), play lists, all.
    QStringList patterns{QStringLiteral("*.m3u")};
    for (const TzvStreamFormat& format : TzvStreamFormats::Instance().Formats())
        if (format.Key.startsWith(u'.')) patterns << u'*' + format.Key;
    const QString filter = QStringLiteral("Music files (%1);;All files (*)").arg(patterns.join(u' '));
    const QStringList files =
        QFileDialog::getOpenFileNames(parent, QStringLiteral("Add files"), settings.LastOpenPath, filter);
    if (files.isEmpty()) return;
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    data.AddFiles(files.join(u'\n'), data.ListByName(QStringLiteral("Database")), false);
    // The folder of the first chosen file, with a trailing slash, is where the next file dialog
    // starts.
    settings.LastOpenPath = QFileInfo(files.front()).absolutePath() + u'/';
}
