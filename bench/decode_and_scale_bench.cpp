// The wait for the image to show: a 24-megapixel JPEG photograph requested from
// the Decode And Scale worker until its result is posted back to the main
// window, against libvips' vipsthumbnail fitting the same file to 1920 × 1080
// in the same run. Each case reports wall seconds per image (what the user
// waits) and CPU seconds per image; the last case gives the ratios of the
// peer's times to ours (above 1: ours is faster). Ours posts the whole decoded
// picture, which the image window scales as it paints; vipsthumbnail decodes
// at a reduced size where it can and writes its own format.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/process_globals.h"
#include "browser/decode_and_scale_thread.h"
#include "browser/image_load.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "tests/base/recording_coupling.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const Bench::OnePhoto& ThePhoto()
{
    static const Bench::OnePhoto photo(kWidth, kHeight);
    return photo;
}

// The main window: results arrive on the worker's thread and wake the waiter.
class WaitingCoupling final : public QV::Test::RecordingCoupling {
public:
    void PostImageLoaded(CImageLoad* request) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_result = request;
        }
        m_posted.notify_all();
    }
    // The posted result, with the poster's reference taken over.
    QV::RefPtr<CImageLoad> Wait()
    {
        std::unique_lock lock(m_mutex);
        m_posted.wait(lock, [&] { return m_result != nullptr; });
        return QV::RefPtr<CImageLoad>::Attach(std::exchange(m_result, nullptr));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    CImageLoad* m_result = nullptr;
};

double g_oursWall = 0;
double g_oursCpu = 0;
double g_vipsWall = 0;
double g_vipsCpu = 0;

void BM_DecodeAndScaleRequest(benchmark::State& state)
{
    const std::wstring path = QV::Platform::FileNameToWide(ThePhoto().path);
    static const ImageLoaderRegistry registry;
    WaitingCoupling owner;
    std::atomic<bool> loading{false};
    const QV::RefPtr<DecodeAndScaleThread> worker(new QV::RefObj<DecodeAndScaleThread>(owner, registry, loading));
    worker->Start();
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double wallStart = Bench::WallSeconds();
        const double cpuStart = Bench::CpuSeconds();
        const QV::RefPtr<CImageLoad> request(new QV::RefObj<CImageLoad>(path, false, true, 0, 0, 0, false));
        worker->Request(request.get());
        const QV::RefPtr<CImageLoad> result = owner.Wait();
        if (!result->IsLoaded())
            state.SkipWithError("the photograph did not load");
        wall += Bench::WallSeconds() - wallStart;
        cpu += Bench::CpuSeconds() - cpuStart;
    }
    worker->Stop();
    worker->WaitForEnd(DecodeAndScaleThread::kStopWait);
    const double n = static_cast<double>(state.iterations());
    g_oursWall = wall / n;
    g_oursCpu = cpu / n;
    state.counters["wall_s_per_image"] = g_oursWall;
    state.counters["cpu_s_per_image"] = g_oursCpu;
}

void BM_VipsThumbnail1920x1080(benchmark::State& state)
{
    const Bench::OnePhoto& photo = ThePhoto();
    std::filesystem::create_directories(photo.folder.root / "vips");
    const double wallStart = Bench::WallSeconds();
    const double cpu = Bench::TimeVipsThumbnail(state, {photo.path}, "1920x1080", photo.folder.root / "vips", nullptr);
    const double wall = Bench::WallSeconds() - wallStart;
    if (cpu <= 0)
        return;
    const double n = static_cast<double>(state.iterations());
    g_vipsWall = wall / n;
    g_vipsCpu = cpu / n;
    state.counters["wall_s_per_image"] = g_vipsWall;
    state.counters["cpu_s_per_image"] = g_vipsCpu;
}

// The peer's time over ours: above 1 means ours is faster.
void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_oursWall <= 0 || g_vipsWall <= 0) {
        state.SkipWithError("a side did not run");
        return;
    }
    state.counters["vips_wall_over_ours"] = g_vipsWall / g_oursWall;
    state.counters["vips_cpu_over_ours"] = g_vipsCpu / g_oursCpu;
}

} // namespace

BENCHMARK(BM_DecodeAndScaleRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_VipsThumbnail1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Ratios)->Iterations(1);
