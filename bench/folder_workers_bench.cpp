// The thumbnail worker as the user meets it: a thumbnail pass over folders of
// 5,000, 10,000 and 20,000 small JPEG photographs with an empty cache (cold)
// and with every thumbnail in the cache database (warm), and a search of a
// tree of 10,000 such files (100 folders of 100), each timed from the wake to
// the end of the pass (items per second, which must stay flat as the folder
// grows: no per-item work may grow with the folder). Counters: the heap bytes each loaded item holds
// once the pass is over, and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "base/process_globals.h"
#include "folder/folder_workers.h"
#include "platform/text.h"
#include "tests/base/recording_coupling.h"

namespace {

constexpr int kFiles = 10'000;
// The folder sizes of the thumbnail pass; flat-<n>/ holds the first n photographs.
constexpr int kPassSizes[] = {5'000, 10'000, 20'000};
constexpr int kMostFiles = 20'000;
constexpr int kTreeFolders = 100;
constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;

// The main window's side: the workers' posts are queued and dropped.
class WorkerCoupling : public QV::Test::RecordingCoupling {
public:
    FolderWorkers* state = nullptr;
};

// flat-<n>/: the first n of kMostFiles photographs, for each pass size; tree/:
// the first kFiles again in kTreeFolders folders (all hard links); empty/.
// Made once, removed at exit, with the settings and caches of the run beside them.
struct Photos {
    Photos()
    {
        setenv("XDG_CONFIG_HOME", (space.root / "config").c_str(), 1);
        const auto all = space.root / "all";
        std::filesystem::create_directories(all);
        std::filesystem::create_directories(space.root / "empty");
        for (const int size : kPassSizes)
            std::filesystem::create_directories(space.root / Flat(size));
        for (int i = 0; i < kMostFiles; ++i) {
            const std::string name = "IMG_" + std::to_string(10000 + i) + ".jpg";
            Bench::WritePhoto((all / name).string(), kPhotoWidth, kPhotoHeight, i);
            for (const int size : kPassSizes) {
                if (i < size)
                    std::filesystem::create_hard_link(all / name, space.root / Flat(size) / name);
            }
            if (i >= kFiles)
                continue;
            const auto folder = space.root / "tree" / ("F" + std::to_string(i % kTreeFolders));
            std::filesystem::create_directories(folder);
            std::filesystem::create_hard_link(all / name, folder / name);
        }
    }

    static std::string Flat(int size) { return "flat-" + std::to_string(size); }

    std::wstring Wide(const std::string& name) const { return QV::Platform::FileNameToWide((space.root / name).string()); }

    Bench::TempFolder space;
};

const Photos& ThePhotos()
{
    static const Photos photos;
    return photos;
}

// The application state over its own cache file, its workers idle in an empty folder.
struct Workers {
    explicit Workers(const std::wstring& cachePath) : Workers(cachePath, ThePhotos().Wide("empty")) {}
    Workers(const std::wstring& cachePath, const std::wstring& emptyFolder)
        : state(coupling, std::make_unique<ImageLoaderRegistry>(), cachePath)
    {
        coupling.state = &state;
        state.GetFolderState().OpenFolderPath(emptyFolder);
        state.StartWorkers();
        // Past the threads' start and their first (empty) pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Workers()
    {
        state.StopWorkers();
        g_StopEvent.Reset();
    }

    WorkerCoupling coupling;
    FolderWorkers state;
};

template <typename Done>
void WaitFor(Done done)
{
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double PeakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int CountLoaded(QV::Folder& folder)
{
    int loaded = 0;
    for (const auto& item : folder.CopyItems())
        loaded += item->IsLoaded() ? 1 : 0;
    return loaded;
}

// One thumbnail pass over flat-<range(0)>/; `warm` fills the cache database first.
void ThumbnailPass(benchmark::State& state, bool warm)
{
    const Photos& photos = ThePhotos();
    const int files = static_cast<int>(state.range(0));
    const std::string flat = Photos::Flat(files);
    const std::string cacheName = (warm ? "warm-" : "cold-") + std::to_string(files) + ".DB3";
    const std::wstring cachePath = photos.Wide(cacheName);
    if (warm) {
        Workers filler(cachePath);
        filler.state.GetFolderState().OpenFolderPath(photos.Wide(flat));
        WaitFor([&] { return CountLoaded(*filler.state.GetFolderState().GetFolder()) == files; });
        WaitFor([&] { return filler.state.GetThumbnailCache().GetCount() == files; });
    }
    double bytesPerItem = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (!warm)
            std::filesystem::remove(photos.space.root / cacheName);
        Workers workers(cachePath);
        FolderState& document = workers.state.GetFolderState();
        const std::size_t heapBefore = mallinfo2().uordblks;
        const double cpuStart = Bench::CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        document.OpenFolderPath(photos.Wide(flat));
        const QV::RefPtr<QV::Folder> folder = document.GetFolder();
        WaitFor([&] { return folder->GetLoadedCount() >= files && !document.thumbnailing; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds += Bench::CpuSeconds() - cpuStart;
        if (CountLoaded(*folder) != files || folder->GetImageCount() != files)
            state.SkipWithError("a photograph did not load");
        bytesPerItem = static_cast<double>(mallinfo2().uordblks - heapBefore) / files;
    }
    state.SetItemsProcessed(state.iterations() * files);
    // The whole process's CPU (worker, writer and the waiting test thread):
    // steady on a machine that other work slows down.
    state.counters["items_per_cpu_second"] =
        cpuSeconds > 0 ? static_cast<double>(state.iterations() * files) / cpuSeconds : 0;
    state.counters["heap_bytes_per_item"] = bytesPerItem;
    state.counters["peak_rss_MB"] = PeakResidentMB();
}

void BM_ThumbnailPassCold(benchmark::State& state) { ThumbnailPass(state, false); }
BENCHMARK(BM_ThumbnailPassCold)
    ->Arg(kPassSizes[0])->Arg(kPassSizes[1])->Arg(kPassSizes[2])
    ->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ThumbnailPassWarm(benchmark::State& state) { ThumbnailPass(state, true); }
BENCHMARK(BM_ThumbnailPassWarm)
    ->Arg(kPassSizes[0])->Arg(kPassSizes[1])->Arg(kPassSizes[2])
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reopening flat-10000/ with every thumbnail in the cache, up to the first
// screen: the listing, the sort and the first 60 thumbnails (the control's
// first screen) found in the cache. The process's CPU seconds; the goal is
// under 0.15 s.
void BM_ReopenFirstScreen(benchmark::State& state)
{
    constexpr int kFirstScreen = 60;
    const Photos& photos = ThePhotos();
    const std::wstring cachePath = photos.Wide("reopen.DB3");
    const std::wstring flat = photos.Wide(Photos::Flat(kFiles));
    {
        Workers filler(cachePath);
        filler.state.GetFolderState().OpenFolderPath(flat);
        WaitFor([&] { return CountLoaded(*filler.state.GetFolderState().GetFolder()) == kFiles; });
        WaitFor([&] { return filler.state.GetThumbnailCache().GetCount() == kFiles; });
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        Workers workers(cachePath);
        FolderState& document = workers.state.GetFolderState();
        const double cpuStart = Bench::CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        document.OpenFolderPath(flat);
        const QV::RefPtr<QV::Folder> folder = document.GetFolder();
        WaitFor([&] { return folder->GetLoadedCount() >= kFirstScreen; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds += Bench::CpuSeconds() - cpuStart;
    }
    state.counters["cpu_seconds"] = cpuSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReopenFirstScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// plain-<n>/: n small files that no format reads, and empty/: what the pass
// does per item besides decoding (the icon, the cache look-up, the format
// probe, the hand-back), so that work that grows with the folder shows
// without the decodes' cost hiding it.
struct PlainFiles {
    PlainFiles()
    {
        setenv("XDG_CONFIG_HOME", (space.root / "config").c_str(), 1);
        std::filesystem::create_directories(space.root / "empty");
        for (const int size : kPassSizes) {
            const auto folder = space.root / ("plain-" + std::to_string(size));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < size; ++i)
                std::ofstream(folder / ("F" + std::to_string(100000 + i) + ".dat")) << "not a picture";
        }
    }
    std::wstring Wide(const std::string& name) const { return QV::Platform::FileNameToWide((space.root / name).string()); }
    Bench::TempFolder space;
};

void BM_ThumbnailPassOverhead(benchmark::State& state)
{
    static const PlainFiles plain;
    const int files = static_cast<int>(state.range(0));
    double cpuSeconds = 0;
    for (auto _ : state) {
        std::filesystem::remove(plain.space.root / "plain.DB3");
        Workers workers(plain.Wide("plain.DB3"), plain.Wide("empty"));
        FolderState& document = workers.state.GetFolderState();
        const double cpuStart = Bench::CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        document.OpenFolderPath(plain.Wide("plain-" + std::to_string(files)));
        const QV::RefPtr<QV::Folder> folder = document.GetFolder();
        WaitFor([&] { return folder->GetLoadedCount() >= files && !document.thumbnailing; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuSeconds += Bench::CpuSeconds() - cpuStart;
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.counters["items_per_cpu_second"] =
        cpuSeconds > 0 ? static_cast<double>(state.iterations() * files) / cpuSeconds : 0;
}
BENCHMARK(BM_ThumbnailPassOverhead)
    ->Arg(kPassSizes[0])->Arg(kPassSizes[1])->Arg(kPassSizes[2])
    ->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// A search of tree/ for every photograph ("IMG"); with the argument 1 the
// thumbnails are in the cache already (a second search of the same tree).
void BM_SearchTree(benchmark::State& state)
{
    const Photos& photos = ThePhotos();
    const bool warm = state.range(0) != 0;
    const std::wstring cachePath = photos.Wide(warm ? "search-warm.DB3" : "search-cold.DB3");
    double bytesPerItem = 0;
    int round = 0;
    for (auto _ : state) {
        if (!warm)
            std::filesystem::remove(photos.space.root / "search-cold.DB3");
        Workers workers(cachePath);
        FolderState& document = workers.state.GetFolderState();
        document.OpenFolderPath(photos.Wide("tree"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The first warm round only fills the cache.
        const int rounds = warm && round++ == 0 ? 2 : 1;
        for (int r = 0; r < rounds; ++r) {
            const std::size_t heapBefore = mallinfo2().uordblks;
            const auto start = std::chrono::steady_clock::now();
            document.Search(FolderState::SearchOpenFolder, QV::SearchCriteria(L"IMG"));
            WaitFor([&] { return !document.searching && document.GetItemCount() >= kFiles; });
            if (r + 1 == rounds)
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            bytesPerItem = static_cast<double>(mallinfo2().uordblks - heapBefore) / kFiles;
            if (document.GetItemCount() != kFiles)
                state.SkipWithError("the search did not find every photograph");
            WaitFor([&] { return workers.state.GetThumbnailCache().GetCount() >= kFiles || !warm; });
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["heap_bytes_per_item"] = bytesPerItem;
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(BM_SearchTree)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
