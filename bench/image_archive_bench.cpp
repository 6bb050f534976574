// Storing and restoring a 12-megapixel image as an image archive (the undo
// record's and the thumbnail cache's path): time per run and the stored size.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/blob.h"
#include "imaging/image.h"
#include "imaging/image_archive.h"

#include "bench/photo_like_image.h"

namespace {

const QV::Image& PhotoLikeImage()
{
    static const QV::Image image = Bench::MakePhotoLikeImage(3);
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
