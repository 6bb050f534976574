// The resident-set peak of a full decode of a 24-megapixel JPEG photograph,
// each decode in a child process of its own: the program's way as the viewer
// loads a file (CLoadAny::LoadImageFile, which keeps the file by reference for
// lossless turns and saves), the same decode into a sink that keeps no file, and
// libjpeg-turbo's tjDecompress2 into one buffer (the floor: the pixels and the
// codec's own rows). Each child decodes a small file first, so that the code
// it runs is resident before the peak is reset. The counters are the growth of the peak over the resident
// set at the start of the decode, in megabytes, and that growth over the
// pixels' bytes (goal: at most 1.1). The file is made by the benchmark, in a
// temporary folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kPixelBytes = 3.0 * kWidth * kHeight;

struct Photo {
    Photo()
    {
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        Bench::WritePhoto(path(), kWidth, kHeight, 0);
        Bench::WritePhoto(small(), 64, 48, 1);
    }
    std::string path() const { return (root / "photo.jpg").string(); }
    std::string small() const { return (root / "small.jpg").string(); }

    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
};

const Photo& ThePhoto()
{
    static const Photo photo;
    return photo;
}

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKilobytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

// Runs `prepare` then `decode` in a child; the peak's growth over the resident
// set after `prepare`, in bytes, or -1 when the decode failed.
double PeakGrowth(const std::function<void()>& prepare, const std::function<bool()>& decode)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        prepare();
        // Resets the peak to the resident set of now.
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
        }
        const long start = StatusKilobytes("VmRSS");
        const bool decoded = decode();
        const long peak = StatusKilobytes("VmHWM");
        const double growth = decoded && start >= 0 && peak >= 0 ? 1024.0 * static_cast<double>(peak - start) : -1;
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    double growth = -1;
    if (child < 0 || read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return growth;
}

void Report(benchmark::State& state, const std::function<void()>& prepare, const std::function<bool()>& decode)
{
    double growth = -1;
    for (auto _ : state) {
        growth = PeakGrowth(prepare, decode);
        if (growth < 0) {
            state.SkipWithError("the decode failed");
            return;
        }
    }
    state.counters["peak_growth_mb"] = growth / 1e6;
    state.counters["pixels_mb"] = kPixelBytes / 1e6;
    state.counters["peak_over_pixels"] = growth / kPixelBytes;
}

// The front end and its loaders, made in the child before the peak is reset.
struct Front {
    ImageLoaderRegistry registry;
    CLoadAny loadAny{registry};
};
Front* g_front = nullptr;

void PrepareFront()
{
    g_front = new Front;
    QV::Image image;
    g_front->loadAny.LoadImageFile(QV::Platform::FileNameToWide(ThePhoto().small()), image, QV::g_NullStatus);
}

// The whole file in memory, as the library takes it, and its decode into a
// buffer of blue-green-red rows.
bool TurboDecode(const std::string& path, int width, int height)
{
    std::vector<unsigned char> file(std::filesystem::file_size(path));
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    const std::size_t read = std::fread(file.data(), 1, file.size(), in);
    std::fclose(in);
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool decoded = tjDecompress2(handle, file.data(), static_cast<unsigned long>(read), pixels.data(), width, 0,
                                       height, TJPF_BGR, 0) == 0;
    tjDestroy(handle);
    return decoded;
}

void BM_PeakLoadImageFile(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path());
    Report(state, PrepareFront, [&] {
        QV::Image image;
        return g_front->loadAny.LoadImageFile(path, image, QV::g_NullStatus) && !image.Pages.empty();
    });
}

void BM_PeakDecodeKeepingNoFile(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path());
    Report(state, PrepareFront, [&] {
        QV::Image image;
        {
            QV::ImageStream<QV::IImageStream, 0> sink(image);
            if (!g_front->loadAny.LoadFile(path, sink, QV::g_NullStatus))
                return false;
        }
        return !image.Pages.empty();
    });
}

void BM_PeakTurboJpeg(benchmark::State& state)
{
    const std::string path = ThePhoto().path();
    Report(state, [] { TurboDecode(ThePhoto().small(), 64, 48); },
           [&] { return TurboDecode(path, kWidth, kHeight); });
}

} // namespace

BENCHMARK(BM_PeakLoadImageFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakDecodeKeepingNoFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakTurboJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
