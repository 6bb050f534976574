// The Wu quantizer on a 12-megapixel 24-bit image against FreeImage's Wu
// quantizer on the same pixels, in one run (FreeImage's copy of the pixels is
// made outside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/image.h"
#include "imaging/wu_quantizer.h"
#include "platform/freeimage.h"

#include "bench/photo_like_image.h"

namespace {

const QV::Image& PhotoLikeImage()
{
    static const QV::Image image = Bench::MakePhotoLikeImage(5);
    return image;
}

void BM_WuQuantizer(benchmark::State& state)
{
    const QV::Image& image = PhotoLikeImage();
    for (auto _ : state) {
        QV::Image output;
        QV::WuQuantizer::QuantizeImage(image, output, nullptr);
        benchmark::DoNotOptimize(output.Pages.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(12.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WuQuantizer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FreeImageWuQuantizer(benchmark::State& state)
{
    const QV::Page page = PhotoLikeImage().GetFirstPage();
    // Both keep their rows bottom-up with 4-byte padding.
    FIBITMAP* dib = FreeImage_ConvertFromRawBits(page.GetBits(), page.GetWidth(), page.GetHeight(),
                                                 static_cast<int>(page.GetStride()), 24, FI_RGBA_RED_MASK,
                                                 FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    for (auto _ : state) {
        FIBITMAP* quantized = FreeImage_ColorQuantize(dib, FIQ_WUQUANT);
        benchmark::DoNotOptimize(quantized);
        FreeImage_Unload(quantized);
    }
    FreeImage_Unload(dib);
    state.counters["Mpixel/s"] = benchmark::Counter(12.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreeImageWuQuantizer)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
