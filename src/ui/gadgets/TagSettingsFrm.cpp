/*
 * Shows the tag options and the four word-rule lists as one tabbed dialog and writes them back on
 * request. Each General check box is registered by AddOption together with the name of a
 * TzvTagSettings property, so Load, SetDefaults and ApplySettings all walk the same options_ list
 * and read or write the setting by that name. The two word lists are QListWidgets, and the two
 * pair lists are QTreeWidgets whose find and replace edits sit in findEdit_[k] and
 * replaceEdit_[k], with k 0 for replacements and 1 for masks. Load runs once, from the
 * constructor, after every page exists; UpdateEnabling keeps the dependent boxes and tabs in step
 * with their check boxes.
 */
#include "ui/gadgets/TagSettingsFrm.h"

#include "core/Dispatcher_zv.h"
#include "core/MessageBox_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"
#include "ui/gadgets/SettingsButtons_zv.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
/// The page shown last, for the next opening during this run.
int lastPage = 0;

// Returns the item texts in the list's current row order.
QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// Joins each top-level row as "find;replace" in display order, so the sorted replacements tree
// yields its entries sorted by the find text.
QStringList Entries(const QTreeWidget* tree) {
    QStringList entries;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        entries << item->text(0) + u';' + item->text(1);
    }
    return entries;
}

// Clears the tree first, then adds one row per entry as split by SplitWordPair. Duplicates in the
// input are kept, because only StorePair tests for them.
void Fill(QTreeWidget* tree, const QStringList& entries) {
    tree->clear();
    for (const QString& entry : entries) {
        const TzvWordPair pair = SplitWordPair(entry);
        new QTreeWidgetItem(tree, {pair.Find, pair.Replace});
    }
}

// An explanatory label set under the option it describes: it wraps, is indented 20 px to line up
// with the option text, and keeps 4 px below.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 4);
    return label;
}
} // namespace

