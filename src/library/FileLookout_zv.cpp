#include "library/FileLookout_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/ReadBound_zv.h"
#include "core/Singletons_zv.h"
#include "library/PublicDM.h"
#include "library/TrackTags_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/Tags_zv.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>

namespace {

const QString kModule = QStringLiteral("FileLookout");
// Tag reading is mostly computing on warm files and mostly waiting for the disk on cold ones:
// two readers per core keep every core busy in both cases.
constexpr int kReadersPerCore = 2;
// After a stop, files still being read this long are left unread: the stop is never held up by
// one slow file.
constexpr int kStopGraceMs = 1000;

// One file read by a worker.
struct TzvReadResult {
    enum class Outcome { Read, TimedOut, Left };
    std::unique_ptr<TzvTrack> track;
    Outcome outcome = Outcome::Read;
};

// Reads the tags of found files on worker threads, one tag reader per worker, and hands the
// records back in the order they were submitted.
class TzvTagReaderPool {
public:
    TzvTagReaderPool(int workers, int boundMs) : boundMs_(boundMs) {
        for (int i = 0; i < workers; ++i)
            workers_.emplace_back([this] { Work(); });
    }
    ~TzvTagReaderPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }
    TzvTagReaderPool(const TzvTagReaderPool&) = delete;
    TzvTagReaderPool& operator=(const TzvTagReaderPool&) = delete;

    /// Ends the reads under way at once and leaves the files not started unread.
    void LeaveTheRest() { leave_ = true; }

    void Submit(std::unique_ptr<TzvTrack> track) {
        {
            std::lock_guard lock(mutex_);
            todo_.emplace_back(submitted_++, std::move(track));
        }
        wake_.notify_one();
    }
    int Queued() const {
        std::lock_guard lock(mutex_);
        return int(todo_.size());
    }
    int Outstanding() const {
        std::lock_guard lock(mutex_);
        return submitted_ - taken_;
    }
    /// The files read so far that follow each other in submission order.
    std::vector<TzvReadResult> TakeReady() {
        std::vector<TzvReadResult> ready;
        std::lock_guard lock(mutex_);
        for (auto it = done_.find(taken_); it != done_.end(); it = done_.find(taken_)) {
            ready.push_back(std::move(it->second));
            done_.erase(it);
            ++taken_;
        }
        return ready;
    }
    /// Waits a little for a worker to finish a record (the caller handles events in between:
    /// a worker may be waiting for the main thread to show an error).
    void WaitBriefly() {
        std::unique_lock lock(mutex_);
        finished_.wait_for(lock, std::chrono::milliseconds(5), [this] { return done_.count(taken_) > 0; });
    }

private:
    void Work() {
        TzvTags tags; // this worker's reader for the whole scan
        for (;;) {
            std::pair<int, std::unique_ptr<TzvTrack>> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !todo_.empty(); });
                if (todo_.empty()) return;
                job = std::move(todo_.front());
                todo_.pop_front();
            }
            TzvReadResult result;
            if (!leave_) {
                TzvReadBound bound(boundMs_, &leave_);
                ReadTags(nullptr, *job.second, &tags);
                // A read cut short by the bound is incomplete: the file is not added.
                if (bound.TimedOut()) result.outcome = TzvReadResult::Outcome::TimedOut;
            }
            if (leave_) result.outcome = TzvReadResult::Outcome::Left;
            result.track = std::move(job.second);
            {
                std::lock_guard lock(mutex_);
                done_.emplace(job.first, std::move(result));
            }
            finished_.notify_one();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::pair<int, std::unique_ptr<TzvTrack>>> todo_;
    std::map<int, TzvReadResult> done_;
    int submitted_ = 0;
    int taken_ = 0;
    bool stop_ = false;
    const int boundMs_;
    std::atomic<bool> leave_{false};
    std::vector<std::thread> workers_;
};

// One scan: walks the folders, feeds the pool and adds what it reads.
class TzvFolderScan {
public:
    TzvFolderScan(TzvTrackList& list, IzvSearchProgress* progress, TzvScanSkips& skips, int boundMs)
        : list_(list), progress_(progress), skips_(skips), boundMs_(boundMs),
          pool_(kReadersPerCore * std::max(1, QThread::idealThreadCount()), boundMs) {
        sinceEvents_.start();
    }

    /// False when the user stopped the scan.
    bool Run(const QString& folder) {
        const bool complete = ScanFolder(folder);
        // What was found is read and added also after a stop, unless that takes long.
        QElapsedTimer sinceStop;
        while (pool_.Outstanding() > 0) {
            if (Stopped() && !sinceStop.isValid()) sinceStop.start();
            if (sinceStop.isValid() && sinceStop.elapsed() > kStopGraceMs) pool_.LeaveTheRest();
            pool_.WaitBriefly();
            AddReady();
            HandleEvents(true);
        }
        return complete && !Stopped();
    }
    int Count() const { return added_; }

private:
    bool Stopped() const { return progress_ && progress_->Cancelled(); }

    void HandleEvents(bool now) {
        if (!now && sinceEvents_.elapsed() < 20) return;
        sinceEvents_.restart();
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
    }

    void AddReady() {
        for (TzvReadResult& result : pool_.TakeReady()) {
            if (result.outcome == TzvReadResult::Outcome::TimedOut)
                skips_.Add(result.track->FileName(),
                           QStringLiteral("reading it took longer than %1 s").arg(qMax(1, boundMs_ / 1000)));
            if (result.outcome != TzvReadResult::Outcome::Read) continue;
            std::unique_ptr<TzvTrack>& track = result.track;
            // The list may have gained the file meanwhile (another surface adds files too).
            if (list_.Unique() && list_.FindByFileName(track->FileName())) continue;
            list_.Add(std::move(track));
            ++added_;
            if (progress_) progress_->ShowCount(found_, added_);
        }
    }

