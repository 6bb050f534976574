// Storing and restoring a 12-megapixel image as an image archive (the undo
// record's and the thumbnail cache's path): time per run and the stored size.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/blob.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"

namespace {

// 4000 × 3000, 24-bit: smooth gradients with a little noise, as a photo has.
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
                const int noise = static_cast<int>(seed >> 29) - 4;
                row[3 * x] = static_cast<uint8_t>(QV::ClampToByte(x / 16 + noise));
                row[3 * x + 1] = static_cast<uint8_t>(QV::ClampToByte(y / 12 + noise));
                row[3 * x + 2] = static_cast<uint8_t>(QV::ClampToByte((x + y) / 28 + noise));
            }
        }
        return made;
    }();
    return image;
}

void BM_ArchiveStore(benchmark::State& state)
{
    const QV::Image& image = PhotoLikeImage();
    std::size_t stored = 0;
    for (auto _ : state) {
        const QV::Blob blob = QV::ImageArchive::StoreImage(image);
        stored = blob.Size();
        benchmark::DoNotOptimize(blob.Data());
    }
    state.counters["stored_MB"] = static_cast<double>(stored) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 36'000'000);
}
BENCHMARK(BM_ArchiveStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ArchiveRestore(benchmark::State& state)
{
    const QV::Blob blob = QV::ImageArchive::StoreImage(PhotoLikeImage());
    for (auto _ : state) {
        QV::Image image;
        QV::ImageArchive::RestoreImage(blob, image);
        benchmark::DoNotOptimize(image.Pages.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 36'000'000);
}
BENCHMARK(BM_ArchiveRestore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
