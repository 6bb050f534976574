// Fitting a 24-megapixel page (6000 × 4000, 32-bit) into a 1920 × 1080 screen
// (1620 × 1080 keeps the aspect) with each scaling engine of the renderer,
// enlarging a 960 × 640 page to the same size and copying one of that size,
// against cairo's own scaled
// paint of the same pixels with its fast (nearest), bilinear and good filters.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "imaging/draw_target.h"
#include "imaging/image.h"
#include "imaging/render.h"
#include "imaging/render_surface.h"
#include "imaging/stretch_blit.h"

namespace {

using namespace QV;

constexpr int kFitWidth = 1620;
constexpr int kFitHeight = 1080;

// A page with a pattern that every filter has to work at.
const Page& SourcePage(int width, int height)
{
    static Image image;
    for (const Page& page : image.Pages)
        if (page.GetWidth() == width && page.GetHeight() == height)
            return page;
    Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(page.GetRow(y));
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint32_t>((x * 7) ^ (y * 13)) * 0x010203u;
    }
    return image.Pages.back();
}

void Engine(benchmark::State& state, int width, int height, PixelArithmetic arithmetic)
{
    const Page& page = SourcePage(width, height);
    RenderSurface surface;
    surface.Create(RECT{0, 0, kFitWidth, kFitHeight}, nullptr);
    for (auto _ : state) {
        StretchBlitToSurface(RECT{0, 0, width, height}, RECT{0, 0, kFitWidth, kFitHeight}, surface, page, arithmetic);
        benchmark::DoNotOptimize(surface.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}

void BM_ReducePlain(benchmark::State& state) { Engine(state, 6000, 4000, PixelArithmetic::Plain); }
void BM_ReduceMmx(benchmark::State& state) { Engine(state, 6000, 4000, PixelArithmetic::Mmx); }
void BM_EnlargePlain(benchmark::State& state) { Engine(state, 960, 640, PixelArithmetic::Plain); }
void BM_CopyEqualSize(benchmark::State& state) { Engine(state, kFitWidth, kFitHeight, PixelArithmetic::Plain); }
void BM_EnlargeMmx(benchmark::State& state) { Engine(state, 960, 640, PixelArithmetic::Mmx); }

// The screen path of a page this large: nearest neighbour into a picture of
// the destination, then the copy to the target.
void BM_DrawPageToDCNearest(benchmark::State& state)
{
    const Page& page = SourcePage(6000, 4000);
    MemoryDrawTarget target(kFitWidth, kFitHeight);
    for (auto _ : state)
        CRender::DrawPageToDC(RECT{0, 0, kFitWidth, kFitHeight}, target, page);
    state.SetItemsProcessed(state.iterations() * int64_t{6000} * 4000);
}

// cairo paints the page's own rows (bottom-up, hence the flip) scaled into a
// surface of the same size.
void Cairo(benchmark::State& state, int width, int height, cairo_filter_t filter)
{
    const Page& page = SourcePage(width, height);
    cairo_surface_t* source = cairo_image_surface_create_for_data(page.GetBits(), CAIRO_FORMAT_RGB24, width, height,
                                                                  static_cast<int>(page.GetStride()));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFitWidth, kFitHeight);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_save(cr);
        cairo_scale(cr, static_cast<double>(kFitWidth) / width, -static_cast<double>(kFitHeight) / height);
        cairo_translate(cr, 0, -height);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}

void BM_CairoReduceFast(benchmark::State& state) { Cairo(state, 6000, 4000, CAIRO_FILTER_FAST); }
void BM_CairoReduceBilinear(benchmark::State& state) { Cairo(state, 6000, 4000, CAIRO_FILTER_BILINEAR); }
void BM_CairoReduceGood(benchmark::State& state) { Cairo(state, 6000, 4000, CAIRO_FILTER_GOOD); }
void BM_CairoEnlargeBilinear(benchmark::State& state) { Cairo(state, 960, 640, CAIRO_FILTER_BILINEAR); }

BENCHMARK(BM_ReducePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceMmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPageToDCNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoReduceFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoReduceBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoReduceGood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargeMmx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoEnlargeBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEqualSize)->Unit(benchmark::kMillisecond);

} // namespace
