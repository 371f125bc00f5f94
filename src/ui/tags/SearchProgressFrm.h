#pragma once
// TzvSearchProgressForm: the "Search progress" dialog of a folder scan: the folder being
// scanned (shortened to fit), the files found so far and the time taken, and a "Cancel" button.
// It stays on top and closes on Escape or Cancel; the scan (TzvFileLookout::SearchFolder)
// stops once the dialog says Cancelled, keeping what it found.
//
// AddFolder and AddFiles are the two commands that add music to the library by hand.
//
// Thread: main.

#include "library/FileLookout_zv.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

class TzvSearchProgressForm : public QDialog, public IzvSearchProgress {
    Q_OBJECT
public:
    explicit TzvSearchProgressForm(QWidget* parent = nullptr);

    void ShowFolder(const QString& folder) override;
    void ShowCount(int found, int read) override;
    bool Cancelled() const override { return cancelled_ || !isVisible(); }

    QString FolderText() const;
    QString FoundText() const;

protected:
    void reject() override;

private:
    QLabel* lblFolder_ = nullptr;
    QLabel* lblFound_ = nullptr;
    QElapsedTimer shown_;
    bool cancelled_ = false;
};

/// Scans folder into the "Database" list with the progress dialog (owned by parent's window);
/// returns the number of files added.
int SearchFolderWithProgress(QWidget* parent, const QString& folder);
/// "&Add folder": asks for a folder (starting at LastSearchPath), remembers it and scans it.
void AddFolder(QWidget* parent);
/// "Add &files": asks for files (starting at LastOpenPath), adds them to "Database" (their tags
/// are read in the background) and remembers the folder of the first one.
void AddFiles(QWidget* parent);
