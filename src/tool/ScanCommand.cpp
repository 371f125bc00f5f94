// ZevoTool scan: the folder scan of "Add folder" without a window.
//
//   ZevoTool scan FOLDER [--list OUT.zvd]
//
// Adds the new playable files below FOLDER, with their tags, to the list file (default: Zevo's
// own library "Default.zvd" in the data folder, which is refused while Zevo runs). On a terminal
// one line shows the files found, the files read and the rate; at the end the count and the time
// are printed, and what was skipped and why (the count and the first few). Ctrl+C stops the scan:
// what was found is kept and saved.

#include "app/AppWiring_zv.h"
#include "core/Core_zv.h"
#include "core/Errors_zv.h"
#include "core/Registry_zv.h"
#include "core/Util_zv.h"
#include "library/FileLookout_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"
#include "tool/ToolCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

// The terminal's progress line; silent when standard output is not a terminal.
class TzvTerminalProgress : public IzvSearchProgress {
public:
    TzvTerminalProgress() : terminal_(::isatty(STDOUT_FILENO) == 1) {
        clock_.start();
        shown_.start();
    }
    void ShowFolder(const QString&) override {}
    void ShowCount(int found, int read) override {
        found_ = found;
        read_ = read;
        if (terminal_ && shown_.elapsed() >= 100) Draw();
    }
    bool Cancelled() const override { return cancelled_; }
    void Cancel() { cancelled_ = true; }
    /// Ends the progress line so that the next output starts on its own line.
    void Finish() {
        if (!terminal_) return;
        Draw();
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    double Seconds() const { return double(clock_.elapsed()) / 1000.0; }

private:
    void Draw() {
        shown_.restart();
        const double seconds = std::max(Seconds(), 0.001);
        const QByteArray line = QStringLiteral("\r%1 found, %2 read, %3 files/s\x1b[K")
                                    .arg(found_)
                                    .arg(read_)
                                    .arg(qRound(read_ / seconds))
                                    .toUtf8();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fflush(stdout);
    }

    bool terminal_;
    bool cancelled_ = false;
    int found_ = 0;
    int read_ = 0;
    QElapsedTimer clock_;
    QElapsedTimer shown_;
};

// True when both names lead to the same file (which need not exist yet).
bool SamePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

int ScanCommand(const QStringList& args) {
    const QString command = QStringLiteral("scan");
    QString folder, target;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--list") && i + 1 < args.size())
            target = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = args[i];
        else
            return UsageError(command, QStringLiteral("unexpected argument \"%1\"").arg(args[i]));
    }
    if (folder.isEmpty()) return UsageError(command, QStringLiteral("name the folder to scan"));
    if (!QFileInfo(folder).isDir()) return ReportError(command, folder, QStringLiteral("not a folder"));
    const QString library = DataFolder() + QStringLiteral("Default.zvd");
    if (target.isEmpty()) target = library;
    target = QFileInfo(target).absoluteFilePath();
    // Zevo keeps its library in memory and saves it over the file: while it runs, the scan must
    // not write there. Holding Zevo's instance lock keeps Zevo from starting meanwhile.
    if (SamePath(target, library) && !TzvCore::AcquireSingleInstance()) {
        return ReportError(
            command, target, QStringLiteral("Zevo is running and owns this library"),
            QStringLiteral("Close Zevo and scan again, or scan into another list with --list OUT.zvd."));
    }

    // The user's settings are read but never written by this run.
    SetSettingsSaving(false);
    WireProgram(TzvLibraryUse::InMemory);
    TzvTagSettings::Instance();
    LoadWordLists();

    TzvTrackList list;
    list.SetName(QStringLiteral("Database")); // stored the way Zevo stores its library
    list.SetUnique(true);
    list.SetFileName(target);
    if (QFileInfo::exists(target)) {
        list.LoadFromFile();
        if (list.LoadedInPart()) {
            return ReportError(
                command, target,
                QStringLiteral("could be read only in part (%1); nothing was changed").arg(list.LoadError()),
                QStringLiteral("Repair or move the file, or scan into another list with --list OUT.zvd."));
        }
    }

    TzvTerminalProgress progress;
    // Ctrl+C (and the end of the session) stop the scan; what was found is still saved.
    TzvCore::InstallEndSessionHandler([&progress] { progress.Cancel(); });
    const int count =
        TzvFileLookout::Instance().SearchFolder(list, QFileInfo(folder).absoluteFilePath(), &progress);
    progress.Finish();
    const double seconds = progress.Seconds();
    try {
        if (count > 0 || !QFileInfo::exists(target)) list.SaveToFile();
    } catch (const std::exception& e) {
        return ReportError(command, target,
                           QStringLiteral("the list could not be saved: %1").arg(ExceptionText(e)));
    }
    Out(QStringLiteral("%1 %2 files in %3 s (%4 files/s)%5")
            .arg(progress.Cancelled() ? QStringLiteral("Stopped: added") : QStringLiteral("Added"))
            .arg(count)
            .arg(seconds, 0, 'f', 2)
            .arg(qRound(count / std::max(seconds, 0.001)))
            .arg(QStringLiteral(", ") + target));
    const QString skipped = TzvFileLookout::Instance().LastScanSkips().Summary();
    if (!skipped.isEmpty()) Out(skipped);
    return kExitOk;
}
