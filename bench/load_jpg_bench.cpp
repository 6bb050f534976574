// Thumbnailing a folder of 12-megapixel JPEG photographs into a 160 × 160 box:
// the program's way (CLoadAny with the loaders' thumbnail sink, the JPEG
// loader's reduced DCT decode) against libvips' vipsthumbnail on the same
// files in the same run, once with its default threads and once with one.
// Each case reports files per second of wall time and per second of CPU time
// (files per second per core); the last case gives the ratios of ours to the
// peer's. The files are made by the benchmark, in a temporary folder.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "base/status.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/jpeg_library.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/text.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kFiles = 16;
constexpr int kBox = 160;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A photograph's kind of content: smooth light with texture and fine noise,
// so that the entropy decoder has as much to do as with a camera's file.
void WritePhoto(const std::string& path, int seed)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(3 * kWidth);
    uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise & 15) - 8;
            const int texture = ((x / 7 + y / 5 + seed) % 9) * 3;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x * 200 / kWidth + texture + grain + 20, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 180 / kHeight + texture + grain + 30, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) * 120 / (kWidth + kHeight) + grain + 60 +
                                                                 ((x * x + y * seed) >> 12) % 40,
                                                             0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The folder of photographs, made once and removed at exit; the settings go
// to a private folder too.
struct PhotoFolder {
    PhotoFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbenchXXXXXX").string();
        root = ::mkdtemp(pattern.data());
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        std::filesystem::create_directories(root / "vips");
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = (root / ("photo" + std::to_string(i) + ".jpg")).string();
            WritePhoto(path, i);
            paths.push_back(path);
            bytes += std::filesystem::file_size(path);
        }
    }
    ~PhotoFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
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
        const double start = CpuSeconds();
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
        cpu += CpuSeconds() - start;
    }
    Report(state, cpu, &g_oursPerCpuSecond);
    state.counters["mb_per_file"] = static_cast<double>(photos.bytes) / kFiles / 1e6;
}

// One vipsthumbnail process for the whole folder, writing libvips' own format
// (the cheapest to save) into a folder of its own.
void RunVips(benchmark::State& state, const char* concurrency, double* perCpuSecond)
{
    const PhotoFolder& photos = Photos();
    const std::string output = (photos.root / "vips" / "%s.v").string();
    std::vector<std::string> arguments = {"vipsthumbnail", "-s", std::to_string(kBox), "-o", output};
    arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (concurrency != nullptr)
        setenv("VIPS_CONCURRENCY", concurrency, 1);
    else
        unsetenv("VIPS_CONCURRENCY");

    double cpu = 0;
    for (auto _ : state) {
        const double start = ChildCpuSeconds();
        pid_t child = 0;
        if (posix_spawnp(&child, "vipsthumbnail", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("vipsthumbnail is not installed (scripts/install-deps --bench)");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vipsthumbnail failed");
            break;
        }
        cpu += ChildCpuSeconds() - start;
    }
    unsetenv("VIPS_CONCURRENCY");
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
