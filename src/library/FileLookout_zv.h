#pragma once
// TzvFileLookout: the folder scan behind "&Add folder". Every playable file in a folder and its
// subfolders that is larger than MinimumFileSize and not yet in the target list is added with its
// tags read. The files are found on the calling thread (which keeps handling events), their tags
// are read on worker threads (one tag reader per worker), and the records join the list in the
// order they were found, inside one update bracket: one list notification per scan. Stopping the
// scan keeps everything found so far (a file still being read a moment after the stop is left).
//
// Reading one file is bounded in time (ReadBoundMs): a file that takes longer (gigabytes of
// nothing named .mp3) is skipped. The scan names what it skipped and why (such files, names that
// are not valid UTF-8, folders that cannot be read) in its summary (LastScanSkips).
//
// Thread: main (SearchFolder handles events while it runs); the workers only read files into
// records that belong to no list yet.

#include "core/Classes_zv.h"

#include <QString>
#include <functional>
#include <vector>

class TzvTrackList;

/// What a scan shows and how it is stopped: the progress dialog, or the tool's terminal line.
class IzvSearchProgress {
public:
    virtual ~IzvSearchProgress() = default;
    /// The folder being scanned.
    virtual void ShowFolder(const QString& folder) = 0;
    /// found: files found that will be added; read: those whose tags are read and that are in
    /// the list.
    virtual void ShowCount(int found, int read) = 0;
    /// True once the user stopped the scan (closed the dialog, pressed Ctrl+C).
    virtual bool Cancelled() const = 0;
};

/// What a scan passed over: how many entries, and the first few with the reason.
struct TzvScanSkips {
    /// The entries kept with their reasons.
    static constexpr int kShown = 5;
    struct Entry {
        QString Path;
        QString Reason; ///< "the name is not valid UTF-8", "reading it took longer than 20 s", ...
    };
    int Count = 0;
    std::vector<Entry> First; ///< the first kShown, in the order met

    void Add(const QString& path, const QString& reason);
    /// Empty when nothing was skipped; else "Skipped 3: /m/a.mp3 (reason); ...; and 1 more".
    QString Summary() const;
};

class TzvFileLookout : public TZevoObject {
    Q_OBJECT
public:
    /// Only files larger than this (bytes) are considered; smaller ones are never opened.
    static constexpr qint64 MinimumFileSize = 5120;

    TzvFileLookout();
    /// The one lookout, created on first use (main thread).
    static TzvFileLookout& Instance();

    /// Adds the new playable files below folder to list and returns how many were added. Logs
    /// its start and (unless stopped) its end with module "FileLookout". progress may be null.
    int SearchFolder(TzvTrackList& list, const QString& folder, IzvSearchProgress* progress = nullptr);

    /// True after the last SearchFolder was stopped by the user.
    bool LastScanCancelled() const { return cancelled_; }
    /// What the last SearchFolder skipped. A scan that skipped something also logs the summary
    /// and shows it in the status bar (ZM_STATUSTEXT).
    const TzvScanSkips& LastScanSkips() const { return skips_; }

    /// The longest one file may take to be read (ms); longer ones are skipped. Default 20 s.
    int ReadBoundMs() const { return readBoundMs_; }
    void SetReadBoundMs(int ms) { readBoundMs_ = ms; }

    /// Shortens a path for a label of labelWidth: folders are replaced by "..." from the left
    /// until textWidth(text) fits, then the drive and finally the whole folder part go.
    static QString ShortenPath(const QString& fullName, int labelWidth,
                               const std::function<int(const QString&)>& textWidth);

private:
    bool cancelled_ = false;
    TzvScanSkips skips_;
    int readBoundMs_ = 20000;
};
