/*
 * Checks that render resources can be shared between threads. One test has four threads ask the
 * pen, brush and font caches for the same keys and compares the pointers they got; the other reads
 * colour snapshots on a worker while the main thread keeps switching between two colour sets.
 * Results are compared only after the workers are joined.
 */
#include "imaging/render_resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "imaging/render_colors.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

// Workers draw too (contact sheets, printing, gallery pages): lookups from
// several threads at once each make one object per key, the same for all.
QV_SUITE_STARTS_THREADS(RenderResources);

TEST(RenderResources, CachesGiveEveryThreadTheSameObjectPerKey)
{
    constexpr int kThreads = 4;
    constexpr int kColours = 200;
    std::vector<std::vector<HPEN>> pens(kThreads, std::vector<HPEN>(kColours));
    std::vector<std::vector<HBRUSH>> brushes(kThreads, std::vector<HBRUSH>(kColours));
    std::vector<std::vector<HFONT>> fonts(kThreads, std::vector<HFONT>(8));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kColours; ++i) {
                // Each thread walks the colours from its own start, up or down.
                const int step = t % 2 == 0 ? i : kColours - 1 - i;
                // The offset makes threads meet each key at different moments, so first requests
                // and repeats overlap: thread 0 starts at colour 0 going up, thread 1 at (199 +
                // 50) % 200 = 49 going down.
                const int n = (step + t * 50) % kColours;
                // Each thread writes only its own row t, so the result vectors need no lock and
                // the caches are the only state contended for.
                pens[t][n] = GetCachedPen(static_cast<COLORREF>(0x10000 + n));
                brushes[t][n] = GetCachedBrush(static_cast<COLORREF>(0x20000 + n));
            }
            for (int kind = 0; kind < 8; ++kind)
                fonts[t][kind] = GetRenderFont(kind);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(pens[t], pens[0]);
        EXPECT_EQ(brushes[t], brushes[0]);
        EXPECT_EQ(fonts[t], fonts[0]);
    }
    for (int n = 0; n < kColours; ++n) {
        EXPECT_EQ(pens[0][n]->Color, static_cast<COLORREF>(0x10000 + n));
        EXPECT_EQ(brushes[0][n]->Color, static_cast<COLORREF>(0x20000 + n));
    }
}

TEST(RenderResources, ColoursReadOnAWorkerAreWholeWhileTheyChange)
{
    const SharedColors saved = RenderColorsSnapshot();
    const SharedColors dark = ComputeSharedColors(0, true, DefaultSystemAppearance());
    const SharedColors light = ComputeSharedColors(40, false, DefaultSystemAppearance());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const SharedColors seen = RenderColorsSnapshot();
            // The saved set counts as whole too, because the reader may run before the first
            // SetRenderColors. A mixture of two sets would equal none of the three.
            if (!(seen == dark) && !(seen == light) && !(seen == saved))
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i)
        SetRenderColors(i % 2 == 0 ? dark : light);
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    SetRenderColors(saved);
}

} // namespace
