// Data-source benchmarks on a large library: rebuilding the random pools through the visible
// rows, a full sort by artist (keys kept), a first sort by title and by artist (keys made), and a text filter (the first one, which folds every record's
// search text, and a following one while typing, which reuses it).
//
//   bash bench/datasource_bench.sh            (makes the 200,000-record library first)
//   build/bench/datasource_bench --library FILE.zvd [--benchmark_filter=...]

#include "library/DataSource_zv.h"
#include "library/Tracklist_zv.h"

#include "BenchHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString gLibraryFile;
std::unique_ptr<TzvTrackList> gLibrary; // loaded once in main, freed before it returns

TzvTrackList& Library() {
    return *gLibrary;
}

void BM_BuildPools(benchmark::State& state) {
    TzvDataSource source(&Library());
    source.SetSortColumns({{ciArtist, Qt::AscendingOrder}});
    for (auto _ : state) {
        Library().BuildPools({rtOutstanding, rtVeryGood, rtGood, rtNormal});
        benchmark::DoNotOptimize(Library().PlayPool().data());
    }
    state.counters["pool"] = double(Library().PlayPool().size());
}
BENCHMARK(BM_BuildPools)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByArtist(benchmark::State& state) {
    TzvDataSource source(&Library());
    bool ascending = true;
    for (auto _ : state) {
        source.SetSortColumns({{ciArtist, ascending ? Qt::AscendingOrder : Qt::DescendingOrder}});
        ascending = !ascending;
    }
    state.counters["rows"] = double(source.VisibleCount());
}
BENCHMARK(BM_SortByArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first sort by a column, which makes the column's keys (later sorts reuse them).
void BM_FirstSortByTitle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_unique<TzvDataSource>(&Library());
        state.ResumeTiming();
        source->SetSortColumns({{ciTitle, Qt::AscendingOrder}});
        state.PauseTiming();
        source.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSortByTitle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first sort by artist, which makes the artist's keys and those of the album order within
// each artist.
void BM_FirstSortByArtist(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_unique<TzvDataSource>(&Library());
        state.ResumeTiming();
        source->SetSortColumns({{ciArtist, Qt::AscendingOrder}});
        state.PauseTiming();
        source.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSortByArtist)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstTextFilter(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_unique<TzvDataSource>(&Library());
        state.ResumeTiming();
        source->SetFilterText(QStringLiteral("night"));
        state.PauseTiming();
        state.counters["rows"] = double(source->VisibleCount());
        source.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTextFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextFilterWhileTyping(benchmark::State& state) {
    TzvDataSource source(&Library());
    source.SetSortColumns({{ciArtist, Qt::AscendingOrder}});
    source.SetFilterText(QStringLiteral("n"));
    const QString texts[] = {QStringLiteral("ni"), QStringLiteral("nig"), QStringLiteral("nigh"),
                             QStringLiteral("night")};
    std::size_t i = 0;
    for (auto _ : state)
        source.SetFilterText(texts[i++ % std::size(texts)]);
    state.counters["rows"] = double(source.VisibleCount());
}
BENCHMARK(BM_TextFilterWhileTyping)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--library") == 0) {
            gLibraryFile = QString::fromLocal8Bit(argv[i + 1]);
            for (int j = i; j + 2 < argc + 1; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    if (gLibraryFile.isEmpty() || !QFile::exists(gLibraryFile)) {
        std::fprintf(stderr, "Usage: datasource_bench --library FILE.zvd [benchmark options]\n");
        return 2;
    }
    // A private home, so nothing touches a real library or settings.
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);
    gLibrary = std::make_unique<TzvTrackList>();
    gLibrary->SetFileName(gLibraryFile);
    gLibrary->LoadFromFile();
    std::fprintf(stderr, "library: %s, %d records\n", qPrintable(gLibraryFile), Library().Count());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gLibrary.reset();
    return 0;
}