TzvTagSettingsForm::TzvTagSettingsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TagSettingsForm"));
    setWindowTitle(tr("Tag settings"));
    setModal(true);

    // The tabs are added in the order of the Page enum, so pgGeneral through pgMasks double as tab
    // indices for setTabEnabled and the page fallback.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcPages"));
    pages_->addTab(BuildGeneralPage(), tr("General"));
    pages_->addTab(BuildUpperLowerPage(), tr("Upper and Lower"));
    pages_->addTab(BuildPairPage(pgReplacements), tr("Word replacements"));
    pages_->addTab(BuildPairPage(pgMasks), tr("Advanced masks"));

    // The dialog itself writes nothing back; applying and resetting happen only through these two
    // callbacks.
    auto* buttons = CreateSettingsButtons(
        this, [this] { ApplySettings(); }, [this] { SetDefaults(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    // Load has to come after every page is built, because it fills the lists and trees and calls
    // UpdateEnabling, which switches the tabs on or off.
    Load();
    // The page is remembered whatever the dialog's result, Cancel included.
    connect(this, &QDialog::finished, this, [this] { lastPage = pages_->currentIndex(); });
    pages_->setCurrentIndex(lastPage);
    // The remembered tab can be disabled by the settings just loaded. Example: lastPage 3 (masks)
    // with "Use advanced masks" cleared leaves tab 3 disabled, so General is shown instead.
    if (!pages_->isTabEnabled(pages_->currentIndex())) pages_->setCurrentIndex(pgGeneral);
}

void TzvTagSettingsForm::Execute(QWidget* parent) {
    // The dialog is a local object, so its widgets are freed as soon as exec returns.
    TzvTagSettingsForm dialog(parent);
    dialog.exec();
}

QCheckBox* TzvTagSettingsForm::AddOption(const char* property, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // Gives an object name such as "chbCleanup". The property pointer is stored as it is, so
    // callers pass string literals that live for the whole run.
    box->setObjectName(QStringLiteral("chb") + QString::fromLatin1(property));
    options_.append({box, property});
    return box;
}

QWidget* TzvTagSettingsForm::BuildGeneralPage() {
    auto* page = new QWidget(this);
    auto* general = new QGroupBox(tr("General"), page);
    auto* g = new QVBoxLayout(general);
    g->addWidget(AddOption("Cleanup", tr("Remove unused and unreadable frames"), general));
    g->addWidget(
        AddOption("Optimize", tr("Optimize tags with padding for faster rewrites (recommended)"), general));
    g->addWidget(keepV1_ = AddOption("KeepV1", tr("Retain ID3V1 tags (not recommended)"), general));
    // SyncV1 and UseMasks are indented 20 px to show that they depend on the box above them, and
    // UpdateEnabling keeps them disabled while that box is cleared.
    syncV1_ = AddOption("SyncV1", tr("Synchronize with ID3V2"), general);
    syncV1_->setContentsMargins(20, 0, 0, 0);
    g->addWidget(syncV1_);
    g->addWidget(useWordRules_ = AddOption(
                     "UseWordRules", tr("Use case/replacement/mask rules to format words in tags"), general));
    useMasks_ = AddOption("UseMasks", tr("Use advanced masks"), general);
    useMasks_->setContentsMargins(20, 0, 0, 0);
    g->addWidget(useMasks_);

    auto* advanced = new QGroupBox(tr("Advanced"), page);
    auto* a = new QVBoxLayout(advanced);
    a->addWidget(AddOption("AutoFix", tr("Automatically fix invalid tags"), advanced));
    a->addWidget(
        Note(tr("The AutoFix option recalculates the TagSize and PaddingSize and also realignings the "
                "tag. Not correcting these errors may result in unreadable music files after these "
                "tags are modified again."),
             advanced));
    a->addWidget(AddOption("UseCRC32", tr("Use CRC32 checking to validate tags integrity"), advanced));
    a->addWidget(Note(tr("When enabled your music files may become unreadable for players with a poor "
                         "implementation of the ID3V2x standard. CRC checking can "
                         "be undone by clearing the checkbox and resaving your tags."),
                      advanced));

    // These three boxes decide what else is enabled. A toggle, including one caused by setChecked
    // in SetDefaults, runs UpdateEnabling again.
    for (QCheckBox* box : {keepV1_, useWordRules_, useMasks_})
        connect(box, &QCheckBox::toggled, this, &TzvTagSettingsForm::UpdateEnabling);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(general);
    layout->addWidget(advanced);
    layout->addStretch(1);
    return page;
}

// list and edit are references to the caller's members, so this call sets lower_/lowerEdit_ or
// upper_/upperEdit_. The object names become e.g. "lbLowerCase" and "edLowerCase".
QWidget* TzvTagSettingsForm::BuildWordPage(QListWidget*& list, QLineEdit*& edit, const QString& title,
                                           const QString& name) {
    auto* box = new QGroupBox(title, this);
    list = new QListWidget(box);
    list->setObjectName(QStringLiteral("lb") + name);
    list->setAccessibleName(title);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("ed") + name);
    edit->setAccessibleName(title);
    auto* add = new QPushButton(tr("Add"), box);
    add->setObjectName(QStringLiteral("btnAdd") + name);
    auto* remove = new QPushButton(tr("Remove"), box);
    remove->setObjectName(QStringLiteral("btnRemove") + name);

    // The lambdas capture the widget pointers as values, so they do not depend on the reference
    // parameters after this method returns.
    QListWidget* theList = list;
    QLineEdit* theEdit = edit;
    auto addWord = [theList, theEdit] {
        const QString word = theEdit->text().trimmed();
        // A blank or whitespace-only entry is ignored. The word is trimmed before both the
        // duplicate test and the insert.
        if (word.isEmpty()) return;
        // Example: with "rock" in the list, typing "Rock" adds nothing and leaves the text in the
        // edit.
        if (!theList->findItems(word, Qt::MatchFixedString).isEmpty()) return; // fixed string: no case
        theList->addItem(word);
        theEdit->clear();
    };
    connect(add, &QPushButton::clicked, this, addWord);
    connect(edit, &QLineEdit::returnPressed, this, addWord);
    // Deleting a QListWidgetItem removes it from its list, so this removes every selected word.
    connect(remove, &QPushButton::clicked, this, [theList] { qDeleteAll(theList->selectedItems()); });

    auto* layout = new QGridLayout(box);
    layout->addWidget(list, 0, 0, 1, 2);
    layout->addWidget(edit, 1, 0, 1, 2);
    layout->addWidget(add, 2, 0);
    layout->addWidget(remove, 2, 1);
    return box;
}

QWidget* TzvTagSettingsForm::BuildUpperLowerPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(BuildWordPage(lower_, lowerEdit_, tr("LowerCase"), QStringLiteral("LowerCase")));
    layout->addWidget(BuildWordPage(upper_, upperEdit_, tr("UpperCase"), QStringLiteral("UpperCase")));
    return page;
}

