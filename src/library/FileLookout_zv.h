#pragma once
// TzvFileLookout: the folder scan behind "&Add folder". Every playable file in a folder and its
// subfolders that is larger than MinimumFileSize and not yet in the target list is added with its
// tags read. The files are found on the calling thread (which keeps handling events), their tags
// are read on worker threads (one tag reader per worker), and the records join the list in the
// order they were found, inside one update bracket: one list notification per scan. Stopping the
// scan keeps everything found so far.
//
// Thread: main (SearchFolder handles events while it runs); the workers only read files into
// records that belong to no list yet.

#include "core/Classes_zv.h"

#include <QString>
#include <functional>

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

    /// Shortens a path for a label of labelWidth: folders are replaced by "..." from the left
    /// until textWidth(text) fits, then the drive and finally the whole folder part go.
    static QString ShortenPath(const QString& fullName, int labelWidth,
                               const std::function<int(const QString&)>& textWidth);

private:
    bool cancelled_ = false;
};
