#pragma once
// TzvOrganizeForm: the "File organizer" dialog. It edits the library maintainer's organizer
// settings (root folder, folder pattern, three file-name parts, smart mode, schedule), shows an
// example name built by the organizer's own naming rules, starts an interactive run and shows
// its progress, or stops it.
//
// Thread: main.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TzvOrganizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TzvOrganizeForm(QWidget* parent = nullptr);
    ~TzvOrganizeForm() override;
    /// Shows the dialog modally.
    static void Execute(QWidget* parent);

    /// Copies the maintainer's settings into the controls / the controls into the maintainer.
    void LoadSettings();
    void StoreSettings();
    void SetDefaults();
    /// The example line for the current pattern and parts.
    QString ExampleText() const;

protected:
    bool event(QEvent* event) override;

private:
    void BuildUi();
    void UpdateExample();
    void UpdateIdleState();
    void OrganizeOrStop();
    int Interval() const;

    QLineEdit* edRootDir_ = nullptr;
    QComboBox* cbxDirPart_ = nullptr;
    QComboBox* cbxFilePart1_ = nullptr;
    QComboBox* cbxFilePart2_ = nullptr;
    QComboBox* cbxFilePart3_ = nullptr;
    QCheckBox* chkSmart_ = nullptr;
    QCheckBox* chkScheduled_ = nullptr;
    QLineEdit* edInterval_ = nullptr;
    QLabel* lblExample_ = nullptr;
    QLabel* lblProgress_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btnOrganize_ = nullptr;
    int idleTimer_ = 0;
};
