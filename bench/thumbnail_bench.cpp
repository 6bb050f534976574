// The thumbnail sinks receiving the rows of a 24-megapixel picture into a
// 160 × 160 box, against FreeImage's thumbnail function and libvips' thumbnail
// of the same pixels, already decoded. Besides the time, each case reports the
// peak of the bytes it had allocated on the C heap beyond what it started with
// (every malloc of the process is counted here), and the sinks also the peak
// of the program's own temporary-buffer counter.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <vips/vips.h>

#include "base/heap_counters.h"
#include "base/process_globals.h"
#include "imaging/image.h"
#include "imaging/image_stream_thumbnail.h"
#include "platform/freeimage.h"

// Counting every allocation of the process: glibc's own entry points do the work.
extern "C" {
// These names reach the allocator directly. The replacements below can't call malloc or free for
// the real work, since that would call themselves again.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// Both totals are atomic because libvips allocates from its worker threads too. Their constant
// initial values are in place before any constructor runs, so allocations made ahead of main are
// counted correctly.
std::atomic<int64_t> g_heapBytes{0};
std::atomic<int64_t> g_heapPeak{0};

// Adds the block's usable size, which may exceed the size asked for. Uncounted can then subtract
// the same amount later without a size being stored beside the block. A failed allocation arrives
// as null and changes nothing.
void Counted(void* block)
{
    if (block == nullptr)
        return;
    const int64_t now = g_heapBytes += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads `peak`, so the loop ends once this thread's total is recorded or
    // another thread has recorded one at least as high.
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Must run while the block is still allocated, because its size is read from the block itself.
void Uncounted(void* block)
{
    if (block != nullptr)
        g_heapBytes -= static_cast<int64_t>(malloc_usable_size(block));
}

} // namespace

extern "C" {
void* malloc(std::size_t n)
{
    void* block = __libc_malloc(n);
    Counted(block);
    return block;
}
void* calloc(std::size_t count, std::size_t n)
{
    void* block = __libc_calloc(count, n);
    Counted(block);
    return block;
}
// The old block is uncounted first, since its size can't be read once the call has released it. If
// the call fails with n above 0, the old block is still alive and is counted again; a null result
// for n == 0 means it was freed, so nothing is added back.
void* realloc(void* old, std::size_t n)
{
    Uncounted(old);
    void* block = __libc_realloc(old, n);
    Counted(block != nullptr ? block : (n != 0 ? old : nullptr));
    return block;
}
void free(void* block)
{
    Uncounted(block);
    __libc_free(block);
}
void* memalign(std::size_t alignment, std::size_t n)
{
    void* block = __libc_memalign(alignment, n);
    Counted(block);
    return block;
}
void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    return memalign(alignment, n);
}
// The call goes to the memalign above, which already counts the block, so it isn't counted again
// here. Failure is returned as an error code and leaves `*out` untouched.
int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    void* block = memalign(alignment, n);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kBox = 160;

// The decoded picture: 24-bit rows, blue-green-red, top row first, with some
// structure so that averaging does real work.
const std::vector<uint8_t>& Pixels()
{
    // Built at the first call and kept until exit, so every case reads the same bytes and libvips
    // can point into them without a copy.
    static const std::vector<uint8_t> pixels = [] {
        const std::size_t stride = static_cast<std::size_t>(QV::CalcStride(QV::PixelFormat24, kWidth));
        std::vector<uint8_t> bytes(stride * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = bytes.data() + y * stride + 3 * x;
                // The casts keep the low eight bits. At x = 100, y = 50 blue is 750, stored as
                // 238, green is 86 * 3 = 258, stored as 2, and red is 150.
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>((x ^ y) * 3);
                p[2] = static_cast<uint8_t>(y * 5 - x);
            }
        return bytes;
    }();
    return pixels;
}

// The heap's peak above where it stood at `base`.
void ReportHeap(benchmark::State& state, int64_t base, int64_t peak)
{
    state.counters["peak_heap_bytes"] = benchmark::Counter(static_cast<double>(peak - base));
}

// Drives a sink as a decoder would: the page's size and format first, then each row from top to
// bottom.
template <typename Sink>
void FeedRows(Sink& sink)
{
    const std::vector<uint8_t>& pixels = Pixels();
    const std::size_t stride = static_cast<std::size_t>(QV::CalcStride(QV::PixelFormat24, kWidth));
    sink.CreatePage(RECT{0, 0, kWidth, kHeight}, QV::PixelFormat24, true);
    for (int y = 0; y < kHeight; ++y)
        sink.SetLine(y, pixels.data() + y * stride);
}

// The loaders' sink, as the folder's thumbnail decoder uses it.
void BM_ThumbnailSink(benchmark::State& state)
{
    // Makes the picture before the loop, so neither its time nor its memory falls into the first
    // iteration.
    Pixels();
    int64_t heapPeak = 0;
    int64_t tempPeak = 0;
    for (auto _ : state) {
        const int64_t heapBase = g_heapBytes.load();
        // Lowers the peak to the current total; otherwise a higher peak from setup or an earlier
        // case would be reported as this one's.
        g_heapPeak = heapBase;
        const int64_t tempBase = QV::TempBufferBytes.load();
        QV::Image thumbnail;
        {
            QV::ImageStreamThumbnail<QV::IImageStream> sink(thumbnail, g_EmptySearchCriteria, kBox, kBox);
            FeedRows(sink);
            // Read after the last row while the sink still exists, so buffers it holds until its
            // destruction are included.
            tempPeak = std::max(tempPeak, QV::TempBufferBytes.load() - tempBase);
        }
        benchmark::DoNotOptimize(thumbnail.Pages.data());
        heapPeak = std::max(heapPeak, g_heapPeak.load() - heapBase);
    }
    // heapPeak is already measured from each iteration's own base, hence the 0.
    ReportHeap(state, 0, heapPeak);
    state.counters["peak_temp_counter_bytes"] = static_cast<double>(tempPeak);
}

// The fine sink: every pixel averaged, 32-bit result (previews, mail, uploads).
void BM_ThumbnailSinkFine(benchmark::State& state)
{
    Pixels();
    int64_t heapPeak = 0;
    int64_t tempPeak = 0;
    // Measured in the same order as BM_ThumbnailSink, so the counters of the two compare directly.
    for (auto _ : state) {
        const int64_t heapBase = g_heapBytes.load();
        g_heapPeak = heapBase;
        const int64_t tempBase = QV::TempBufferBytes.load();
        QV::Image thumbnail;
        {
            QV::ImageStreamThumbnail<QV::ThumbnailFine> sink(thumbnail, kBox, kBox);
            FeedRows(sink);
            tempPeak = std::max(tempPeak, QV::TempBufferBytes.load() - tempBase);
        }
        benchmark::DoNotOptimize(thumbnail.Pages.data());
        heapPeak = std::max(heapPeak, g_heapPeak.load() - heapBase);
    }
    ReportHeap(state, 0, heapPeak);
    state.counters["peak_temp_counter_bytes"] = static_cast<double>(tempPeak);
}

// The source bitmap is FreeImage's own copy of the pixels, made before the loop and so outside
// both the time and the heap figure.
void BM_FreeImageMakeThumbnail(benchmark::State& state)
{
    const std::vector<uint8_t>& pixels = Pixels();
    const int stride = static_cast<int>(QV::CalcStride(QV::PixelFormat24, kWidth));
    // Top-down rows, as a decoder hands them over.
    FIBITMAP* source = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(pixels.data()), kWidth, kHeight, stride, 24,
                                                    FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    int64_t heapPeak = 0;
    for (auto _ : state) {
        const int64_t heapBase = g_heapBytes.load();
        g_heapPeak = heapBase;
        // The longer side becomes kBox: 6000 x 4000 shrinks to 160 x about 107.
        FIBITMAP* thumbnail = FreeImage_MakeThumbnail(source, kBox, TRUE);
        benchmark::DoNotOptimize(thumbnail);
        FreeImage_Unload(thumbnail);
        // Unloading the thumbnail first doesn't lower this figure, because g_heapPeak only rises
        // within an iteration.
        heapPeak = std::max(heapPeak, g_heapPeak.load() - heapBase);
    }
    FreeImage_Unload(source);
    ReportHeap(state, 0, heapPeak);
}

// Shared by both libvips cases. The thread setting is process-wide, so each case sets its own; 0
// asks for the library's default.
void VipsThumbnail(benchmark::State& state, int threads)
{
    const std::vector<uint8_t>& pixels = Pixels();
    vips_concurrency_set(threads);
    int64_t heapPeak = 0;
    for (auto _ : state) {
        const int64_t heapBase = g_heapBytes.load();
        g_heapPeak = heapBase;
        // Wraps the pixels without copying them. No stride is passed, so rows must be packed at 3
        // * 6000 = 18000 bytes; a kWidth whose rows need padding would not fit this call.
        VipsImage* source = vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3,
                                                       VIPS_FORMAT_UCHAR);
        VipsImage* thumbnail = nullptr;
        if (vips_thumbnail_image(source, &thumbnail, kBox, "height", kBox, nullptr) != 0) {
            state.SkipWithError(vips_error_buffer());
            // No thumbnail was produced on this path, so the source is the one reference to drop.
            g_object_unref(source);
            break;
        }
        std::size_t size = 0;
        // libvips computes lazily: the call above mostly sets up the pipeline, and the pixels are
        // made here. Without this step the case would time little more than the setup.
        void* memory = vips_image_write_to_memory(thumbnail, &size);
        benchmark::DoNotOptimize(memory);
        g_free(memory);
        g_object_unref(thumbnail);
        g_object_unref(source);
        heapPeak = std::max(heapPeak, g_heapPeak.load() - heapBase);
    }
    ReportHeap(state, 0, heapPeak);
}

void BM_VipsThumbnailOneThread(benchmark::State& state) { VipsThumbnail(state, 1); }
void BM_VipsThumbnail(benchmark::State& state) { VipsThumbnail(state, 0); }

// The global object starts libvips before main, and so before any case runs.
struct VipsStart {
    VipsStart()
    {
        if (VIPS_INIT("thumbnail_bench") != 0)
            std::abort();
        vips_cache_set_max(0);  // every iteration computes afresh
    }
} g_vipsStart;

} // namespace

BENCHMARK(BM_ThumbnailSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailSinkFine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeImageMakeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VipsThumbnailOneThread)->Unit(benchmark::kMillisecond);
// Google Benchmark's CPU time covers the calling thread by default, so work on libvips' worker
// threads shows in the wall time instead.
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond);
