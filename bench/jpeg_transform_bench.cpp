// A lossless quarter turn of a 24-megapixel JPEG photograph, file to file: the
// program's way (the transformation scope's TransformLossless over file
// streams) against jpegtran -rotate 90 on the same file, alternately in the
// same run, with the ratios of ours to jpegtran's time (target: at most 1.1);
// the library's transform alone, memory to memory, shows what is ours.
// The file is made by the benchmark, in a temporary folder.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "formats/jpeg/jpeg_transform.h"
#include "imaging/image_stream.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Photo {
    Photo() { Bench::WritePhoto(source(), kWidth, kHeight, 0); }
    std::string source() const { return (root / "photo.jpg").string(); }
    std::string ours() const { return (root / "ours.jpg").string(); }
    std::string theirs() const { return (root / "theirs.jpg").string(); }

    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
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
    return Bench::RunTool(std::move(arguments)) == Bench::ToolRun::Succeeded;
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
        double wall = Bench::WallSeconds();
        double cpu = Bench::CpuSeconds();
        if (!TurnOurs(in, out)) {
            state.SkipWithError("our turn failed");
            return;
        }
        oursWall += Bench::WallSeconds() - wall;
        oursCpu += Bench::CpuSeconds() - cpu;

        wall = Bench::WallSeconds();
        if (!TurnLibraryAlone(file)) {
            state.SkipWithError("the library's turn failed");
            return;
        }
        libraryWall += Bench::WallSeconds() - wall;

        wall = Bench::WallSeconds();
        cpu = Bench::ChildCpuSeconds();
        if (!TurnJpegtran(jpegtran)) {
            state.SkipWithError("jpegtran is not installed or failed");
            return;
        }
        theirsWall += Bench::WallSeconds() - wall;
        theirsCpu += Bench::ChildCpuSeconds() - cpu;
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
