// What one tick of the folder window's animation costs (Folder::AdvanceAnimations,
// twenty times a second while a folder is shown), for a folder of 300 and one
// of 10,000 thumbnails: with none of them animated (a settled folder) and with
// three animated pictures among them. The cost should not grow with the folder.
#include <benchmark/benchmark.h>

#include "folder/folder.h"
#include "imaging/image.h"

namespace {

constexpr int kAnimatedItems = 3;

// A loaded image item with a one-page thumbnail, or an animated one of three
// pages of 100 ms each.
QV::RefPtr<QV::FolderItem> ThumbnailItem(bool animated)
{
    QV::RefPtr<QV::FolderItem> item(new QV::RefObj<QV::FolderItem>());
    item->SetFlags(0, QV::FolderItem::Image | QV::FolderItem::Loaded);
    const int pages = animated ? 3 : 1;
    for (int i = 0; i < pages; ++i)
        item->m_image->CreatePage(RECT{0, 0, 4, 4}, QV::PixelFormat24)->FrameDelay = 100;
    if (animated)
        item->m_image->Flags = QV::ImageFlagAnimated;
    return item;
}

// state.range(0) items, of which state.range(1) animate, spread over the folder.
void BM_AnimationTick(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int animated = static_cast<int>(state.range(1));
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    for (int i = 0, next = 0; i < count; ++i) {
        const bool animates = next < animated && i == next * count / animated;
        next += animates ? 1 : 0;
        folder->AddItem(ThumbnailItem(animates));
    }
    std::size_t stepped = 0;
    for (auto _ : state) {
        const std::vector<int> changed = folder->AdvanceAnimations();
        stepped += changed.size();
        benchmark::DoNotOptimize(changed.data());
    }
    state.counters["pages_stepped_per_tick"] =
        benchmark::Counter(static_cast<double>(stepped) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnimationTick)
    ->ArgNames({"items", "animated"})
    ->Args({300, 0})
    ->Args({10'000, 0})
    ->Args({300, kAnimatedItems})
    ->Args({10'000, kAnimatedItems})
    ->Unit(benchmark::kNanosecond);

} // namespace
