// The thumbnail cache and folder item loading. Lookups per second in a cache
// of 100,000 rows, hits (the thumbnail read back; a fixed set of rows spread
// over the file, read once before they are timed) and misses, and the hit's
// reading of a stored row alone (in place against through zlib);
// batched writes per second (64 thumbnails compressed and written in one
// transaction); and loading jobs on a folder of 12-megapixel JPEG photographs
// at the default thumbnail size, decoded (forced past the cache) against
// libvips' vipsthumbnail on the same files in the same run, and found in the
// cache. Loading reports files per second of wall time and per CPU second
// (files per second per core); the last case gives ours over the peer's. The
// cache's writes and hits are also set against SQLite's bare prepared
// statements on the same blobs in the same schema (CPU seconds, since the
// machine may be shared): "writes_over_bare" and "hits_over_bare" are the
// cache's rate as a share of the bare statements' rate. While another process
// holds the cache's file locked, a lookup misses at once instead of waiting for
// the file (goal: within 50 ms): "held_miss_ms" is its wall time, and
// "held_miss_over_free_hit" that time over a hit in the same cache unlocked.
// Everything is made by the benchmark in a temporary folder.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/compress_file.h"
#include "base/process_globals.h"
#include "folder/folder_item_loader.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"
#include "platform/file_time.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kRows = 100000;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kPhotos = 8;

std::wstring Key(int n) { return L"/home/user/Pictures/2009/holiday/IMG_" + std::to_wstring(n) + L".JPG"; }

// A thumbnail as the worker stores them: 100 × 75, a photograph's gradients.
QV::Image Thumbnail(int seed)
{
    QV::Image image;
    const QV::Page page = image.Create(100, 75, QV::PixelFormat24);
    for (int y = 0; y < 75; ++y) {
        uint8_t* row = page.GetRow(y);
        for (int x = 0; x < 100; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 2 + seed);
            row[3 * x + 1] = static_cast<uint8_t>(y * 3 + (x ^ y));
            row[3 * x + 2] = static_cast<uint8_t>((x + y + seed) * 5 / 4);
        }
    }
    image.Statistics = L"4000x3000x24";
    image.LoaderName = L"JointPhotographicExpertsGroupJFIF";
    return image;
}

QV::RefPtr<QV::FolderItem> ItemWith(const QV::Image& image, uint64_t ticks)
{
    QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
    item->m_image = image;
    item->m_lastWriteTime = QV::Platform::TicksToFileTime(ticks);
    return item;
}

// The temporary folder, the settings folder and the cache of 100,000 rows,
// made once (the rows through SQLite directly, all in one transaction, with
// one stored thumbnail) and removed at exit.
struct Workspace {
    Workspace()
    {
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        bigCache = (root / "big.DB3").string();
        { QV::ThumbnailCache schema(QV::Platform::FileNameToWide(bigCache)); }
        // Rows in the form the cache writes them.
        QV::DeflateState deflate;
        const QV::Blob stored = QV::ImageArchive::StoreImage(Thumbnail(7), deflate, QV::kDeflateStoreLevel);
        storedBytes = stored.Size();
        sqlite3* db = nullptr;
        sqlite3_open(bigCache.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into thumbnail (fileNameHash, fileName, lastWriteTime, lastReadTime, imageData, "
                           "fileSize) values (?, ?, ?, ?, ?, 0)",
                           -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::wstring key = Key(i);
            const std::string name = QV::Platform::WideToFileName(key);
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, QV::ThumbnailNameHash(key));
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, 1000 + i);
            sqlite3_bind_int64(insert, 4, 0);
            sqlite3_bind_blob(insert, 5, stored.Data(), static_cast<int>(stored.Size()), SQLITE_STATIC);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        uint32_t next = 12345;
        for (int& row : hitRows) {
            next = next * 1664525u + 1013904223u;
            row = static_cast<int>(next % kRows);
        }
    }
    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
    std::string bigCache;
    std::size_t storedBytes = 0;
    // The rows both hit cases read, in this order, over and over. The file
    // (2.3 GB) does not stay in the system's cache on a machine short of
    // memory: a row read from the disk costs ten times a hit's CPU, and the
    // case that came first paid for the rows the other then found in memory.
    // These rows (about 50 MB) are read once before each case is timed.
    std::array<int, 2048> hitRows{};
};

const Workspace& Space()
{
    static const Workspace space;
    return space;
}

