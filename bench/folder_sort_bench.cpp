// Sorting a folder of 10,000 files by name, size and date taken (time per
// sort, from a shuffled order each time), against std::sort of the same items
// by the same comparison in the same run; and the search criteria's item test
// over the same 10,000 items without reading any metadata.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>

#include <time.h>

#include "base/search_criteria.h"
#include "bench/bench_support.h"
#include "folder/folder.h"
#include "folder/folder_sort.h"
#include "platform/file_time.h"
#include "platform/text.h"

namespace {

constexpr int kFiles = 10'000;

// A folder of kFiles small photos with sizes, dates taken and creation times
// spread in random order, made once and removed at exit.
class Tree {
public:
    Tree()
    {
        QV::CShellItem location;
        location.ParseDisplayName(QV::Platform::FileNameToWide(files.root.string()));
        folder = QV::RefPtr<QV::Folder>(new QV::RefObj<QV::Folder>());
        folder->Open(location);
        std::mt19937 random(1);
        items = folder->CopyItems();
        for (auto& item : items) {
            item->m_size = random() % 20'000'000;
            item->m_creationTime = QV::Platform::TicksToFileTime(130'000'000'000'000'000 + random());
            if (random() % 4 != 0)
                item->m_image->Properties.DateTaken =
                    QV::Platform::TicksToFileTime(129'000'000'000'000'000 + uint64_t{random()} * 1000);
        }
    }

    Bench::PhotoNamesFolder files{kFiles};
    QV::RefPtr<QV::Folder> folder;
    std::vector<QV::RefPtr<QV::FolderItem>> items;
};

Tree& TheTree()
{
    static Tree tree;
    return tree;
}


void BM_FolderSort(benchmark::State& state)
{
    Tree& tree = TheTree();
    if (static_cast<int>(tree.items.size()) != kFiles) {
        state.SkipWithError("the folder did not open");
        return;
    }
    std::vector<QV::RefPtr<QV::FolderItem>> items = tree.items;
    std::mt19937 random(2);
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(items.begin(), items.end(), random);
        state.ResumeTiming();
        tree.folder->Sort(items, static_cast<int>(state.range(0)), true);
    }
    state.SetLabel(state.range(0) == 0 ? "name" : (state.range(0) == 2 ? "size" : "date taken"));
}
BENCHMARK(BM_FolderSort)->Arg(QV::ArrangeByName)->Arg(QV::ArrangeBySize)->Arg(QV::ArrangeByDateTaken)->Unit(benchmark::kMillisecond);

// A first sort by name, as on opening a folder: no name's sort key has been
// made yet (each sort runs on a thread of its own, whose keys start empty).
// The sorting thread's CPU time and the wall time of the sort.
void BM_FolderSortByNameCold(benchmark::State& state)
{
    Tree& tree = TheTree();
    std::vector<QV::RefPtr<QV::FolderItem>> items = tree.items;
    std::mt19937 random(2);
    double cpu = 0;
    for (auto _ : state) {
        std::shuffle(items.begin(), items.end(), random);
        const double start = Bench::WallSeconds();
        std::thread([&] {
            timespec first{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &first);
            tree.folder->Sort(items, QV::ArrangeByName, true);
            timespec last{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &last);
            cpu += static_cast<double>(last.tv_sec - first.tv_sec) * 1e3 +
                   static_cast<double>(last.tv_nsec - first.tv_nsec) / 1e6;
        }).join();
        state.SetIterationTime(Bench::WallSeconds() - start);
    }
    state.counters["sorting_thread_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FolderSortByNameCold)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same comparison through the standard library's sort, for the ratio.
void BM_StdSort(benchmark::State& state)
{
    Tree& tree = TheTree();
    std::vector<QV::RefPtr<QV::FolderItem>> items = tree.items;
    const QV::FolderItemOrder order(static_cast<int>(state.range(0)), items.empty() ? nullptr : items[0]->m_parentFolder.get());
    std::mt19937 random(2);
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(items.begin(), items.end(), random);
        state.ResumeTiming();
        std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return order.Compare(*a, *b) < 0; });
    }
    state.SetLabel(state.range(0) == 0 ? "name" : (state.range(0) == 2 ? "size" : "date taken"));
}
BENCHMARK(BM_StdSort)->Arg(QV::ArrangeByName)->Arg(QV::ArrangeBySize)->Arg(QV::ArrangeByDateTaken)->Unit(benchmark::kMillisecond);

// A text and a size test over every item, with no loader set: nothing is read.
void BM_MatchItem(benchmark::State& state)
{
    Tree& tree = TheTree();
    QV::SearchCriteria criteria(L"IMG_12*;holiday", false, true, 0, 100, false, 0, false, 0, 0);
    int64_t found = 0;
    for (auto _ : state)
        for (auto& item : tree.items)
            found += criteria.MatchItem(*item, nullptr, nullptr) ? 1 : 0;
    state.counters["found_per_pass"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchItem)->Unit(benchmark::kMillisecond);

} // namespace
