// Saves a changed title into many MP3 files the way Zevo's tag-save task does: each file's record
// is read first (as the library holds it), then the title is changed and SaveTags writes it.
// Prints the time of the saves and the bytes written (write(2) calls, from /proc/self/io).
//
// Usage: tag_save_bench TITLE LISTFILE   (LISTFILE: one MP3 path a line)

#include "core/MessageBox_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/Tags_zv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

qint64 WrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: tag_save_bench TITLE LISTFILE\n");
        return 2;
    }
    int errors = 0;
    SetMessageSink([&errors](TzvBoxKind, const QString& text) {
        ++errors;
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return false;
    });
    TzvTagSettings::Instance();
    const QString title = QString::fromLocal8Bit(argv[1]);
    QFile list(QString::fromLocal8Bit(argv[2]));
    if (!list.open(QIODevice::ReadOnly)) return 2;
    std::vector<std::unique_ptr<TzvTrack>> tracks;
    TzvTags tags; // one tag object for the run, as the maintenance task does
    while (!list.atEnd()) {
        const QString path = QString::fromLocal8Bit(list.readLine()).trimmed();
        if (path.isEmpty()) continue;
        auto track = std::make_unique<TzvTrack>();
        track->SetFileName(path);
        ReadTags(nullptr, *track, &tags);
        tracks.push_back(std::move(track));
    }

    const qint64 writtenBefore = WrittenBytes();
    QElapsedTimer timer;
    timer.start();
    for (auto& track : tracks) {
        track->SetTitle(title);
        SaveTags(nullptr, *track, &tags);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 written = WrittenBytes() - writtenBefore;
    std::printf("files %zu  seconds %.3f  bytes_written %lld  per_file %.0f  errors %d\n", tracks.size(), seconds,
                static_cast<long long>(written), tracks.empty() ? 0.0 : double(written) / tracks.size(), errors);
    return errors ? 1 : 0;
}