struct PhotoFolder {
    PhotoFolder()
    {
        const std::filesystem::path folder = Space().root / "photos";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(Space().root / "vips");
        for (int i = 0; i < kPhotos; ++i) {
            const std::string path = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
            Bench::WritePhoto(path, kWidth, kHeight, i);
            paths.push_back(path);
        }
    }
    std::vector<std::string> paths;
};

const PhotoFolder& Photos()
{
    static const PhotoFolder photos;
    return photos;
}

double g_hitCpu = 0;
double g_bareHitCpu = 0;
double g_writeCpu = 0;
double g_bareWriteCpu = 0;

// Reads each of the hit rows once, untimed, then times `read` over them in
// turn for the case's iterations: the CPU seconds of one read.
template <typename Read>
double TimeReadsOfHitRows(benchmark::State& state, const Read& read)
{
    const auto& rows = Space().hitRows;
    for (const int row : rows)
        read(row);
    std::size_t next = 0;
    const double start = Bench::CpuSeconds();
    for (auto _ : state)
        read(rows[next++ % rows.size()]);
    return (Bench::CpuSeconds() - start) / static_cast<double>(state.iterations());
}

void BM_CacheLookupHit(benchmark::State& state)
{
    QV::ThumbnailCache cache(QV::Platform::FileNameToWide(Space().bigCache));
    const auto lookUp = [&](int row) {
        QV::ScopeObj<QV::FolderItem> probe;
        probe.m_lastWriteTime = QV::Platform::TicksToFileTime(static_cast<uint64_t>(1000 + row));
        if (!cache.Lookup(Key(row), probe))
            state.SkipWithError("a stored thumbnail was not found");
        benchmark::DoNotOptimize(probe.m_image->Pages.data());
    };
    g_hitCpu = TimeReadsOfHitRows(state, lookUp);
    state.SetItemsProcessed(state.iterations());
    state.counters["stored_bytes"] = static_cast<double>(Space().storedBytes);
}

void BM_CacheLookupMiss(benchmark::State& state)
{
    QV::ThumbnailCache cache(QV::Platform::FileNameToWide(Space().bigCache));
    int n = 0;
    for (auto _ : state) {
        QV::ScopeObj<QV::FolderItem> probe;
        if (cache.Lookup(L"/home/user/Pictures/elsewhere/DSC_" + std::to_wstring(n++) + L".JPG", probe))
            state.SkipWithError("a thumbnail that was never stored was found");
    }
    state.SetItemsProcessed(state.iterations());
}

// The hit's row read by a bare prepared SELECT: the name compared, the blob
// copied out; nothing decoded.
void BM_BareSelectHit(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(Space().bigCache.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "select fileName, lastWriteTime, imageData, fileSize from thumbnail where fileNameHash = ?",
                       -1, &select, nullptr);
    const auto readRow = [&](int row) {
        const std::wstring key = Key(row);
        const std::string name = QV::Platform::WideToFileName(key);
        sqlite3_reset(select);
        sqlite3_bind_int(select, 1, QV::ThumbnailNameHash(key));
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            if (text == nullptr || name != text || sqlite3_column_int64(select, 1) != 1000 + row)
                continue;
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select, 2));
            std::vector<uint8_t> copy(bytes, bytes + sqlite3_column_bytes(select, 2));
            benchmark::DoNotOptimize(copy.data());
            return;
        }
        state.SkipWithError("a stored row was not found");
    };
    g_bareHitCpu = TimeReadsOfHitRows(state, readRow);
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// What a hit does past SQLite, on the stored form of the hit cases' rows:
// read in place (stored blocks, the cache's path) and through zlib into the
// archive's tree (the path of compressed rows, and of every row before).
void DecodeStored(benchmark::State& state, bool inPlace)
{
    QV::DeflateState deflate;
    const QV::Blob stored = QV::ImageArchive::StoreImage(Thumbnail(7), deflate, QV::kDeflateStoreLevel);
    QV::InflateState reused;
    for (auto _ : state) {
        QV::Image image;
        if (inPlace)
            QV::ImageArchive::RestoreImage(stored.Data(), stored.Size(), image, reused);
        else
            QV::ImageArchive::RestoreImage(stored, image);
        benchmark::DoNotOptimize(image.Pages.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StoredThumbnailInPlace(benchmark::State& state) { DecodeStored(state, true); }

void BM_StoredThumbnailThroughZlib(benchmark::State& state) { DecodeStored(state, false); }

// 64 rows with the blobs the cache stores, in one transaction, through one
// prepared insert.
void BM_BareBatchedInserts(benchmark::State& state)
{
    const std::filesystem::path file = Space().root / "bare.DB3";
    std::filesystem::remove(file);
    { QV::ThumbnailCache schema(QV::Platform::FileNameToWide(file.string())); }
    std::vector<QV::Blob> blobs;
    QV::DeflateState deflate;
    for (int i = 0; i < 16; ++i)
        blobs.push_back(QV::ImageArchive::StoreImage(Thumbnail(i), deflate, QV::kDeflateStoreLevel));
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into thumbnail (fileNameHash, fileName, lastWriteTime, lastReadTime, imageData, "
                       "fileSize) values (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    int n = 0;
    const double start = Bench::CpuSeconds();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 64; ++i, ++n) {
            const std::wstring key = Key(n);
            const std::string name = QV::Platform::WideToFileName(key);
            const QV::Blob& blob = blobs[static_cast<std::size_t>(n % 16)];
            sqlite3_reset(insert);
            sqlite3_bind_int(insert, 1, QV::ThumbnailNameHash(key));
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, 5000);
            sqlite3_bind_int64(insert, 4, 0);
            sqlite3_bind_blob(insert, 5, blob.Data(), static_cast<int>(blob.Size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 6, 0);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("an insert failed");
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    g_bareWriteCpu = (Bench::CpuSeconds() - start) / static_cast<double>(state.iterations());
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * 64);
}

// One pass's worth: 64 thumbnails queued, then written in one transaction.
void BM_CacheBatchedWrites(benchmark::State& state)
{
    const std::filesystem::path file = Space().root / "writes.DB3";
    std::filesystem::remove(file);
    QV::ThumbnailCache cache(QV::Platform::FileNameToWide(file.string()));
    std::vector<QV::RefPtr<QV::FolderItem>> items;
    for (int i = 0; i < 16; ++i)
        items.push_back(ItemWith(Thumbnail(i), 5000));
    int n = 0;
    const double start = Bench::CpuSeconds();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i, ++n)
            cache.Store(Key(n), *items[static_cast<std::size_t>(n % 16)]);
        cache.GetWriter().WritePending();
    }
    g_writeCpu = (Bench::CpuSeconds() - start) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * 64);
    if (cache.GetCount() != n)
        state.SkipWithError("rows were lost");
}

