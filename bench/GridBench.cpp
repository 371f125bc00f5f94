// The music library window on a large library, shown offscreen: each step is timed from the
// key or click event to the end of the next paint of the grid (a synchronous repaint), and the
// memory the window adds to the library's own figure is measured from the resident set.
//
//   bash bench/grid_bench.sh            (makes the 200,000-record library first)
//   build/bench/grid_bench --library FILE.zvd [--png OUT.png]

#include "core/AppSettings_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"
#include "ui/grids/DatabaseFrm.h"

#include "BenchHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {

long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// The processor time of the calling thread (the main thread does all of the window's work), which
// a busy machine does not inflate the way it inflates the wall-clock time.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs step then paints the grid at once; prints the median and the worst of runs. prepare runs
// before each step, outside the time.
void Measure(const char* name, TzvTrackGrid* grid, int runs, const std::function<void(int)>& step,
             const std::function<void()>& prepare = {}) {
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ThreadCpuMs();
        step(i);
        grid->viewport()->repaint();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-44s median %7.1f ms  worst %7.1f ms  main-thread cpu median %7.1f ms  (%d runs)\n", name,
                ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2], runs);
}

} // namespace

int main(int argc, char** argv) {
    QString libraryFile, png;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0) libraryFile = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--png") == 0) png = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (libraryFile.isEmpty() || !QFile::exists(libraryFile)) {
        std::fprintf(stderr, "Usage: grid_bench --library FILE.zvd [--png OUT.png]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    UsePrivateHome(home);
    QApplication app(argc, argv);

    TzvLibraryHooks hooks;
    hooks.StartLoading = [] {};
    hooks.ListsLoaded = [] { return true; };
    hooks.Loading = [] { return false; };
    hooks.RefreshNewTags = [](TzvTrackList&) {};
    TzvPublicDataModule::SetHooks(hooks);
    TzvTrackList& library = *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Database"));
    library.SetFileName(libraryFile);
    library.LoadFromFile();
    library.SetFileName({}); // never written back
    QCoreApplication::processEvents();
    const long before = ResidentKb();
    std::printf("library: %d records, resident %ld MB\n", library.Count(), before / 1024);

    auto* form = new TzvDataBaseForm;
    form->FinishCreating();
    form->resize(1280, 800);
    form->show();
    TzvTrackGrid* grid = form->Grid();
    QCoreApplication::processEvents();
    grid->setFocus();

    // A user looks at the window before the first click: idle time prepares the sort keys of the
    // shown columns meanwhile, in slices that must each stay short.
    {
        QElapsedTimer clock;
        clock.start();
        double cpu = 0, longest = 0;
        int slices = 0;
        while (grid->GridModel()->Source()->PreparingKeys() && clock.elapsed() < 10000) {
            const double start = ThreadCpuMs();
            QCoreApplication::processEvents();
            const double spent = ThreadCpuMs() - start;
            cpu += spent;
            longest = std::max(longest, spent);
            if (spent > 0.5) ++slices; // passes that did work (not the wait for the list to settle)
        }
        std::printf("idle preparation of sort keys (after the list settles): %.1f ms wall, main-thread cpu "
                    "%.1f ms in %d working event-loop passes, longest %.1f ms\n",
                    double(clock.nsecsElapsed()) / 1e6, cpu, slices, longest);
    }
    const QString typed = QStringLiteral("night");
    Measure("typing a filter text (one key, n..night)", grid, 10,
            [&](int i) { form->SetFilterText(typed.left(i % typed.size() + 1)); });
    form->SetFilterText({});
    QHeaderView* header = grid->header();
    auto clickHeader = [&](int i) {
        const int column = (i % 3) + 1; // Artist, Title, Album
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
    };
    Measure("sorting by a column (header click)", grid, 6, clickHeader);
    // The same columns again: their keys are kept from the clicks above.
    Measure("sorting by a column sorted before", grid, 6, clickHeader);
    Measure("grouping by artist", grid, 6,
            [&](int i) { form->SetGrouping(i % 2 == 0 ? std::vector<int>{1} : std::vector<int>{}); });
    form->SetGrouping({});
    Measure("scrolling a page (PageDown)", grid, 20, [&](int) { QTest::keyClick(grid, Qt::Key_PageDown); });
    form->SetGrouping({1});
    Measure("scrolling a page, grouped (PageDown)", grid, 20,
            [&](int) { QTest::keyClick(grid, Qt::Key_PageDown); });
    form->SetGrouping({});
    TzvTrackList& queue = *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Queue"));
    Measure(
        "select all + Enqueue selection", grid, 4,
        [&](int) {
            QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
            TzvPublicDataModule::Instance().EnqueueSelection(grid);
        },
        [&] {
            queue.Clear();
            grid->selectionModel()->clear();
        });

    std::printf("  queue after enqueue: %d records\n", queue.Count());
    queue.Clear();
    grid->selectionModel()->clear();
    QCoreApplication::processEvents();

    form->SetQuickFilterVisible(true);
    QCoreApplication::processEvents();
    Measure("quick filter: artist chosen, albums rebuilt", grid, 10,
            [&](int i) { form->ArtistGrid()->FocusSourceRow(1 + i * 37); });
    Measure("quick filter: all artists again", grid, 4,
            [&](int i) { form->ArtistGrid()->FocusSourceRow(i % 2 == 0 ? 0 : 5); });
    form->ArtistGrid()->FocusSourceRow(0);
    form->SetQuickFilterVisible(false);

    // Memory: the window with its keys in use (sorted, grouped, a text filter typed).
    grid->GridModel()->SetSortColumns({{2, Qt::AscendingOrder}});
    form->SetGrouping({1});
    form->SetFilterText(QStringLiteral("n"));
    form->SetFilterText({});
    QCoreApplication::processEvents();
    const long after = ResidentKb();
    std::printf("memory: window shown, sorted, grouped, filtered once: +%ld MB over the library\n",
                (after - before) / 1024);
    // The C library keeps freed heap (the enqueued copies, the filter's search text) for reuse;
    // handing it back shows what the window holds.
    malloc_trim(0);
    const long trimmed = ResidentKb();
    // The data source (and the sort keys it keeps) outlives the window: this figure holds them.
    std::printf(
        "memory: the same with freed heap given back, against the library before the window: +%ld MB\n",
        (trimmed - before) / 1024);
    if (!png.isEmpty()) {
        grid->expand(grid->GridModel()->index(0, 0));
        grid->expand(grid->GridModel()->index(2, 0));
        form->grab().save(png);
        std::printf("picture: %s\n", qPrintable(png));
    }
    delete form;
    QCoreApplication::processEvents();
    malloc_trim(0);
    std::printf("memory: the same with freed heap given back (malloc_trim(0)), against the library after "
                "the window closed: +%ld MB\n",
                (trimmed - ResidentKb()) / 1024);
    return 0;
}
