// The Wu quantizer on a 12-megapixel 24-bit image against FreeImage's Wu
// quantizer on the same pixels, in one run (FreeImage's copy of the pixels is
// made outside the timing).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/image.h"
#include "imaging/wu_quantizer.h"
#include "platform/freeimage.h"

namespace {

// 4000 × 3000: smooth gradients with a little noise, as a photo has.
const QV::Image& PhotoLikeImage()
{
    static const QV::Image image = [] {
        QV::Image made;
        const QV::Page page = made.CreatePage(RECT{0, 0, 4000, 3000}, QV::PixelFormat24);
        uint32_t seed = 12345;
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = page.GetRow(y);
            for (int x = 0; x < 4000; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 27) - 16;
                row[3 * x] = static_cast<uint8_t>(QV::ClampToByte(x / 16 + noise));
                row[3 * x + 1] = static_cast<uint8_t>(QV::ClampToByte(y / 12 + noise));
                row[3 * x + 2] = static_cast<uint8_t>(QV::ClampToByte((x + y) / 28 + noise));
            }
        }
        return made;
    }();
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