double g_oursPerCpuSecond = 0;
double g_vipsPerCpuSecond = 0;
double g_vipsOneThreadPerCpuSecond = 0;

void Report(benchmark::State& state, double cpuSeconds, double* perCpuSecond)
{
    const double files = static_cast<double>(state.iterations()) * kPhotos;
    state.counters["files_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
    state.counters["files_per_cpu_s"] = files / cpuSeconds;
    if (perCpuSecond != nullptr)
        *perCpuSecond = files / cpuSeconds;
}

// The thumbnail worker's loop over the folder's items: one job per item, at
// the default thumbnail size, over one loader set.
void RunJobs(benchmark::State& state, bool force, double* perCpuSecond)
{
    const PhotoFolder& photos = Photos();
    static const ImageLoaderRegistry registry;
    QV::ThumbnailCache cache(QV::Platform::FileNameToWide((Space().root / "jobs.DB3").string()));
    std::vector<QV::RefPtr<QV::FolderItem>> items;
    for (const std::string& path : photos.paths) {
        QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
        if (!item->InitFromPath(QV::Platform::FileNameToWide(path)))
            state.SkipWithError("a photograph has no item");
        items.push_back(item);
    }
    CLoadAny loader(registry);
    if (!force) {
        // Found in the cache: decoded once, written, then looked up.
        for (const auto& item : items) {
            QV::FolderItemLoader job(cache, *item);
            job.Load(&loader, g_EmptySearchCriteria, true);
        }
        cache.GetWriter().WritePending();
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = Bench::CpuSeconds();
        for (const auto& item : items) {
            QV::FolderItemLoader job(cache, *item);
            job.Load(&loader, g_EmptySearchCriteria, force);
            if (!job.m_imageLoaded)
                state.SkipWithError("a photograph did not load");
            benchmark::DoNotOptimize(job.m_item.m_image->Pages.data());
        }
        cpu += Bench::CpuSeconds() - start;
        // What a pass stored is not kept between iterations.
        std::vector<QV::ThumbnailCacheEntry> queued;
        cache.TakePending(queued);
    }
    Report(state, cpu, perCpuSecond);
}

void BM_FolderItemLoaderDecoding(benchmark::State& state) { RunJobs(state, true, &g_oursPerCpuSecond); }

void BM_FolderItemLoaderFromCache(benchmark::State& state) { RunJobs(state, false, nullptr); }

// One vipsthumbnail process for the folder, to the same box.
void RunVips(benchmark::State& state, const char* concurrency, double* perCpuSecond)
{
    const SIZE box = QV::DefaultThumbnailSize();
    const double cpu = Bench::TimeVipsThumbnail(state, Photos().paths,
                                                std::to_string(box.cx) + "x" + std::to_string(box.cy),
                                                Space().root / "vips", concurrency);
    if (cpu > 0)
        Report(state, cpu, perCpuSecond);
}

void BM_VipsThumbnail(benchmark::State& state) { RunVips(state, nullptr, &g_vipsPerCpuSecond); }

void BM_VipsThumbnailOneThread(benchmark::State& state) { RunVips(state, "1", &g_vipsOneThreadPerCpuSecond); }

double g_freeHitSeconds = 0;
double g_heldMissSeconds = 0;

// Another process that takes SQLite's exclusive lock on the file, says so
// through a pipe, and keeps the lock until its other pipe is closed.
class LockHolder {
public:
    explicit LockHolder(const std::string& file)
    {
        int toParent[2];
        int fromParent[2];
        if (::pipe(toParent) != 0 || ::pipe(fromParent) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(fromParent[1]);
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(1);
            const char locked = 'L';
            if (::write(toParent[1], &locked, 1) != 1)
                ::_exit(1);
            char byte = 0;
            while (::read(fromParent[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(fromParent[0]);
        m_release = fromParent[1];
        char byte = 0;
        m_locked = ::read(toParent[0], &byte, 1) == 1 && byte == 'L';
        ::close(toParent[0]);
    }
    ~LockHolder()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// Lookups of a stored row in a small cache, first with the file free (a hit),
// then while another process holds it (a miss that must not wait).
void LookupsOfAStoredRow(benchmark::State& state, bool held, double* seconds)
{
    const std::filesystem::path file = Space().root / "held.DB3";
    std::filesystem::remove(file);
    QV::ThumbnailCache cache(QV::Platform::FileNameToWide(file.string()));
    cache.Store(Key(1), *ItemWith(Thumbnail(1), 1001));
    cache.GetWriter().WritePending();
    std::unique_ptr<LockHolder> holder;
    if (held) {
        holder = std::make_unique<LockHolder>(file.string());
        if (!holder->Locked()) {
            state.SkipWithError("the other process could not lock the file");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QV::ScopeObj<QV::FolderItem> probe;
        probe.m_lastWriteTime = QV::Platform::TicksToFileTime(1001);
        if (cache.Lookup(Key(1), probe) == held)
            state.SkipWithError(held ? "a lookup found the row in a held file" : "a stored row was not found");
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheLookupFreeFile(benchmark::State& state) { LookupsOfAStoredRow(state, false, &g_freeHitSeconds); }

void BM_CacheLookupHeldFile(benchmark::State& state)
{
    LookupsOfAStoredRow(state, true, &g_heldMissSeconds);
    state.counters["held_miss_ms"] = g_heldMissSeconds * 1000;
}

// Ours over the peer's files per CPU second: above 1 means faster per core.
void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_vipsPerCpuSecond > 0)
        state.counters["ours_over_vips_per_core"] = g_oursPerCpuSecond / g_vipsPerCpuSecond;
    if (g_vipsOneThreadPerCpuSecond > 0)
        state.counters["ours_over_vips_1_thread_per_core"] = g_oursPerCpuSecond / g_vipsOneThreadPerCpuSecond;
    if (g_writeCpu > 0 && g_bareWriteCpu > 0)
        state.counters["writes_over_bare"] = g_bareWriteCpu / g_writeCpu;
    if (g_hitCpu > 0 && g_bareHitCpu > 0)
        state.counters["hits_over_bare"] = g_bareHitCpu / g_hitCpu;
    if (g_freeHitSeconds > 0 && g_heldMissSeconds > 0)
        state.counters["held_miss_over_free_hit"] = g_heldMissSeconds / g_freeHitSeconds;
}

} // namespace

BENCHMARK(BM_CacheLookupHit);
BENCHMARK(BM_BareSelectHit);
BENCHMARK(BM_CacheLookupMiss);
BENCHMARK(BM_CacheLookupFreeFile)->UseRealTime();
BENCHMARK(BM_CacheLookupHeldFile)->UseRealTime();
BENCHMARK(BM_StoredThumbnailInPlace);
BENCHMARK(BM_StoredThumbnailThroughZlib);
BENCHMARK(BM_CacheBatchedWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBatchedInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderItemLoaderDecoding)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FolderItemLoaderFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnailOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratios)->Iterations(1);
