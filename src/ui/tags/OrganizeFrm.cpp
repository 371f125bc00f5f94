/*
 * A settings dialog for the file organizer that can also start or stop a run by hand. Fields are
 * read from the TzvDBMaintainer singleton on opening and written back on OK or before a manual
 * run. The example line is rebuilt from the combo boxes with a sample track. Progress arrives as
 * TzvMessageEvent messages for the name given to Register, and a 250 ms timer puts the display
 * back to idle when no run is going. Combo indexes map straight to maintainer enum values, except
 * file part 1, which has no "None" item and is shifted by one.
 */
#include "ui/tags/OrganizeFrm.h"

#include "core/Dispatcher_zv.h"
#include "core/MessageBox_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/Organizer_zv.h"
#include "library/Track_zv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

// Milliseconds per minute: the maintainer keeps the interval in milliseconds, e.g. 1800000 shows
// as 30.
constexpr int kMinutes = 60000;
// Interval in minutes used by Defaults and after invalid input.
constexpr int kDefaultInterval = 30;

// A combo box with an object name, an accessible name and its items.
QComboBox* Combo(QWidget* parent, const char* name, const QString& accessible, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    box->addItems(items);
    return box;
}

} // namespace

TzvOrganizeForm::TzvOrganizeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OrganizeForm"));
    setWindowTitle(QStringLiteral("File organizer"));
    BuildUi();
    LoadSettings();
    // The wrapped notes make the layout's own minimum too small at some scales.
    ensurePolished();
    setMinimumSize(sizeHint());
    // Paired with Unregister in the destructor; event() handles the messages this name receives.
    Register(this, QStringLiteral("TzvOrganizeForm"));
    // The id is kept so event() can tell this timer apart from others.
    idleTimer_ = startTimer(250);
    UpdateIdleState();
}

TzvOrganizeForm::~TzvOrganizeForm() {
    Unregister(this);
}

void TzvOrganizeForm::Execute(QWidget* parent) {
    TzvOrganizeForm form(parent);
    form.exec();
}