QWidget* TzvTagSettingsForm::BuildPairPage(Page which) {
    const bool masks = which == pgMasks;
    // k picks the slot in findEdit_ and replaceEdit_: 0 for replacements and 1 for masks.
    const int k = masks ? 1 : 0;
    auto* page = new QWidget(this);
    auto* tree = new QTreeWidget(page);
    tree->setObjectName(masks ? QStringLiteral("lvMasks") : QStringLiteral("lvReplacements"));
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setHeaderLabels(masks ? QStringList{tr("Find mask"), tr("Replace mask")}
                                : QStringList{tr("Find text"), tr("Replace text")});
    tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    tree->setAccessibleName(masks ? tr("Advanced masks") : tr("Word replacements"));
    // Only replacements are sorted. Masks keep the order in which they were added or moved with Up
    // and Down.
    if (!masks) {
        tree->setSortingEnabled(true);
        tree->sortByColumn(0, Qt::AscendingOrder);
    }
    (masks ? masks_ : replacements_) = tree;

    findEdit_[k] = new QLineEdit(page);
    findEdit_[k]->setObjectName(masks ? QStringLiteral("edFindMask") : QStringLiteral("edFindText"));
    findEdit_[k]->setAccessibleName(tree->headerItem()->text(0));
    replaceEdit_[k] = new QLineEdit(page);
    replaceEdit_[k]->setObjectName(masks ? QStringLiteral("edReplaceMask") : QStringLiteral("edReplaceText"));
    replaceEdit_[k]->setAccessibleName(tree->headerItem()->text(1));
    // Selecting a row copies it into the edit fields, so Update rewrites that row. A null item,
    // such as after the tree is cleared, leaves the fields as they are.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, k](QTreeWidgetItem* item) {
        if (!item) return;
        findEdit_[k]->setText(item->text(0));
        replaceEdit_[k]->setText(item->text(1));
    });

    auto* buttons = new QHBoxLayout;
    // Names a button after the page, e.g. "btnAddMask" or "btnUpdateText".
    auto button = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(name + (masks ? QStringLiteral("Mask") : QStringLiteral("Text")));
        buttons->addWidget(b);
        return b;
    };
    connect(button(tr("Add"), QStringLiteral("btnAdd")), &QPushButton::clicked, this,
            [this, which] { StorePair(which, false); });
    connect(button(tr("Update"), QStringLiteral("btnUpdate")), &QPushButton::clicked, this,
            [this, which] { StorePair(which, true); });
    connect(button(tr("Remove"), QStringLiteral("btnRemove")), &QPushButton::clicked, this,
            [tree] { qDeleteAll(tree->selectedItems()); });
    if (masks) {
        auto* up = button(tr("Up"), QStringLiteral("btnUp"));
        up->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
        auto* down = button(tr("Down"), QStringLiteral("btnDown"));
        down->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
        connect(up, &QPushButton::clicked, this, [this] { MoveMask(-1); });
        connect(down, &QPushButton::clicked, this, [this] { MoveMask(+1); });
    }
    buttons->addStretch(1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tree->headerItem()->text(0), page), 0, 0);
    fields->addWidget(findEdit_[k], 0, 1);
    fields->addWidget(new QLabel(tree->headerItem()->text(1), page), 1, 0);
    fields->addWidget(replaceEdit_[k], 1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tree, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    if (masks) {
        for (const QString& help :
             {tr("Use ^ to represent a single character"), tr("Use * to represent any number of characters"),
              tr("Use any uppercase character to convert to uppercase"),
              tr("Use any lowercase character to convert to lowercase")})
            layout->addWidget(new QLabel(help, page));
    }
    return page;
}

