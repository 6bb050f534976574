// Thumbnailing a folder of 12-megapixel JPEG photographs into a 160 × 160 box:
// the program's way (CLoadAny with the loaders' thumbnail sink, the JPEG
// loader's reduced DCT decode) against libvips' vipsthumbnail on the same
// files in the same run, once with its default threads and once with one.
// Each case reports files per second of wall time and per second of CPU time
// (files per second per core); the last case gives the ratios of ours to the
// peer's. The files are made by the benchmark, in a temporary folder.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "base/status.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kFiles = 16;
constexpr int kBox = 160;

// The folder of photographs, made once and removed at exit; the settings go
// to a private folder too.
struct PhotoFolder {
    PhotoFolder()
    {
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        std::filesystem::create_directories(root / "vips");
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = (root / ("photo" + std::to_string(i) + ".jpg")).string();
            Bench::WritePhoto(path, kWidth, kHeight, i);
            paths.push_back(path);
            bytes += std::filesystem::file_size(path);
        }
    }
    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
};

const PhotoFolder& Photos()
{
    static const PhotoFolder folder;
    return folder;
}

// Files per CPU second of the last run of each side, for the ratios.
double g_oursPerCpuSecond = 0;
double g_vipsPerCpuSecond = 0;
double g_vipsOneThreadPerCpuSecond = 0;

void Report(benchmark::State& state, double cpuSeconds, double* perCpuSecond)
{
    const double files = static_cast<double>(state.iterations()) * kFiles;
    state.counters["files_per_s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
    state.counters["files_per_cpu_s"] = files / cpuSeconds;
    *perCpuSecond = files / cpuSeconds;
}

void BM_LoadAnyThumbnails(benchmark::State& state)
{
    const PhotoFolder& photos = Photos();
    static const ImageLoaderRegistry registry;
    std::vector<std::wstring> paths;
    for (const std::string& path : photos.paths)
        paths.push_back(QV::Platform::FileNameToWide(path));
    double cpu = 0;
    for (auto _ : state) {
        const double start = Bench::CpuSeconds();
        // One front end for the folder, as the thumbnail decoder keeps one.
        CLoadAny loadAny(registry);
        for (const std::wstring& path : paths) {
            QV::Image thumbnail;
            {
                QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, g_EmptySearchCriteria, kBox, kBox);
                if (!loadAny.LoadFile(path, sink, QV::g_NullStatus))
                    state.SkipWithError("a photograph did not load");
            }
            benchmark::DoNotOptimize(thumbnail.Pages.data());
        }
        cpu += Bench::CpuSeconds() - start;
    }
    Report(state, cpu, &g_oursPerCpuSecond);
    state.counters["mb_per_file"] = static_cast<double>(photos.bytes) / kFiles / 1e6;
}

// One vipsthumbnail process for the whole folder, into a folder of its own.
void RunVips(benchmark::State& state, const char* concurrency, double* perCpuSecond)
{
    const PhotoFolder& photos = Photos();
    const double cpu =
        Bench::TimeVipsThumbnail(state, photos.paths, std::to_string(kBox), photos.root / "vips", concurrency);
    if (cpu > 0)
        Report(state, cpu, perCpuSecond);
}

void BM_VipsThumbnail(benchmark::State& state)
{
    RunVips(state, nullptr, &g_vipsPerCpuSecond);
}

void BM_VipsThumbnailOneThread(benchmark::State& state)
{
    RunVips(state, "1", &g_vipsOneThreadPerCpuSecond);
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
}

} // namespace

BENCHMARK(BM_LoadAnyThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnailOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratios)->Iterations(1);
