// Opening and refreshing a folder of 10,000 files against a bare GIO listing
// that reads the same attributes, in the same run; and the heap bytes one item
// costs before it has a thumbnail (counter "bytes_per_item").
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <malloc.h>

#include <string>

#include "bench/bench_support.h"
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

void BM_FolderOpen(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(TheTree().root.string());
    double bytesPerItem = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
        if (!folder->OpenPath(path) || folder->GetCount() != kFiles)
            state.SkipWithError("the folder did not open");
        bytesPerItem = static_cast<double>(mallinfo2().uordblks - before) / kFiles;
    }
    state.counters["bytes_per_item"] = bytesPerItem;
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FolderOpen)->Unit(benchmark::kMillisecond);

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

} // namespace
