// A full decode of a 12-megapixel PNG photograph: the program's way (CLoadAny
// into an image, as the viewer loads a file) against libvips (`vips avg`, one
// process per decode) and against libpng called bare (rows into one buffer),
// alternately in the same run. The counters are CPU milliseconds per decode
// and the ratios of ours to each peer's (goal: at most 1.0 against libvips).
// The file is written by libpng at its default settings, in a temporary folder.
#include <benchmark/benchmark.h>

#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/status.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "platform/text.h"

#include "bench/bench_support.h"
#include "bench/photo_like_image.h"

namespace {

// The 4000 × 3000 photograph as a colour PNG.
struct PngPhoto {
    PngPhoto()
    {
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        const QV::Image image = Bench::MakePhotoLikeImage(4);
        const QV::Page page = image.GetFirstPage();
        FILE* file = std::fopen(path().c_str(), "wb");
        if (file == nullptr)
            throw std::runtime_error("cannot write " + path());
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            throw std::runtime_error("libpng could not write the photograph");
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(page.GetWidth()), static_cast<png_uint_32>(page.GetHeight()),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);
        for (int y = 0; y < page.GetHeight(); ++y)
            png_write_row(png, page.GetRow(y));
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    std::string path() const { return (root / "photo.png").string(); }

    Bench::TempFolder folder;
    const std::filesystem::path& root = folder.root;
};

const PngPhoto& ThePhoto()
{
    static const PngPhoto photo;
    return photo;
}

bool DecodeOurs(CLoadAny& loadAny, const std::wstring& path)
{
    QV::Image image;
    const bool loaded = loadAny.LoadImageFile(path, image, QV::g_NullStatus) && !image.Pages.empty();
    benchmark::DoNotOptimize(image.Pages.data());
    return loaded;
}

// libpng at its defaults, B, G, R rows into one row buffer: the codec alone.
bool DecodeLibpng(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    benchmark::DoNotOptimize(row.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

void BM_PngDecodeAgainstVips(benchmark::State& state)
{
    const PngPhoto& photo = ThePhoto();
    static const ImageLoaderRegistry registry;
    CLoadAny loadAny(registry);
    const std::wstring path = QV::Platform::FileNameToWide(photo.path());
    double oursCpu = 0, libpngCpu = 0, vipsCpu = 0;
    for (auto _ : state) {
        double cpu = Bench::CpuSeconds();
        if (!DecodeOurs(loadAny, path)) {
            state.SkipWithError("our decode failed");
            return;
        }
        oursCpu += Bench::CpuSeconds() - cpu;

        cpu = Bench::CpuSeconds();
        if (!DecodeLibpng(photo.path())) {
            state.SkipWithError("libpng's decode failed");
            return;
        }
        libpngCpu += Bench::CpuSeconds() - cpu;

        cpu = Bench::ChildCpuSeconds();
        if (Bench::RunTool({"vips", "avg", photo.path()}) != Bench::ToolRun::Succeeded) {
            state.SkipWithError("vips is not installed (scripts/install-deps --bench) or failed");
            return;
        }
        vipsCpu += Bench::ChildCpuSeconds() - cpu;
    }
    const double decodes = static_cast<double>(state.iterations());
    state.counters["ours_cpu_ms"] = 1e3 * oursCpu / decodes;
    state.counters["libpng_cpu_ms"] = 1e3 * libpngCpu / decodes;
    state.counters["vips_cpu_ms"] = 1e3 * vipsCpu / decodes;
    state.counters["ours_over_vips_cpu"] = oursCpu / vipsCpu;
    state.counters["ours_over_libpng_cpu"] = oursCpu / libpngCpu;
    state.counters["mb"] = static_cast<double>(std::filesystem::file_size(photo.path())) / 1e6;
}

} // namespace

BENCHMARK(BM_PngDecodeAgainstVips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
