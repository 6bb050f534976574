// A 24-megapixel JPEG photograph (6000 × 4000) made to fit 1600 × 1600 through
// the resize filter with its Lanczos kernel, as the resize tool reads and
// scales each file: read reduced by the JPEG's DCT scaling to the smallest size
// not below the target, its rows resampled as they are decoded; and, for
// comparison, the reduced read whole then resampled (with each half alone),
// and the full decode resampled. Against libvips' resize (the same Lanczos 3 kernel, the file
// read sequentially, the result written to memory) in the same run, with its
// default threads and with one. Each case reports wall and CPU seconds per
// image; the last case gives the ratios of our times to the peer's (below 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <vips/vips.h>

#include "base/process_globals.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "formats/load_for_resize.h"
#include "imaging/filters/filter_resize.h"
#include "imaging/image.h"
#include "platform/text.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kBox = 1600;
constexpr int kLanczos = 14;  // the resampler's "Lanczos" kernel, method 13 + 1

const Bench::OnePhoto& ThePhoto()
{
    static const Bench::OnePhoto photo(kWidth, kHeight);
    return photo;
}

CFilterResize Filter()
{
    CFilterResize filter;
    filter.Width = kBox;
    filter.Height = kBox;
    filter.KeepAspect = true;
    filter.Filter = kLanczos;
    return filter;
}

struct Times {
    double wall = 0;
    double cpu = 0;
};
Times g_reduced, g_reducedWhole, g_full, g_vips, g_vipsOneThread;

// Per-image seconds of a case, kept for the ratios.
template <typename Body>
void Measure(benchmark::State& state, Times& times, Body body)
{
    // One untimed run first: the file in the page cache, the peer's threads
    // started.
    if (!body()) {
        state.SkipWithError("the photograph was not resized");
        return;
    }
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double wallStart = Bench::WallSeconds();
        const double cpuStart = Bench::CpuSeconds();
        if (!body()) {
            state.SkipWithError("the photograph was not resized");
            return;
        }
        wall += Bench::WallSeconds() - wallStart;
        cpu += Bench::CpuSeconds() - cpuStart;
    }
    const auto n = static_cast<double>(state.iterations());
    times = {wall / n, cpu / n};
    state.counters["wall_s"] = times.wall;
    state.counters["cpu_s"] = times.cpu;
}

const ImageLoaderRegistry& Registry()
{
    static const ImageLoaderRegistry registry;
    return registry;
}

// As the resize tool reads and scales each file: the rows of the reduced
// decode resampled as they come.
void BM_ResizeFilterReducedRead(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    const CFilterResize filter = Filter();
    CLoadAny loader(Registry());
    Measure(state, g_reduced, [&] {
        QV::Image result;
        SIZE fullSize{};
        if (QV::LoadImageResized(loader, path, filter, result, fullSize, QV::g_NullStatus) != QV::ResizeRead::Resized)
            return false;
        benchmark::DoNotOptimize(result.Pages.data());
        return result.GetFirstPage().GetWidth() == kBox;
    });
}

// The reduced decode read whole first, then resampled.
void BM_ResizeFilterReducedReadWhole(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    const CFilterResize filter = Filter();
    CLoadAny loader(Registry());
    Measure(state, g_reducedWhole, [&] {
        QV::Image decoded;
        SIZE fullSize{};
        if (!QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus))
            return false;
        QV::Image result;
        const bool done = filter.Apply(decoded, fullSize, result, nullptr);
        benchmark::DoNotOptimize(result.Pages.data());
        return done && result.GetFirstPage().GetWidth() == kBox;
    });
}

// The two halves of the reduced case apart: the read alone, and the resample
// of an image already read.
void BM_ReducedReadAlone(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    const CFilterResize filter = Filter();
    CLoadAny loader(Registry());
    Times times;
    Measure(state, times, [&] {
        QV::Image decoded;
        SIZE fullSize{};
        const bool done = QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus);
        benchmark::DoNotOptimize(decoded.Pages.data());
        return done;
    });
}

void BM_ResampleOfReducedImage(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    const CFilterResize filter = Filter();
    CLoadAny loader(Registry());
    QV::Image decoded;
    SIZE fullSize{};
    if (!QV::LoadImageForResize(loader, path, filter, decoded, fullSize, QV::g_NullStatus)) {
        state.SkipWithError("the photograph was not read");
        return;
    }
    Times times;
    Measure(state, times, [&] {
        QV::Image result;
        const bool done = filter.Apply(decoded, fullSize, result, nullptr);
        benchmark::DoNotOptimize(result.Pages.data());
        return done;
    });
}

void BM_ResizeFilterFullRead(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    const CFilterResize filter = Filter();
    CLoadAny loader(Registry());
    Measure(state, g_full, [&] {
        QV::Image decoded;
        if (!loader.LoadImageFile(path, decoded, QV::g_NullStatus))
            return false;
        QV::Image result;
        const bool done = filter.Apply(decoded, result, nullptr);
        benchmark::DoNotOptimize(result.Pages.data());
        return done && result.GetFirstPage().GetWidth() == kBox;
    });
}

void VipsResize(benchmark::State& state, Times& times, int threads)
{
    vips_concurrency_set(threads);
    const std::string& path = ThePhoto().path;
    Measure(state, times, [&] {
        VipsImage* source = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        if (source == nullptr)
            return false;
        VipsImage* resized = nullptr;
        const double scale = static_cast<double>(kBox) / kWidth;
        const bool done = vips_resize(source, &resized, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0;
        std::size_t size = 0;
        void* memory = done ? vips_image_write_to_memory(resized, &size) : nullptr;
        benchmark::DoNotOptimize(memory);
        const bool right = done && vips_image_get_width(resized) == kBox;
        g_free(memory);
        if (resized != nullptr)
            g_object_unref(resized);
        g_object_unref(source);
        return right;
    });
}

void BM_VipsResize(benchmark::State& state) { VipsResize(state, g_vips, 0); }
void BM_VipsResizeOneThread(benchmark::State& state) { VipsResize(state, g_vipsOneThread, 1); }

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_vips.wall > 0) {
        state.counters["reduced_over_vips_wall"] = g_reduced.wall / g_vips.wall;
        state.counters["reduced_over_vips_cpu"] = g_reduced.cpu / g_vips.cpu;
        state.counters["reduced_whole_over_vips_wall"] = g_reducedWhole.wall / g_vips.wall;
        state.counters["full_over_vips_wall"] = g_full.wall / g_vips.wall;
    }
    if (g_vipsOneThread.wall > 0) {
        state.counters["reduced_over_vips_1_thread_wall"] = g_reduced.wall / g_vipsOneThread.wall;
        state.counters["reduced_over_vips_1_thread_cpu"] = g_reduced.cpu / g_vipsOneThread.cpu;
        state.counters["full_over_vips_1_thread_wall"] = g_full.wall / g_vipsOneThread.wall;
    }
}

struct VipsStart {
    VipsStart()
    {
        if (VIPS_INIT("resize_jpeg_bench") != 0)
            std::abort();
        vips_cache_set_max(0);  // every iteration reads and computes afresh
    }
} g_vipsStart;

} // namespace

BENCHMARK(BM_ResizeFilterReducedRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeFilterReducedReadWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReducedReadAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResampleOfReducedImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResizeFilterFullRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsResize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VipsResizeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Ratios)->Iterations(1);
