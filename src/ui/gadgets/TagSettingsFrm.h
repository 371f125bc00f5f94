#pragma once
// TzvTagSettingsForm: the "Tag settings" dialog. Page "General" edits the eight options of the
// tag settings; "Upper and Lower", "Word replacements" and "Advanced masks" edit the four word
// lists of the word rules. Opening copies the settings and lists into the controls; "OK" and
// "Apply" copy everything back and post ZM_TAGSETTINGSCHANGED; "Defaults" resets the options
// only. The page last shown is opened again next time during the same run.
//
// Thread: main.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TzvTagSettingsForm : public QDialog {
    Q_OBJECT
public:
    enum Page { pgGeneral, pgUpperLower, pgReplacements, pgMasks };

    explicit TzvTagSettingsForm(QWidget* parent = nullptr);

    /// Opens the dialog and waits until it closes.
    static void Execute(QWidget* parent);

    /// Copies the options into the tag settings and the lists into the word rules, then posts
    /// ZM_TAGSETTINGSCHANGED.
    void ApplySettings();
    /// Sets the eight options to their defaults (the lists stay).
    void SetDefaults();

    /// The lists as the dialog holds them (entries "find;replace" for the two pair lists).
    QStringList LowerCase() const;
    QStringList UpperCase() const;
    QStringList Replacements() const;
    QStringList Masks() const;

private:
    QCheckBox* AddOption(const char* property, const QString& text, QWidget* parent);
    QWidget* BuildGeneralPage();
    QWidget* BuildWordPage(QListWidget*& list, QLineEdit*& edit, const QString& title, const QString& name);
    QWidget* BuildUpperLowerPage();
    QWidget* BuildPairPage(Page page);
    void Load();
    void UpdateEnabling();
    /// Adds or (update) replaces the selected entry of a pair list from its edit fields.
    void StorePair(Page page, bool update);
    void MoveMask(int by);

    QTabWidget* pages_;
    QList<QPair<QCheckBox*, const char*>> options_; // check box, property of TzvTagSettings
    QCheckBox* keepV1_ = nullptr;
    QCheckBox* syncV1_ = nullptr;
    QCheckBox* useWordRules_ = nullptr;
    QCheckBox* useMasks_ = nullptr;
    QListWidget* lower_ = nullptr;
    QListWidget* upper_ = nullptr;
    QLineEdit* lowerEdit_ = nullptr;
    QLineEdit* upperEdit_ = nullptr;
    QTreeWidget* replacements_ = nullptr;
    QTreeWidget* masks_ = nullptr;
    QLineEdit* findEdit_[2] = {};    // replacements, masks
    QLineEdit* replaceEdit_[2] = {}; // replacements, masks
};