void TzvOrganizeForm::BuildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("The organizer creates subdirectories and renames and/or moves your music "
                                  "files. Any empty directories that are left behind will be removed."),
                   this);
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto* form = new QGridLayout;
    int row = 0;
    // A generic lambda: if constexpr sends layouts to addLayout and widgets to addWidget, then
    // moves to the next grid row.
    auto addRow = [&](const QString& caption, auto* field) {
        form->addWidget(new QLabel(caption, this), row, 0);
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(field)>>)
            form->addLayout(field, row, 1);
        else
            form->addWidget(field, row, 1);
        ++row;
    };
    auto* rootRow = new QHBoxLayout;
    edRootDir_ = new QLineEdit(this);
    edRootDir_->setObjectName(QStringLiteral("edRootDir"));
    edRootDir_->setAccessibleName(QStringLiteral("Root folder"));
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("btnBrowseRoot"));
    browse->setText(QStringLiteral("..."));
    browse->setAccessibleName(QStringLiteral("Browse for the root folder"));
    rootRow->addWidget(edRootDir_, 1);
    rootRow->addWidget(browse);
    addRow(QStringLiteral("Root folder:"), rootRow);

    // The item order matters: StoreSettings casts the index to TzvOrganizeDirPart, and SetDefaults
    // passes enum values as indexes.
    cbxDirPart_ = Combo(this, "cbxDirPart", QStringLiteral("Folders"),
                        {QStringLiteral("None"), QStringLiteral("Artist"), QStringLiteral("Album"),
                         QStringLiteral("Artist - Album"), QStringLiteral("Album - Artist"),
                         QStringLiteral("Artist/Album (recom.)"), QStringLiteral("Genre/Artist - Album"),
                         QStringLiteral("Genre/Artist/Album")});
    addRow(QStringLiteral("Folders:"), cbxDirPart_);
    auto* parts = new QHBoxLayout;
    // There is no "None" item, so index 0 stands for enum value 1.
    cbxFilePart1_ = Combo(this, "cbxFilePart1", QStringLiteral("File name part 1"),
                          {QStringLiteral("Tracknumber (recom.)"), QStringLiteral("Artist"),
                           QStringLiteral("Title"), QStringLiteral("Album"), QStringLiteral("Genre")});
    // Index equals enum value, with "None" at 0; parts 2 and 3 share this layout.
    cbxFilePart2_ =
        Combo(this, "cbxFilePart2", QStringLiteral("File name part 2"),
              {QStringLiteral("None"), QStringLiteral("Tracknumber"), QStringLiteral("Artist (recom.)"),
               QStringLiteral("Title"), QStringLiteral("Album"), QStringLiteral("Genre")});
    cbxFilePart3_ =
        Combo(this, "cbxFilePart3", QStringLiteral("File name part 3"),
              {QStringLiteral("None"), QStringLiteral("Tracknumber"), QStringLiteral("Artist"),
               QStringLiteral("Title (recom.)"), QStringLiteral("Album"), QStringLiteral("Genre")});
    parts->addWidget(cbxFilePart1_);
    parts->addWidget(cbxFilePart2_);
    parts->addWidget(cbxFilePart3_);
    addRow(QStringLiteral("File name:"), parts);
    lblExample_ = new QLabel(this);
    lblExample_->setObjectName(QStringLiteral("lblExample"));
    lblExample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(QStringLiteral("Example:"), lblExample_);
    outer->addLayout(form);

    chkSmart_ = new QCheckBox(QStringLiteral("Enable smart organizing"), this);
    chkSmart_->setObjectName(QStringLiteral("chkSmart"));
    outer->addWidget(chkSmart_);
    auto* smartNote =
        new QLabel(QStringLiteral("In the Smart mode, the tracknumber is only added when an album-name is "
                                  "present. Also, when present, the album-artist is used instead of the "
                                  "artist for subdirectory creation."),
                   this);
    smartNote->setWordWrap(true);
    outer->addWidget(smartNote);

    chkScheduled_ = new QCheckBox(QStringLiteral("Enable scheduled organizing"), this);
    chkScheduled_->setObjectName(QStringLiteral("chkScheduled"));
    outer->addWidget(chkScheduled_);
    auto* schedule = new QHBoxLayout;
    schedule->addWidget(new QLabel(QStringLiteral("Organize my music files every"), this));
    edInterval_ = new QLineEdit(this);
    edInterval_->setObjectName(QStringLiteral("edInterval"));
    edInterval_->setAccessibleName(QStringLiteral("Interval in minutes"));
    edInterval_->setMaximumWidth(edInterval_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    schedule->addWidget(edInterval_);
    schedule->addWidget(new QLabel(QStringLiteral("minutes"), this));
    schedule->addStretch();
    outer->addLayout(schedule);

    lblProgress_ = new QLabel(this);
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    outer->addWidget(lblProgress_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbProgress"));
    outer->addWidget(progress_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    btnOrganize_ = buttons->addButton(QStringLiteral("&Organize"), QDialogButtonBox::ActionRole);
    btnOrganize_->setObjectName(QStringLiteral("btnOrganize"));
    outer->addWidget(buttons);

    // About sixty average characters, so the wrapped intro does not shrink into a tall narrow
    // column.
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 60);

    connect(browse, &QToolButton::clicked, this, [this] {
        // Opens at the current text; a cancelled dialog returns an empty string and the field is
        // left as it was.
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Select the root folder"), edRootDir_->text());
        if (!folder.isEmpty()) edRootDir_->setText(folder);
    });
    for (QComboBox* box : {cbxDirPart_, cbxFilePart1_, cbxFilePart2_, cbxFilePart3_})
        connect(box, &QComboBox::currentIndexChanged, this, &TzvOrganizeForm::UpdateExample);
    // Enables Organize as soon as a root folder is typed; UpdateIdleState changes nothing during a
    // run.
    connect(edRootDir_, &QLineEdit::textChanged, this, &TzvOrganizeForm::UpdateIdleState);
    // Only OK and Organize write the settings back; Cancel leaves the maintainer untouched.
    connect(ok, &QPushButton::clicked, this, [this] {
        StoreSettings();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &TzvOrganizeForm::SetDefaults);
    connect(btnOrganize_, &QPushButton::clicked, this, &TzvOrganizeForm::OrganizeOrStop);
}

void TzvOrganizeForm::LoadSettings() {
    const TzvDBMaintainer& m = TzvDBMaintainer::Instance();
    edRootDir_->setText(m.OrganizeRootDir);
    cbxDirPart_->setCurrentIndex(m.OrganizeDirPart);
    // Undoes the shift of one, clamped at 0, so a stored 0 shows as the first item.
    cbxFilePart1_->setCurrentIndex(std::max(0, int(m.OrganizeFilePart1) - 1));
    cbxFilePart2_->setCurrentIndex(m.OrganizeFilePart2);
    cbxFilePart3_->setCurrentIndex(m.OrganizeFilePart3);
    chkSmart_->setChecked(m.OrganizeSmartMode);
    chkScheduled_->setChecked(m.Organize());
    // Integer division: the stored milliseconds turn into whole minutes.
    edInterval_->setText(QString::number(m.OrganizeInterval() / kMinutes));
    UpdateExample();
}

int TzvOrganizeForm::Interval() const {
    bool ok = false;
    // Leading and trailing spaces are allowed: " 45 " gives 45.
    const int minutes = edInterval_->text().trimmed().toInt(&ok);
    if (ok && minutes >= 1 && minutes <= 120) return minutes;
    // "0", "121" or "abc" show this error, put 30 back into the field and return 30.
    ShowError(QStringLiteral("The organize interval should be between 1 and 120."));
    edInterval_->setText(QString::number(kDefaultInterval));
    return kDefaultInterval;
}

void TzvOrganizeForm::StoreSettings() {
    TzvDBMaintainer& m = TzvDBMaintainer::Instance();
    m.OrganizeRootDir = edRootDir_->text().trimmed();
    m.OrganizeDirPart = TzvDBMaintainer::TzvOrganizeDirPart(cbxDirPart_->currentIndex());
    m.OrganizeFilePart1 = TzvDBMaintainer::TzvOrganizeFilePart(cbxFilePart1_->currentIndex() + 1);
    m.OrganizeFilePart2 = TzvDBMaintainer::TzvOrganizeFilePart(cbxFilePart2_->currentIndex());
    m.OrganizeFilePart3 = TzvDBMaintainer::TzvOrganizeFilePart(cbxFilePart3_->currentIndex());
    m.OrganizeSmartMode = chkSmart_->isChecked();
    // An invalid interval shows its error here, during the store.
    m.SetOrganizeInterval(Interval() * kMinutes);
    m.SetOrganize(chkScheduled_->isChecked());
}

void TzvOrganizeForm::SetDefaults() {
    // The default root: the user's music folder.
    edRootDir_->setText(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    cbxDirPart_->setCurrentIndex(TzvDBMaintainer::odpArtistSubAlbum);
    // Index 0 is the track number, the only item with no "None" in front.
    cbxFilePart1_->setCurrentIndex(0);
    cbxFilePart2_->setCurrentIndex(TzvDBMaintainer::ofpArtist);
    cbxFilePart3_->setCurrentIndex(TzvDBMaintainer::ofpTitle);
    chkSmart_->setChecked(true);
    chkScheduled_->setChecked(false);
    edInterval_->setText(QString::number(kDefaultInterval));
}

QString TzvOrganizeForm::ExampleText() const {
    TzvTrack sample;
    sample.SetArtist(QStringLiteral("Artist"));
    sample.SetAlbum(QStringLiteral("Album"));
    sample.SetTitle(QStringLiteral("Title"));
    sample.SetTrackNo(QStringLiteral("01"));
    sample.SetGenre(QStringLiteral("Rock"));
    TzvOrganizeSettings s;
    // Mirrors StoreSettings' index mapping, including the shift of part 1.
    s.DirPart = cbxDirPart_->currentIndex();
    s.FileParts[0] = cbxFilePart1_->currentIndex() + 1;
    s.FileParts[1] = cbxFilePart2_->currentIndex();
    s.FileParts[2] = cbxFilePart3_->currentIndex();
    s.SmartMode = false; // the example shows the pattern itself
    // mid(1) drops the first character of the sub-folder text before the file name is joined on.
    return OrganizedSubFolder(sample, s).mid(1) + u'/' + OrganizedBaseName(sample, s);
}

void TzvOrganizeForm::UpdateExample() {
    lblExample_->setText(ExampleText());
}

void TzvOrganizeForm::UpdateIdleState() {
    // Existing() may be null when no maintainer exists yet, which counts as idle.
    const TzvDBMaintainer* m = TzvDBMaintainer::Existing();
    // During a run the display belongs to the progress messages.
    if (m && m->OrganizeRunning()) return;
    lblProgress_->setText(QStringLiteral("The organizer is idle..."));
    progress_->setValue(0);
    btnOrganize_->setText(QStringLiteral("&Organize"));
    // No run can start without a non-empty root folder.
    btnOrganize_->setEnabled(!edRootDir_->text().trimmed().isEmpty());
}

void TzvOrganizeForm::OrganizeOrStop() {
    TzvDBMaintainer& m = TzvDBMaintainer::Instance();
    // While a run is going the button reads Stop and calls StopTasks.
    if (m.OrganizeRunning()) {
        m.StopTasks();
        return;
    }
    // The settings are stored first so the run uses what the dialog shows.
    StoreSettings();
    m.RequestOrganize(true);
}

bool TzvOrganizeForm::event(QEvent* e) {
    if (e->type() == TzvMessageEvent::Type()) {
        const TzvMessage& msg = static_cast<TzvMessageEvent*>(e)->Message;
        const TzvDBMaintainer* m = TzvDBMaintainer::Existing();
        // Only progress messages count, and only while a run is going; wParam is the position and
        // lParam the maximum.
        if (msg.Msg == ZM_PROGRESS && m && m->OrganizeRunning()) {
            lblProgress_->setText(QStringLiteral("The organizer is running..."));
            btnOrganize_->setText(QStringLiteral("&Stop"));
            btnOrganize_->setEnabled(true);
            progress_->setMaximum(int(msg.lParam));
            progress_->setValue(int(msg.wParam));
        }
        // Every TzvMessageEvent is consumed here, including ones that are not progress messages.
        return true;
    }
    // Only the idle timer is handled here; other events go to QDialog.
    if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == idleTimer_) {
        UpdateIdleState();
        return true;
    }
    return QDialog::event(e);
}
