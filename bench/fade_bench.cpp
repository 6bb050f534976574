// One step of the cross-fade blends a whole window's new picture onto the shown
// one; twenty of them must fit the display's frames (16 ms each at 60 Hz) for
// the fade to run its full course. Measured on a full-HD window against cairo
// painting one RGB24 surface onto another with the same constant alpha, the
// way a GTK program would blend, in one run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "imaging/fade_schedule.h"
#include "imaging/offscreen_dc.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void ProgramFadeStep(benchmark::State& state)
{
    const RECT rect{0, 0, kWidth, kHeight};
    QV::OffscreenDC shown(nullptr, &rect);
    QV::OffscreenDC next(nullptr, &rect);
    shown.GetRender().Fill(nullptr, 0x203040);
    next.GetRender().Fill(nullptr, 0xE0D0C0);
    for (auto _ : state) {
        QV::FadeStep(shown, next);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ProgramFadeStep)->Unit(benchmark::kMillisecond);

void CairoPaintWithAlpha(benchmark::State& state)
{
    cairo_surface_t* shown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_t* next = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* onShown = cairo_create(shown);
    cairo_set_source_rgb(onShown, 0.25, 0.19, 0.13);
    cairo_paint(onShown);
    cairo_t* onNext = cairo_create(next);
    cairo_set_source_rgb(onNext, 0.75, 0.82, 0.88);
    cairo_paint(onNext);
    cairo_destroy(onNext);
    for (auto _ : state) {
        cairo_set_source_surface(onShown, next, 0, 0);
        cairo_paint_with_alpha(onShown, QV::FadeSchedule::kStepAlpha / 255.0);
        cairo_surface_flush(shown);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    cairo_destroy(onShown);
    cairo_surface_destroy(next);
    cairo_surface_destroy(shown);
}
BENCHMARK(CairoPaintWithAlpha)->Unit(benchmark::kMillisecond);

} // namespace
