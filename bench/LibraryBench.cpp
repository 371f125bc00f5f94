// Library benchmarks: loading and saving a 100,000-record list file, the resident memory of the
// loaded list, and adding 10,000 files to a 100,000-record unique list.
//
//   build/bench/library_bench [--benchmark_filter=...]
//
// Records are realistic: paths of 60-100 characters, tags of 10-30 characters.

#include "BenchHome.h"
#include "core/Util_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace {

// The fixture's list size; the count checks below expect exactly kRecords before an add and
// kRecords + kAdded after it.
constexpr int kRecords = 100000;
constexpr int kAdded = 10000;

const char* const kWords[] = {"love",   "night", "dream", "fire",  "heart", "road",   "city",   "light",
                              "blue",   "river", "song",  "dance", "rain",  "summer", "shadow", "gold",
                              "silver", "moon",  "star",  "Café",  "Ärger", "wind",   "ocean",  "glass"};

// Picks a length in [minLength, maxLength] and appends capitalised random words until the text
// reaches it, then cuts to that length. For example, with length 12, "Love Night" (10) grows to
// "Love Night Dream" (16) and is cut to "Love Night D". The final trim drops a blank left by a cut
// right after a space, so a result can be one character short of minLength.
QString Phrase(QRandomGenerator& random, int minLength, int maxLength) {
    const int length = random.bounded(minLength, maxLength + 1);
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty()) text += u' ';
        QString word = QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]);
        word[0] = word[0].toUpper();
        text += word;
    }
    return text.left(length).trimmed();
}

// A path of 60-100 characters below the music folder.
QString Path(QRandomGenerator& random, int i) {
    // Two random phrases make the folders, and the track number i % 20 + 1 is zero-padded to two
    // digits, so i = 6 gives "07 - ".
    QString path = QStringLiteral("/home/user/Music/%1/%2/%3 - ")
                       .arg(Phrase(random, 10, 20), Phrase(random, 10, 20))
                       .arg(i % 20 + 1, 2, 10, QLatin1Char('0'));
    // Four characters are kept back for ".mp3", so the result is 60-100 characters long. The id
    // and then random letters pad it up to target, and left(target) cuts any longer prefix.
    const int target = random.bounded(60, 101) - 4;
    path += QStringLiteral("%1 ").arg(i);
    while (path.size() < target)
        path += QChar(u'a' + random.bounded(26));
    return path.left(target) + QStringLiteral(".mp3");
}

// Records are filled inside LoadWith from a seeded generator, so the same seed always yields the
// same records. firstId offsets the ids written into the paths, so added files get ids after the
// fixture's. bounded() excludes its upper limit: years run 1960-2023, ratings 0-7 and state words
// 0-1023.
void Fill(TzvTrackList& list, int count, int firstId, quint32 seed) {
    QRandomGenerator random(seed);
    list.LoadWith([&] {
        for (int i = 0; i < count; ++i) {
            TzvTrack* t = list.AddNew();
            t->SetFileName(Path(random, firstId + i));
            t->SetArtist(Phrase(random, 10, 30));
            t->SetAlbum(Phrase(random, 10, 30));
            t->SetAlbumArtist(Phrase(random, 10, 30));
            t->SetTitle(Phrase(random, 10, 30));
            t->SetGenre(Phrase(random, 10, 15));
            t->SetYear(QString::number(random.bounded(1960, 2024)));
            t->SetTrackNo(QString::number(i % 20 + 1));
            t->SetBitRate(QString::number(random.bounded(128, 321)));
            t->SetDuration(random.bounded(60, 600));
            t->SetPlayCounter(random.bounded(50));
            t->SetRating(random.bounded(8));
            t->SetFileDate(45000 + random.generateDouble() * 1000);
            t->SetVRMS(random.generateDouble() * 10);
            t->SetState(TzvTrackStates::FromWord(quint16(random.bounded(1024))));
        }
    });
}

// Writes the 100,000 records once to Default.zvd. dir is declared before file, so the folder
// exists before the list is saved, and it is removed with the fixture.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    Fixture() {
        file = dir.path() + QStringLiteral("/Default.zvd");
        TzvTrackList list;
        Fill(list, kRecords, 0, 1);
        list.SetFileName(file);
        list.SaveToFile();
    }
};

// A function-local static, built when a benchmark first asks for it and outside its timed loop.
// Every benchmark then reads the same file.
Fixture& SharedFixture() {
    static Fixture fixture;
    return fixture;
}

