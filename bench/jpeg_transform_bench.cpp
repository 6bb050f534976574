// A lossless quarter turn of a 24-megapixel JPEG photograph with an EXIF
// block, file to file: the program's way (the transformation scope's
// TransformLossless over file streams, with the loaded image's metadata
// written into the result) against jpegtran -copy all -rotate 90 on the same
// file, alternately in the same run, with the ratios of ours to jpegtran's
// time (goal: at most 1.05 of its CPU time; also the median of each
// iteration's ratio, steadier on a loaded machine); the library's transform alone,
// memory to memory, shows what is ours. The file is made by the benchmark, in
// a temporary folder.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "formats/image_loader_registry.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/load_any.h"
#include "imaging/image_stream.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A camera's kind of EXIF block: "Exif", then a little-endian TIFF
// directory with the maker, the model and orientation 1.
std::vector<unsigned char> ExifSegment()
{
    std::vector<unsigned char> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
    const auto put16 = [&tiff](int value) {
        tiff.push_back(static_cast<unsigned char>(value));
        tiff.push_back(static_cast<unsigned char>(value >> 8));
    };
    const auto put32 = [&](int value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    const std::string make = "Camera maker";
    const std::string model = "Camera model 24";
    const int strings = 10 + 3 * 12 + 4;
    put16(0x010F), put16(2), put32(static_cast<int>(make.size()) + 1), put32(strings);
    put16(0x0110), put16(2), put32(static_cast<int>(model.size()) + 1), put32(strings + static_cast<int>(make.size()) + 1);
    put16(0x0112), put16(3), put32(1), put32(1);
    put32(0);
    tiff.insert(tiff.end(), make.begin(), make.end());
    tiff.push_back(0);
    tiff.insert(tiff.end(), model.begin(), model.end());
    tiff.push_back(0);
    const unsigned char header[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<unsigned char> segment(sizeof header + tiff.size());
    std::copy(std::begin(header), std::end(header), segment.begin());
    std::copy(tiff.begin(), tiff.end(), segment.begin() + sizeof header);
    return segment;
}

// The photograph with the EXIF block as an APP1 segment after its JFIF header.
void WritePhotoWithExif(const std::string& path)
{
    Bench::WritePhoto(path, kWidth, kHeight, 0);
    std::vector<unsigned char> file(std::filesystem::file_size(path));
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        file.resize(std::fread(file.data(), 1, file.size(), in));
        std::fclose(in);
    }
    const std::size_t afterJfif = 4 + (static_cast<std::size_t>(file[4]) << 8 | file[5]);
    const std::vector<unsigned char> exif = ExifSegment();
    std::vector<unsigned char> segment = {0xFF, 0xE1, static_cast<unsigned char>((exif.size() + 2) >> 8),
                                          static_cast<unsigned char>(exif.size() + 2)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(afterJfif), segment.begin(), segment.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

struct Photo {
    Photo()
    {
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        WritePhotoWithExif(source());
        // The image as the viewer holds it: its pages, its EXIF block and its
        // kept file; its metadata goes into the turned file.
        const ImageLoaderRegistry registry;
        CLoadAny loadAny(registry);
        if (!loadAny.LoadImageFile(QV::Platform::FileNameToWide(source()), image, QV::g_NullStatus))
            throw std::runtime_error("the photograph did not load");
    }
    std::string source() const { return (root / "photo.jpg").string(); }
    std::string ours() const { return (root / "ours.jpg").string(); }
    std::string theirs() const { return (root / "theirs.jpg").string(); }

    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
    QV::Image image;
};

const Photo& ThePhoto()
{
    static const Photo photo;
    return photo;
}

// One quarter turn of ours, file to file; false when it failed.
bool TurnOurs(const std::wstring& in, const std::wstring& out, const QV::Image& image)
{
    // The transform form's sink; the stream-to-stream turn does not use it.
    QV::Image unusedImage;
    QV::ImageStream<QV::IImageStream, 0> unused(unusedImage);
    QV::CFile input;
    QV::CFile output;
    if (!input.OpenRead(in) || !output.OpenWrite(out))
        return false;
    QV::ScopeObj<CJpegTransformScope> scope(QV::JpegTransformRotate90, unused, image, QV::g_NullStatus);
    const bool turned = scope.TransformLossless(output, input, image, QV::g_NullStatus);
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
    transform.options = TJXOPT_TRIM;
    const bool turned = tjTransform(handle, file.data(), static_cast<unsigned long>(file.size()), 1, &output, &size,
                                    &transform, 0) == 0;
    tjFree(output);
    tjDestroy(handle);
    return turned;
}

// One jpegtran -copy all -rotate 90 process, file to file; false when it failed.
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
    const std::vector<std::string> jpegtran = {"jpegtran", "-copy", "all", "-rotate", "90", "-outfile", photo.theirs(),
                                               photo.source()};
    std::vector<unsigned char> file(std::filesystem::file_size(photo.source()));
    {
        FILE* in = std::fopen(photo.source().c_str(), "rb");
        const std::size_t read = std::fread(file.data(), 1, file.size(), in);
        std::fclose(in);
        file.resize(read);
    }
    double oursWall = 0, oursCpu = 0, libraryWall = 0, libraryCpu = 0, theirsWall = 0, theirsCpu = 0;
    // Each iteration's ratio of CPU times: their median is less moved by a
    // burst of load on a shared machine than the ratio of the sums.
    std::vector<double> pairRatios;
    for (auto _ : state) {
        double wall = Bench::WallSeconds();
        double cpu = Bench::CpuSeconds();
        if (!TurnOurs(in, out, photo.image)) {
            state.SkipWithError("our turn failed");
            return;
        }
        oursWall += Bench::WallSeconds() - wall;
        const double oursThisCpu = Bench::CpuSeconds() - cpu;
        oursCpu += oursThisCpu;

        wall = Bench::WallSeconds();
        cpu = Bench::CpuSeconds();
        if (!TurnLibraryAlone(file)) {
            state.SkipWithError("the library's turn failed");
            return;
        }
        libraryWall += Bench::WallSeconds() - wall;
        libraryCpu += Bench::CpuSeconds() - cpu;

        wall = Bench::WallSeconds();
        cpu = Bench::ChildCpuSeconds();
        if (!TurnJpegtran(jpegtran)) {
            state.SkipWithError("jpegtran is not installed or failed");
            return;
        }
        theirsWall += Bench::WallSeconds() - wall;
        const double theirsThisCpu = Bench::ChildCpuSeconds() - cpu;
        theirsCpu += theirsThisCpu;
        if (theirsThisCpu > 0)
            pairRatios.push_back(oursThisCpu / theirsThisCpu);
    }
    const double turns = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursWall / turns;
    state.counters["ours_cpu_ms"] = 1e3 * oursCpu / turns;
    state.counters["jpegtran_ms"] = 1e3 * theirsWall / turns;
    state.counters["jpegtran_cpu_ms"] = 1e3 * theirsCpu / turns;
    state.counters["ours_over_jpegtran"] = oursWall / theirsWall;
    state.counters["ours_over_jpegtran_cpu"] = oursCpu / theirsCpu;
    if (!pairRatios.empty()) {
        std::sort(pairRatios.begin(), pairRatios.end());
        const std::size_t middle = pairRatios.size() / 2;
        state.counters["ours_over_jpegtran_cpu_median"] =
            pairRatios.size() % 2 == 1 ? pairRatios[middle] : (pairRatios[middle - 1] + pairRatios[middle]) / 2;
    }
    state.counters["library_alone_ms"] = 1e3 * libraryWall / turns;
    state.counters["library_alone_over_jpegtran"] = libraryWall / theirsWall;
    state.counters["library_alone_over_jpegtran_cpu"] = libraryCpu / theirsCpu;
    state.counters["mb"] = static_cast<double>(std::filesystem::file_size(photo.source())) / 1e6;
}

} // namespace

BENCHMARK(BM_QuarterTurnAgainstJpegtran)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
