// Loads the library the way Zevo does at start (the data module asks the library maintainer,
// which loads the stored lists on its task thread while this thread handles events) and reports
// the time to Loaded, the resident memory after loading and the peak while loading.
//
//   library_load_bench   (reads "Default.zvd" in $XDG_DATA_HOME/Zevo/)

#include "core/SynchedThreads.h"
#include "library/DBMaintainer_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>

namespace {
// A field of /proc/self/status in MB.
double StatusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zevo"));
    const double before = StatusMB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    WaitHandlingEvents([&] { return data.ListsLoaded(); });
    const qint64 loadedMs = clock.elapsed();
    QCoreApplication::processEvents();
    TzvTrackList* library = data.ListByName(QStringLiteral("Database"));
    const qint64 bytes = QFileInfo(library->FileName()).size();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("records %d, file %.1f MB, time to Loaded %lld ms (CPU %.0f ms), resident before %.1f MB, "
                "after loading %.1f MB, peak %.1f MB\n",
                library->Count(), double(bytes) / (1024.0 * 1024.0), static_cast<long long>(loadedMs), cpuMs,
                before, StatusMB("VmRSS:"), StatusMB("VmHWM:"));
    if (qEnvironmentVariableIsSet("ZEVO_BENCH_TRIM")) {
        ::malloc_trim(0);
        std::printf("after malloc_trim: %.1f MB\n", StatusMB("VmRSS:"));
    }
    // Leave the user's files as they were: nothing is saved.
    std::fflush(stdout);
    std::_Exit(0);
}
