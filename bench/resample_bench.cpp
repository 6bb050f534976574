// The two-pass resampler against libvips' resize and FreeImage's rescale on
// the same 24-bit picture: 6000 × 4000 to 1600 × 1067 and 1000 × 667 to
// 3000 × 2000, with the Lanczos, cubic and box kernels. libvips runs once on
// all processors (its default) and once on one thread; the resampler and
// FreeImage use one. Compare each kernel's times as ratios.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>

#include <vips/vips.h>

#include "base/status.h"
#include "imaging/image.h"

#include "platform/win_types.h"
#define _WINDOWS_
#include <FreeImage.h>
#undef _WINDOWS_

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size kShrinkFrom{6000, 4000}, kShrinkTo{1600, 1067};
constexpr Size kEnlargeFrom{1000, 667}, kEnlargeTo{3000, 2000};

// Kernels by the resampler's table index; the peers' nearest equivalents.
enum Kernel { Lanczos, Cubic, Box };
constexpr int kTableIndex[] = {13, 10, 2};  // "Lanczos", "Cubic" (B-spline), "Box Small"
constexpr FREE_IMAGE_FILTER kFreeImageFilter[] = {FILTER_LANCZOS3, FILTER_BSPLINE, FILTER_BOX};
// libvips has no B-spline: its cubic (Catmull-Rom) has the same support.
constexpr VipsKernel kVipsKernel[] = {VIPS_KERNEL_LANCZOS3, VIPS_KERNEL_CUBIC, VIPS_KERNEL_NEAREST};

// A picture with edges and texture, so that no kernel meets flat input:
// rows top-down, blue, green, red.
std::vector<uint8_t> MakePixels(Size size)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size.width + x) * 3];
            p[0] = static_cast<uint8_t>((x * 255) / size.width);
            p[1] = static_cast<uint8_t>(((x / 37 + y / 29) % 2) * 200 + (noise >> 28));
            p[2] = static_cast<uint8_t>((y * 255) / size.height ^ (noise >> 24));
        }
    }
    return pixels;
}

const std::vector<uint8_t>& Pixels(Size size)
{
    static const std::vector<uint8_t> shrink = MakePixels(kShrinkFrom);
    static const std::vector<uint8_t> enlarge = MakePixels(kEnlargeFrom);
    return size.width == kShrinkFrom.width ? shrink : enlarge;
}

QV::Image MakeImage(Size size)
{
    QV::Image image;
    const QV::Page page = image.Create(size.width, size.height, QV::PixelFormat24);
    const std::vector<uint8_t>& pixels = Pixels(size);
    for (int y = 0; y < size.height; ++y)
        std::memcpy(page.GetRow(y), &pixels[static_cast<std::size_t>(y) * size.width * 3], size.width * 3u);
    return image;
}

FIBITMAP* MakeFreeImage(Size size)
{
    FIBITMAP* bitmap = FreeImage_Allocate(size.width, size.height, 24);
    const std::vector<uint8_t>& pixels = Pixels(size);
    for (int y = 0; y < size.height; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, size.height - 1 - y), &pixels[static_cast<std::size_t>(y) * size.width * 3],
                    size.width * 3u);
    return bitmap;
}

// Each peer runs once before the clock starts: the first run of each pays for
// fresh memory (page faults, which cost a lot in a virtual machine), the later
// ones reuse what the allocator kept, and a benchmark that one slow first run
// fills would otherwise report that run alone.
void Resampler(benchmark::State& state, Size from, Size to, Kernel kernel)
{
    const QV::Image source = MakeImage(from);
    auto resample = [&] {
        QV::Image result;
        QV::Image::Resample(SIZE{to.width, to.height}, kTableIndex[kernel], source, result, QV::g_NullStatus);
        benchmark::DoNotOptimize(result.Pages.front().GetBits());
    };
    resample();
    for (auto _ : state)
        resample();
}

void FreeImageRescale(benchmark::State& state, Size from, Size to, Kernel kernel)
{
    FIBITMAP* source = MakeFreeImage(from);
    auto rescale = [&] {
        FIBITMAP* result = FreeImage_Rescale(source, to.width, to.height, kFreeImageFilter[kernel]);
        benchmark::DoNotOptimize(FreeImage_GetBits(result));
        FreeImage_Unload(result);
    };
    rescale();
    for (auto _ : state)
        rescale();
    FreeImage_Unload(source);
}

void Vips(benchmark::State& state, Size from, Size to, Kernel kernel, int threads)
{
    vips_concurrency_set(threads);
    const std::vector<uint8_t>& pixels = Pixels(from);
    VipsImage* bgr = vips_image_new_from_memory(pixels.data(), pixels.size(), from.width, from.height, 3,
                                                VIPS_FORMAT_UCHAR);
    auto resize = [&] {
        VipsImage* result = nullptr;
        const double hscale = static_cast<double>(to.width) / from.width;
        const double vscale = static_cast<double>(to.height) / from.height;
        int failed = 0;
        // A box reduction is libvips' shrink; enlarging with a box is its nearest neighbour.
        if (kernel == Box && hscale < 1)
            failed = vips_shrink(bgr, &result, 1 / hscale, 1 / vscale, nullptr);
        else
            failed = vips_resize(bgr, &result, hscale, "vscale", vscale, "kernel", kVipsKernel[kernel], nullptr);
        if (failed)
            throw std::runtime_error(vips_error_buffer());
        std::size_t size = 0;
        void* memory = vips_image_write_to_memory(result, &size);
        benchmark::DoNotOptimize(memory);
        g_free(memory);
        g_object_unref(result);
    };
    resize();
    for (auto _ : state)
        resize();
    g_object_unref(bgr);
    vips_concurrency_set(0);
}

void Register()
{
    struct Direction {
        const char* name;
        Size from;
        Size to;
    };
    const Direction directions[] = {{"shrink", kShrinkFrom, kShrinkTo}, {"enlarge", kEnlargeFrom, kEnlargeTo}};
    const char* kernels[] = {"lanczos", "cubic", "box"};
    for (const Direction& d : directions) {
        for (int k = 0; k < 3; ++k) {
            const auto kernel = static_cast<Kernel>(k);
            const std::string suffix = std::string("/") + d.name + "/" + kernels[k];
            benchmark::RegisterBenchmark(("Resampler" + suffix).c_str(), Resampler, d.from, d.to, kernel)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("VipsAllThreads" + suffix).c_str(), Vips, d.from, d.to, kernel, 0)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // libvips computes on worker threads: only wall time tells.
            benchmark::RegisterBenchmark(("VipsOneThread" + suffix).c_str(), Vips, d.from, d.to, kernel, 1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("FreeImage" + suffix).c_str(), FreeImageRescale, d.from, d.to, kernel)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_cache_set_max(0);  // every iteration computes afresh
    FreeImage_Initialise(FALSE);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeImage_DeInitialise();
    vips_shutdown();
    return 0;
}