void TzvTagSettingsForm::StorePair(Page which, bool update) {
    const int k = which == pgMasks ? 1 : 0;
    QTreeWidget* tree = k ? masks_ : replacements_;
    const QString find = findEdit_[k]->text();
    const QString replace = replaceEdit_[k]->text();
    // A pair needs a find text, but its replace text may be empty.
    if (find.isEmpty()) return;
    // The list files keep a pair as "find;replace" on one line: a ";" inside would split it.
    if (find.contains(u';') || replace.contains(u';')) {
        ShowWarning(tr("A text cannot contain \";\": it separates the two texts of an entry in the word "
                       "list file.\nRemove the \";\" and try again."));
        return;
    }
    const QString entry = find + u';' + replace;
    // Update needs a current row and rewrites it in place. The edit fields keep their text.
    if (update) {
        QTreeWidgetItem* item = tree->currentItem();
        if (!item) return;
        item->setText(0, find);
        item->setText(1, replace);
        return;
    }
    // The duplicate test compares whole "find;replace" entries. Example: with "a;b" present,
    // adding "a;c" still makes a new row.
    if (Entries(tree).contains(entry)) return;
    new QTreeWidgetItem(tree, {find, replace});
    // The fields are cleared only after a successful add.
    findEdit_[k]->clear();
    replaceEdit_[k]->clear();
}

void TzvTagSettingsForm::MoveMask(int by) {
    QTreeWidgetItem* item = masks_->currentItem();
    if (!item) return;
    const int from = masks_->indexOfTopLevelItem(item);
    // by is -1 (Up) or +1 (Down). Example: moving the first mask up gives to = -1, and nothing
    // happens.
    const int to = from + by;
    if (to < 0 || to >= masks_->topLevelItemCount()) return;
    masks_->insertTopLevelItem(to, masks_->takeTopLevelItem(from));
    // The moved item is made current again, so repeated clicks keep moving the same mask.
    masks_->setCurrentItem(item);
}

void TzvTagSettingsForm::Load() {
    const TzvTagSettings& settings = TzvTagSettings::Instance();
    for (const auto& [box, property] : options_)
        box->setChecked(settings.property(property).toBool());
    // addItems appends to the lists. This is safe only because Load runs once, on empty lists.
    lower_->addItems(LowerCaseWords());
    upper_->addItems(UpperCaseWords());
    Fill(replacements_, ReplaceWords());
    Fill(masks_, MaskedWords());
    UpdateEnabling();
}

void TzvTagSettingsForm::SetDefaults() {
    // Only the options change here. The toggled signals of the changed boxes bring the tab
    // enabling up to date.
    const TzvTagSettings defaults; // a fresh object holds the defaults
    for (const auto& [box, property] : options_)
        box->setChecked(defaults.property(property).toBool());
}

void TzvTagSettingsForm::ApplySettings() {
    TzvTagSettings& settings = TzvTagSettings::Instance();
    // All option writes fall between BeginUpdate and EndUpdate. The lists are stored after that,
    // and the message is posted last, once options and lists are both written.
    settings.BeginUpdate();
    for (const auto& [box, property] : options_)
        settings.setProperty(property, box->isChecked());
    settings.EndUpdate();
    SetLowerCaseWords(LowerCase());
    SetUpperCaseWords(UpperCase());
    SetReplaceWords(Replacements());
    SetMaskedWords(Masks());
    PostToAll(ZM_TAGSETTINGSCHANGED);
}

void TzvTagSettingsForm::UpdateEnabling() {
    // Disabling a dependent box leaves it checked or cleared as it was, and ApplySettings still
    // stores that value.
    syncV1_->setEnabled(keepV1_->isChecked());
    useMasks_->setEnabled(useWordRules_->isChecked());
    const bool rules = useWordRules_->isChecked();
    pages_->setTabEnabled(pgUpperLower, rules);
    pages_->setTabEnabled(pgReplacements, rules);
    // The masks tab needs both boxes. Example: word rules on and masks off enables the Upper and
    // Lower and Word replacements tabs but not Advanced masks.
    pages_->setTabEnabled(pgMasks, rules && useMasks_->isChecked());
}

QStringList TzvTagSettingsForm::LowerCase() const {
    return Entries(lower_);
}
QStringList TzvTagSettingsForm::UpperCase() const {
    return Entries(upper_);
}
// Comes in the tree's sorted display order, not in the order the entries were added.
QStringList TzvTagSettingsForm::Replacements() const {
    return Entries(replacements_);
}
QStringList TzvTagSettingsForm::Masks() const {
    return Entries(masks_);
}