    bool ScanFolder(const QString& path) {
        if (Stopped()) return false;
        HandleEvents(true);
        // A folder reached twice (through a link) is scanned once: links cannot make a loop.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || visited_.contains(canonical)) return true;
        visited_.insert(canonical);
        QString base = path;
        if (!base.endsWith(u'/')) base += u'/';
        // A folder that cannot be listed would look empty, and the listing below leaves out
        // names that are not valid UTF-8 (they cannot be opened under a decoded name): say so.
        DIR* dir = ::opendir(QFile::encodeName(base).constData());
        if (!dir) {
            Skip(base, QStringLiteral("the folder cannot be read: %1").arg(ErrorText(errno)));
            return true;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArrayView name(entry->d_name);
            if (!name.isValidUtf8())
                Skip(base + QString::fromUtf8(name), QStringLiteral("the name is not valid UTF-8"));
        }
        ::closedir(dir);
        QDirIterator entries(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            HandleEvents(false);
            if (Stopped()) return false;
            const QFileInfo info = entries.fileInfo();
            if (info.isDir()) {
                if (progress_) progress_->ShowFolder(base);
                if (!ScanFolder(base + info.fileName())) return false;
            } else {
                const QString fileName = base + info.fileName();
                // The extension first: only candidates cost a look at their size.
                if (!TzvPublicDataModule::CanAdd(fileName, list_)) continue;
                if (info.size() <= TzvFileLookout::MinimumFileSize) continue;
                auto track = std::make_unique<TzvTrack>();
                track->SetFileName(fileName);
                pool_.Submit(std::move(track));
                ++found_;
                if (progress_) progress_->ShowCount(found_, added_);
                // A short queue keeps the memory small and a stop quick.
                while (pool_.Queued() > 64 && !Stopped()) {
                    pool_.WaitBriefly();
                    AddReady();
                    HandleEvents(false);
                }
                AddReady();
            }
        }
        return true;
    }

    static QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    void Skip(const QString& path, const QString& reason) { skips_.Add(path, reason); }

    TzvTrackList& list_;
    IzvSearchProgress* progress_;
    TzvScanSkips& skips_;
    const int boundMs_;
    TzvTagReaderPool pool_;
    QSet<QString> visited_;
    QElapsedTimer sinceEvents_;
    int found_ = 0;
    int added_ = 0;
};

} // namespace

TzvFileLookout::TzvFileLookout() = default;

TzvFileLookout& TzvFileLookout::Instance() {
    return TzvSingleton<TzvFileLookout>::Instance();
}

int TzvFileLookout::SearchFolder(TzvTrackList& list, const QString& folder, IzvSearchProgress* progress) {
    WriteLog(QStringLiteral("Started searching for new files in path: ") + folder, kModule);
    int count = 0;
    skips_ = {};
    list.BeginUpdate();
    try {
        TzvFolderScan scan(list, progress, skips_, readBoundMs_);
        cancelled_ = !scan.Run(folder);
        count = scan.Count();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    list.EndUpdate(); // one notification for the whole scan
    if (!cancelled_)
        WriteLog(QStringLiteral("Finished searching for new files, found: %1").arg(count), kModule);
    if (skips_.Count > 0) {
        const QString summary = skips_.Summary();
        WriteLog(summary, kModule);
        SendToAll(ZM_STATUSTEXT, 0, LPARAM(summary.utf16()));
    }
    return count;
}

void TzvScanSkips::Add(const QString& path, const QString& reason) {
    ++Count;
    if (int(First.size()) < kShown) First.push_back({path, reason});
}

QString TzvScanSkips::Summary() const {
    if (Count == 0) return {};
    QStringList parts;
    for (const Entry& entry : First)
        parts << QStringLiteral("%1 (%2)").arg(entry.Path, entry.Reason);
    if (Count > int(First.size())) parts << QStringLiteral("and %1 more").arg(Count - int(First.size()));
    return QStringLiteral("Skipped %1: ").arg(Count) + parts.join(QStringLiteral("; "));
}

QString TzvFileLookout::ShortenPath(const QString& fullName, int labelWidth,
                                    const std::function<int(const QString&)>& textWidth) {
    // Paths of this system use "/"; a text with only backslashes comes from another system.
    const QChar sep = fullName.contains(u'\\') && !fullName.contains(u'/') ? QChar(u'\\') : QChar(u'/');
    const QString dots = QStringLiteral("...") + sep;
    const qsizetype cut = fullName.lastIndexOf(sep) + 1;
    QString folder = fullName.left(cut);
    const QString file = fullName.mid(cut);
    QString drive;
    if (folder.size() >= 2 && folder[1] == u':') {
        drive = folder.left(2);
        folder.remove(0, 2);
    }
    QString text = fullName;
    while ((!drive.isEmpty() || !folder.isEmpty()) && textWidth(text) > labelWidth) {
        if (folder == QString(sep) + dots) {
            drive.clear();
            folder = dots;
        } else if (!folder.isEmpty()) {
            if (folder == QString(sep)) {
                folder.clear();
            } else {
                const bool rooted = folder.startsWith(sep);
                if (rooted) folder.remove(0, 1);
                if (folder.startsWith(dots)) folder.remove(0, dots.size());
                const qsizetype next = folder.indexOf(sep);
                folder = next < 0 ? QString() : dots + folder.mid(next + 1);
                if (rooted) folder.prepend(sep);
            }
        } else {
            drive.clear();
        }
        text = drive + folder + file;
    }
    return text;
}
