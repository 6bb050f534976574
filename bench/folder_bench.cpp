// Opening and refreshing a folder of 10,000 files against a bare GIO listing
// that reads the same attributes, against what `ls -l` does (opendir, then
// fstatat per entry) and against `ls -l` itself, in the same run; the heap bytes one item costs before it
// has a thumbnail (counter "bytes_per_item") and the page faults an open takes
// ("page_faults"); and the last case gives opening over the `ls -l` listing in
// CPU seconds (the machine may be shared: CPU time is what counts). Each open
// here starts on pages the C library gave back when the previous folder went;
// BM_FolderOpenHeapKept opens with freed pages kept, as a program that has
// held a folder before has them, so that the two show what touching new
// memory costs apart from the listing itself.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "bench/bench_support.h"
#include "base/fixed_block_pool.h"
#include "folder/folder.h"
#include "platform/text.h"

namespace {

constexpr int kFiles = 10'000;
// What opening a folder reads of every entry: its kind, size, times and
// whether we may write it.
constexpr char kAttributes[] = "standard::type,standard::is-hidden,standard::is-symlink,standard::name,standard::size,"
                               "access::can-write,time::modified,time::modified-usec,time::created,time::created-usec";

// A folder of kFiles small photos, made once and removed at exit.
const Bench::PhotoNamesFolder& TheTree()
{
    static const Bench::PhotoNamesFolder tree(kFiles);
    return tree;
}

double g_listCpu = 0;
double g_openCpu = 0;
double g_openHeapKeptCpu = 0;
double g_lsCpu = 0;

// `ls -l` itself, its output thrown away (through sh for the redirection: a
// shell's start, under a millisecond, is counted with it).
void BM_LsL(benchmark::State& state)
{
    const double start = Bench::ChildCpuSeconds();
    for (auto _ : state)
        if (Bench::RunTool({"sh", "-c", "exec ls -l \"$0\" >/dev/null", TheTree().root.string()}) != Bench::ToolRun::Succeeded)
            state.SkipWithError("ls -l did not run");
    g_lsCpu = (Bench::ChildCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LsL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpendirFstatat(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        const double start = Bench::CpuSeconds();
        DIR* dir = ::opendir(TheTree().root.c_str());
        if (dir == nullptr) {
            state.SkipWithError("the folder did not open");
            return;
        }
        int count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
                continue;
            struct stat found {};
            if (::fstatat(::dirfd(dir), entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0)
                ++count;
            benchmark::DoNotOptimize(found.st_size);
        }
        ::closedir(dir);
        cpu += Bench::CpuSeconds() - start;
        if (count != kFiles)
            state.SkipWithError("the listing is incomplete");
    }
    g_listCpu = cpu / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_OpendirFstatat)->Unit(benchmark::kMillisecond);

void BM_BareEnumeration(benchmark::State& state)
{
    GFile* folder = g_file_new_for_path(TheTree().root.c_str());
    for (auto _ : state) {
        GFileEnumerator* children =
            g_file_enumerate_children(folder, kAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
        int count = 0;
        while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
            benchmark::DoNotOptimize(g_file_info_get_size(info));
            g_object_unref(info);
            ++count;
        }
        g_object_unref(children);
        if (count != kFiles)
            state.SkipWithError("the listing is incomplete");
    }
    g_object_unref(folder);
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_BareEnumeration)->Unit(benchmark::kMillisecond);

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The bytes in use on the heap and in the items' own pool.
std::size_t HeapBytes()
{
    QV::FixedBlockPool& items = QV::FolderItem::Pool();
    return mallinfo2().uordblks + items.BlocksInUse() * items.BlockBytes();
}

// Opens the folder every iteration; the CPU seconds of one open.
double OpenFolders(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(TheTree().root.string());
    double bytesPerItem = 0;
    double cpu = 0;
    long faults = 0;
    for (auto _ : state) {
        const double start = Bench::CpuSeconds();
        const long faultsBefore = MinorFaults();
        const std::size_t before = HeapBytes();
        QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
        if (!folder->OpenPath(path) || folder->GetCount() != kFiles)
            state.SkipWithError("the folder did not open");
        bytesPerItem = static_cast<double>(HeapBytes() - before) / kFiles;
        faults += MinorFaults() - faultsBefore;
        cpu += Bench::CpuSeconds() - start;
        state.PauseTiming();
        folder = nullptr;  // freeing the items is not part of opening
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = bytesPerItem;
    state.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
    return cpu / static_cast<double>(state.iterations());
}

void BM_FolderOpen(benchmark::State& state) { g_openCpu = OpenFolders(state); }
BENCHMARK(BM_FolderOpen)->Unit(benchmark::kMillisecond);

void BM_FolderOpenHeapKept(benchmark::State& state)
{
    constexpr int kDefaultTrimThreshold = 128 * 1024;
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    g_openHeapKeptCpu = OpenFolders(state);
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
}
BENCHMARK(BM_FolderOpenHeapKept)->Unit(benchmark::kMillisecond);

void BM_FolderRefresh(benchmark::State& state)
{
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    if (!folder->OpenPath(QV::Platform::FileNameToWide(TheTree().root.string())))
        state.SkipWithError("the folder did not open");
    for (auto _ : state)
        if (folder->Refresh() != S_OK || folder->GetCount() != kFiles)
            state.SkipWithError("the refresh failed");
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FolderRefresh)->Unit(benchmark::kMillisecond);

// Opening over the `ls -l` listing and over `ls -l` itself, in CPU seconds.
void BM_Ratio(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_listCpu <= 0 || g_openCpu <= 0) {
        state.SkipWithError("a side did not run");
        return;
    }
    state.counters["open_cpu_over_opendir_fstatat"] = g_openCpu / g_listCpu;
    if (g_openHeapKeptCpu > 0)
        state.counters["open_heap_kept_cpu_over_opendir_fstatat"] = g_openHeapKeptCpu / g_listCpu;
    if (g_lsCpu > 0)
        state.counters["open_cpu_over_ls_l"] = g_openCpu / g_lsCpu;
}
BENCHMARK(BM_Ratio)->Iterations(1);

} // namespace
