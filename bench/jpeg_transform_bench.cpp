// A lossless quarter turn of a 24-megapixel JPEG photograph, file to file: the
// program's way (the transformation scope's TransformLossless over file
// streams) against jpegtran -rotate 90 on the same file, alternately in the
// same run, with the ratios of ours to jpegtran's time (target: at most 1.1);
// the library's transform alone, memory to memory, shows what is ours.
// The file is made by the benchmark, in a temporary folder.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "formats/jpeg/jpeg_library.h"
#include "formats/jpeg/jpeg_transform.h"
#include "imaging/image_stream.h"
#include "platform/text.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A photograph's kind of content: smooth light with texture and fine noise,
// so that the entropy coder has as much to do as with a camera's file.
void WritePhoto(const std::string& path)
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
    uint32_t noise = 2463534242u;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise & 15) - 8;
            const int texture = ((x / 7 + y / 5) % 9) * 3;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x * 200 / kWidth + texture + grain + 20, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 180 / kHeight + texture + grain + 30, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(
                std::clamp((x + y) * 120 / (kWidth + kHeight) + grain + 60 + ((x * x + y) >> 12) % 40, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

struct Photo {
    Photo()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbenchXXXXXX").string();
        root = ::mkdtemp(pattern.data());
        WritePhoto(source());
    }
    ~Photo()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string source() const { return (root / "photo.jpg").string(); }
    std::string ours() const { return (root / "ours.jpg").string(); }
    std::string theirs() const { return (root / "theirs.jpg").string(); }

    std::filesystem::path root;
};

const Photo& ThePhoto()
{
    static const Photo photo;
    return photo;
}

// One quarter turn of ours, file to file; false when it failed.
bool TurnOurs(const std::wstring& in, const std::wstring& out)
{
    const QV::Image none;
    // The transform form's sink; the stream-to-stream turn does not use it.
    QV::Image unusedImage;
    QV::ImageStream<QV::IImageStream, 0> unused(unusedImage);
    QV::CFile input;
    QV::CFile output;
    if (!input.OpenRead(in) || !output.OpenWrite(out))
        return false;
    QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, unused, none, QV::g_NullStatus);
    const bool turned = scope.TransformLossless(output, input, none, QV::g_NullStatus);
    return output.Close(nullptr) && turned;
}

// The library's transform alone, memory to memory, on the file read once: what
// the program adds around it is the difference to ours.
bool TurnLibraryAlone(const std::vector<unsigned char>& file)
{
    tjhandle handle = tjInitTransform();
    unsigned char* output = nullptr;
    unsigned long size = 0;
    tjtransform transform{};
    transform.op = TJXOP_ROT90;
    transform.options = TJXOPT_TRIM | TJXOPT_COPYNONE;
    const bool turned = tjTransform(handle, file.data(), static_cast<unsigned long>(file.size()), 1, &output, &size,
                                    &transform, 0) == 0;
    tjFree(output);
    tjDestroy(handle);
    return turned;
}

// One jpegtran -rotate 90 process, file to file; false when it failed.
bool TurnJpegtran(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "jpegtran", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each iteration turns the photograph once each way, alternately, so that
// both sides see the same load on the machine. The counters are milliseconds
// per turn and the ratios of ours to jpegtran's.
void BM_QuarterTurnAgainstJpegtran(benchmark::State& state)
{
    const Photo& photo = ThePhoto();
    const std::wstring in = QV::Platform::FileNameToWide(photo.source());
    const std::wstring out = QV::Platform::FileNameToWide(photo.ours());
    const std::vector<std::string> jpegtran = {"jpegtran", "-rotate", "90", "-outfile", photo.theirs(),
                                               photo.source()};
    std::vector<unsigned char> file(std::filesystem::file_size(photo.source()));
    {
        FILE* in = std::fopen(photo.source().c_str(), "rb");
        const std::size_t read = std::fread(file.data(), 1, file.size(), in);
        std::fclose(in);
        file.resize(read);
    }
    double oursWall = 0, oursCpu = 0, libraryWall = 0, theirsWall = 0, theirsCpu = 0;
    for (auto _ : state) {
        double wall = WallSeconds();
        double cpu = CpuSeconds();
        if (!TurnOurs(in, out)) {
            state.SkipWithError("our turn failed");
            return;
        }
        oursWall += WallSeconds() - wall;
        oursCpu += CpuSeconds() - cpu;

        wall = WallSeconds();
        if (!TurnLibraryAlone(file)) {
            state.SkipWithError("the library's turn failed");
            return;
        }
        libraryWall += WallSeconds() - wall;

        wall = WallSeconds();
        cpu = ChildCpuSeconds();
        if (!TurnJpegtran(jpegtran)) {
            state.SkipWithError("jpegtran is not installed or failed");
            return;
        }
        theirsWall += WallSeconds() - wall;
        theirsCpu += ChildCpuSeconds() - cpu;
    }
    const double turns = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursWall / turns;
    state.counters["ours_cpu_ms"] = 1e3 * oursCpu / turns;
    state.counters["jpegtran_ms"] = 1e3 * theirsWall / turns;
    state.counters["jpegtran_cpu_ms"] = 1e3 * theirsCpu / turns;
    state.counters["ours_over_jpegtran"] = oursWall / theirsWall;
    state.counters["ours_over_jpegtran_cpu"] = oursCpu / theirsCpu;
    state.counters["library_alone_ms"] = 1e3 * libraryWall / turns;
    state.counters["library_alone_over_jpegtran"] = libraryWall / theirsWall;
    state.counters["mb"] = static_cast<double>(std::filesystem::file_size(photo.source())) / 1e6;
}

} // namespace

BENCHMARK(BM_QuarterTurnAgainstJpegtran)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
