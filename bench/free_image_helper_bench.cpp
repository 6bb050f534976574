// A FreeImage format read through the helper process against the same read in
// the program, in the same run: a 12-megapixel 24-bit TGA (photo-like pixels,
// uncompressed) into a plain image sink. The last case reports the helper's
// wall time as a ratio of the in-process read's (the goal: at most 1.10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/referenced.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "formats/load_free_image.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "platform/freeimage.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The TGA, made once with FreeImage.
const QV::Blob& Tga()
{
    static const QV::Blob blob = [] {
        FreeImage_Initialise(FALSE);
        QV::Platform::FreeImageBitmap bitmap(FreeImage_Allocate(kWidth, kHeight, 24));
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
            for (int x = 0; x < kWidth * 3; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 3) ^ (x >> 5));
        }
        FIMEMORY* memory = FreeImage_OpenMemory();
        FreeImage_SaveToMemory(FIF_TARGA, bitmap.get(), memory, TARGA_DEFAULT);
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        QV::Blob bytes;
        bytes.Assign(size, data);
        FreeImage_CloseMemory(memory);
        return bytes;
    }();
    return blob;
}

double g_inProcessSeconds = 0;
double g_helperSeconds = 0;

void Read(benchmark::State& state, CLoadFreeImage::Decoding decoding, double& seconds)
{
    const QV::Blob& tga = Tga();
    QV::ScopeObj<CLoadFreeImage> loader(FIF_TARGA, decoding);
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double start = Bench::WallSeconds();
        QV::Image image;
        {
            QV::ImageStream<QV::IImageStream, 0> sink(image);
            QV::StreamConstBlob stream(tga);
            if (!loader.Read(L"", stream, sink, QV::g_NullStatus) || image.Pages.empty())
                state.SkipWithError("the TGA was not read");
        }
        total += Bench::WallSeconds() - start;
        ++runs;
    }
    seconds = runs > 0 ? total / static_cast<double>(runs) : 0;
    state.counters["ms"] = seconds * 1000;
}

void BM_TgaInProcess(benchmark::State& state) { Read(state, CLoadFreeImage::InProcess, g_inProcessSeconds); }
void BM_TgaThroughHelper(benchmark::State& state) { Read(state, CLoadFreeImage::InHelper, g_helperSeconds); }

void BM_Ratio(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.counters["helper_over_in_process"] = g_inProcessSeconds > 0 ? g_helperSeconds / g_inProcessSeconds : 0;
}

BENCHMARK(BM_TgaInProcess)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TgaThroughHelper)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Ratio)->Iterations(1);

} // namespace
