/*
 * Edits one radio station in a window-modal dialog: a name, a stream address, a free-text genre
 * and a rating from the lookup table. TzvRadioStation carries the values and maps them onto a
 * track, with the name as artist and the address as file name. Each change to the name or address
 * reruns UpdateState, which shows the first missing or wrong item as a hint and enables OK only
 * when there is none. Open shows the dialog without waiting, deletes it on close and calls back
 * with the trimmed values only on OK.
 */
#include "ui/grids/RadioStationDlg.h"

#include "library/PublicDM.h"
#include "library/Track_zv.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The schemes the radio stream engine opens (mms is tried as mmsh, then mmst).
const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),
                              QStringLiteral("mmst"), QStringLiteral("mmsh")};

} // namespace

// ---- Values.

TzvRadioStation TzvRadioStation::Of(const TzvTrack& record) {
    // The field order is name, address, genre, rating, the same order Station() builds.
    return {record.Artist(), record.FileName(), record.Genre(), record.Rating()};
}

void TzvRadioStation::ApplyTo(TzvTrack& record) const {
    record.SetArtist(Name);
    record.SetFileName(Address);
    record.SetGenre(Genre);
    record.SetRating(Rating);
}

// ---- Dialog.

TzvRadioStationDialog::TzvRadioStationDialog(const TzvRadioStation& station, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("RadioStationDialog"));
    setWindowTitle(QStringLiteral("Radio station"));
    setAccessibleName(windowTitle());

    edName_ = new QLineEdit(station.Name, this);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setAccessibleName(QStringLiteral("Name"));

    edAddress_ = new QLineEdit(station.Address, this);
    edAddress_->setObjectName(QStringLiteral("edAddress"));
    edAddress_->setAccessibleName(QStringLiteral("Address"));
    edAddress_->setPlaceholderText(QStringLiteral("http://"));
    edAddress_->setToolTip(QStringLiteral("The address of the stream or of its playlist (.pls, .asx)"));
    // Wide enough for a typical stream address.
    edAddress_->setMinimumWidth(edAddress_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);

    // The genre list of the grid's drop-down; any other text is allowed too.
    cbGenre_ = new QComboBox(this);
    cbGenre_->setObjectName(QStringLiteral("cbGenre"));
    cbGenre_->setAccessibleName(QStringLiteral("Genre"));
    cbGenre_->setEditable(true);
    // Typed text stays as the edit text but is never added to the list.
    cbGenre_->setInsertPolicy(QComboBox::NoInsert);
    cbGenre_->setMaxVisibleItems(12);
    for (const TzvLookupRow& row : TzvPublicDataModule::GenreTable())
        cbGenre_->addItem(row.Description);
    // Completion from the genre list ignores case.
    if (cbGenre_->completer()) cbGenre_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cbGenre_->setEditText(station.Genre);

    cbRating_ = new QComboBox(this);
    cbRating_->setObjectName(QStringLiteral("cbRating"));
    cbRating_->setAccessibleName(QStringLiteral("Rating"));
    for (const TzvLookupRow& row : TzvPublicDataModule::RatingTable())
        cbRating_->addItem(row.Description, row.ID);
    // findData gives -1 for a rating not in the table, and max turns that into the first entry.
    cbRating_->setCurrentIndex(std::max(0, cbRating_->findData(station.Rating)));

    auto* form = new QFormLayout;
    const auto addRow = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        // The buddy lets the label's & shortcut move focus to its field.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("&Name:"), edName_);
    addRow(QStringLiteral("&Address:"), edAddress_);
    addRow(QStringLiteral("&Genre:"), cbGenre_);
    addRow(QStringLiteral("&Rating:"), cbRating_);

    lbHint_ = new QLabel(this);
    lbHint_->setObjectName(QStringLiteral("lbHint"));
    lbHint_->setWordWrap(true);
    lbHint_->setForegroundRole(QPalette::PlaceholderText);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbHint_);
    layout->addStretch(1);
    layout->addWidget(buttons_);
    // The dialog cannot be shrunk below what its layout needs, so the wrapped hint and the fields
    // stay fully shown.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(edName_, &QLineEdit::textChanged, this, &TzvRadioStationDialog::UpdateState);
    connect(edAddress_, &QLineEdit::textChanged, this, &TzvRadioStationDialog::UpdateState);
    // Runs once so the hint and the OK state match the initial values before any typing.
    UpdateState();
    // A new station starts with its name, a known one with its address (the usual change).
    (station.Name.isEmpty() ? edName_ : edAddress_)->setFocus();
}

TzvRadioStationDialog* TzvRadioStationDialog::Open(QWidget* parent, const TzvRadioStation& station,
                                                   std::function<void(const TzvRadioStation&)> accepted) {
    auto* dialog = new TzvRadioStationDialog(station, parent);
    // The dialog deletes itself once closed, so the returned pointer is valid only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the callback goes with it. Station() is read
    // while the dialog still exists.
    connect(dialog, &QDialog::accepted, dialog,
            [dialog, accepted = std::move(accepted)] { accepted(dialog->Station()); });
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
    return dialog;
}

TzvRadioStation TzvRadioStationDialog::Station() const {
    // Every text value is trimmed, so a name of only spaces counts as empty in UpdateState.
    return {edName_->text().trimmed(), edAddress_->text().trimmed(), cbGenre_->currentText().trimmed(),
            cbRating_->currentData().toInt()};
}

bool TzvRadioStationDialog::IsStationAddress(const QString& address) {
    // StrictMode rejects characters a URL does not allow. The scheme is compared in lower case,
    // and an address without a host, such as one lacking "//", fails.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && kSchemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}

void TzvRadioStationDialog::UpdateState() {
    const TzvRadioStation station = Station();
    QString hint;
    // The checks run in the order name, address present, address valid, so only the first problem
    // shows. Genre and rating never block OK.
    if (station.Name.isEmpty())
        hint = QStringLiteral("Enter the name of the station.");
    else if (station.Address.isEmpty())
        hint = QStringLiteral("Enter the address of the station's stream or playlist.");
    else if (!IsStationAddress(station.Address))
        hint = QStringLiteral("The address must start with http://, https:// or mms:// and name a server.");
    lbHint_->setText(hint);
    lbHint_->setAccessibleName(hint);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(hint.isEmpty());
}