// The second field of /proc/self/statm is the resident set in pages, so it is multiplied by the
// page size.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The memory a loaded 100,000-record list holds: heap bytes in use (records, texts, index) and
// the growth of the resident set, both after giving freed memory back to the system.
void BM_LoadedListMemory(benchmark::State& state) {
    Fixture& f = SharedFixture();
    std::size_t heap = 0;
    long resident = 0;
    for (auto _ : state) {
        // Freed heap is handed back before and after the load, so heap and resident growth count
        // only what the loaded list still holds. uordblks counts bytes in use in the heap arena
        // and hblkhd bytes in mmapped blocks.
        malloc_trim(0);
        const std::size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        const long residentBefore = ResidentBytes();
        auto list = std::make_unique<TzvTrackList>();
        list->SetFileName(f.file);
        list->LoadFromFile();
        malloc_trim(0);
        heap = mallinfo2().uordblks + mallinfo2().hblkhd - heapBefore;
        resident = ResidentBytes() - residentBefore;
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(heap) / 1e6;
    state.counters["heap_bytes_per_record"] = double(heap) / kRecords;
    state.counters["resident_MB"] = double(resident) / 1e6;
}
BENCHMARK(BM_LoadedListMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LoadFromFile(benchmark::State& state) {
    Fixture& f = SharedFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TzvTrackList>();
        list->SetName(QStringLiteral("Database"));
        list->SetFileName(f.file);
        state.ResumeTiming();
        list->LoadFromFile();
        state.PauseTiming();
        if (list->Count() != kRecords) state.SkipWithError("short read");
        list.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
    state.counters["file_MB"] = double(QFileInfo(f.file).size()) / 1e6;
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveToFile(benchmark::State& state) {
    Fixture& f = SharedFixture();
    TzvTrackList list;
    list.SetFileName(f.file);
    list.LoadFromFile();
    const QString target = f.dir.path() + QStringLiteral("/Saved.zvd");
    list.SetFileName(target);
    // Each iteration rewrites Saved.zvd, leaving Default.zvd untouched for the other benchmarks.
    for (auto _ : state)
        list.SaveToFile();
    state.counters["file_MB"] = double(QFileInfo(target).size()) / 1e6;
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 new files into a unique list of 100,000 records (each checked against the list).
void BM_AddTracksToUniqueList(benchmark::State& state) {
    Fixture& f = SharedFixture();
    TzvTrackList library;
    library.SetUnique(true);
    library.SetFileName(f.file);
    library.LoadFromFile();
    TzvTrackList source;
    Fill(source, kAdded, kRecords, 2);
    std::vector<TzvTrack*> records;
    for (int i = 0; i < source.Count(); ++i)
        records.push_back(source.Get(i));
    // After each timed add, the records appended at index kRecords and beyond are removed untimed,
    // so every iteration starts from the same 100,000 records. The count check shows that none of
    // the 10,000 was left out of the unique list.
    for (auto _ : state) {
        library.AddTracks(records);
        state.PauseTiming();
        if (library.Count() != kRecords + kAdded) state.SkipWithError("wrong count");
        std::vector<TzvTrack*> added;
        for (int i = kRecords; i < library.Count(); ++i)
            added.push_back(library.Get(i));
        library.RemoveTracks(added);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddTracksToUniqueList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the public data module: 10,000 names of new files added to "Database".
void BM_AddFilesToDatabase(benchmark::State& state) {
    Fixture& f = SharedFixture();
    // The old file is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(DataFolder() + QStringLiteral("Default.zvd"));
    QFile::copy(f.file, DataFolder() + QStringLiteral("Default.zvd"));
    TzvPublicDataModule dm;
    TzvTrackList* library = dm.ListByName(QStringLiteral("Database"));
    QRandomGenerator random(3);
    QStringList names;
    // Seed 3 and ids from kRecords give names the fixture's paths were generated without.
    for (int i = 0; i < kAdded; ++i)
        names << Path(random, kRecords + i);
    // AddFiles receives all names as one newline-separated text.
    const QString text = names.join(u'\n');
    for (auto _ : state) {
        dm.AddFiles(text, library, false);
        state.PauseTiming();
        if (library->Count() != kRecords + kAdded) state.SkipWithError("wrong count");
        std::vector<TzvTrack*> added;
        for (int i = kRecords; i < library->Count(); ++i)
            added.push_back(library->Get(i));
        library->RemoveTracks(added);
        // Pending events are handled here, outside the timed part, before the next add.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddFilesToDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A private data folder, so the benchmark never touches a real library.
    QTemporaryDir home;
    // The private home is set before the application object exists and before any benchmark builds
    // the fixture or reads the data folder.
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
