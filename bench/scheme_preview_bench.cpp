// The web view's preview of a folder of 200 photographs (2400 x 1800 JPEG)
// served through the program's URL scheme as a web view asks for it: the
// index page, then every thumbnail of it at once, each a request of its own
// on its own generation thread. Measured: the time to the index page's first
// chunk and to the end of the last thumbnail, with a new thumbnail cache
// (cold) and again over the cache the first run filled (warm); against
// vipsthumbnail making the same thumbnails of the same files in the same run,
// as ratios. QV_BENCH_FILES sets another number of files. The template sets
// are read from the build tree's "WebTemplates", beside the bench folder.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "web/address_policy.h"
#include "web/plug_protocol.h"
#include "web/web.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 2400;
constexpr int kHeight = 1800;

std::wstring BuildTreeTemplates()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return QV::Platform::FileNameToWide((program.parent_path().parent_path() / "WebTemplates").string() + "/");
}

// The view's side of one request: when its first bytes came, when it ended.
class TimedSink final : public IInternetProtocolSink {
public:
    HRESULT Switch(const PROTOCOLDATA&) override { return S_OK; }
    HRESULT ReportProgress(ULONG, const std::wstring&) override { return S_OK; }
    HRESULT ReportData(DWORD, ULONG progress, ULONG) override
    {
        std::lock_guard lock(m_mutex);
        if (progress > 0 && firstData == 0)
            firstData = Bench::WallSeconds();
        return S_OK;
    }
    HRESULT ReportResult(HRESULT, DWORD, const std::wstring&) override
    {
        std::lock_guard lock(m_mutex);
        ended = Bench::WallSeconds();
        m_ended.notify_all();
        return S_OK;
    }
    double WaitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [&] { return ended != 0; });
        return ended;
    }

    double firstData = 0;
    double ended = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

struct Request {
    QV::RefPtr<CPlugProtocol> protocol{new QV::RefObj<CPlugProtocol>()};
    std::shared_ptr<TimedSink> sink = std::make_shared<TimedSink>();
    std::string body;

    void Start(const std::wstring& address) { protocol->Start(address, sink, nullptr, 0, 0); }
    void Finish()
    {
        sink->WaitForEnd();
        char piece[16384];
        for (;;) {
            ULONG read = 0;
            const HRESULT result = protocol->Read(piece, sizeof piece, read);
            body.append(piece, read);
            if (result != S_OK)
                break;
        }
        protocol->Terminate(0);
    }
};

struct PreviewTimes {
    double firstChunk = 0;
    double lastThumbnail = 0;
    std::size_t thumbnails = 0;
};

// One preview: the index page (all thumbnails on it), then its thumbnails at once.
PreviewTimes Preview(const std::wstring& folder, const ImageLoaderRegistry& registry)
{
    CWebSettings settings;
    settings.ImageColumns = 10;
    settings.ImageRows = 1000;
    CAddressPolicyPreview policy(settings, registry, nullptr);
    PreviewTimes times;
    const double start = Bench::WallSeconds();
    Request index;
    index.Start(policy.IndexPage(folder, 0, true));
    index.Finish();
    times.firstChunk = index.sink->firstData - start;

    const std::regex address("QV231:///Thumbnail\\?[^\"']*");
    std::vector<std::unique_ptr<Request>> thumbnails;
    for (auto match = std::sregex_iterator(index.body.begin(), index.body.end(), address); match != std::sregex_iterator();
         ++match) {
        std::string found = match->str();
        for (std::size_t at; (at = found.find("&amp;")) != std::string::npos;)
            found.replace(at, 5, "&");
        thumbnails.push_back(std::make_unique<Request>());
        thumbnails.back()->Start(QV::Platform::Utf8ToWide(found));
    }
    for (auto& request : thumbnails)
        request->Finish();
    times.lastThumbnail = Bench::WallSeconds() - start;
    times.thumbnails = thumbnails.size();
    return times;
}

void BM_PreviewThroughTheScheme(benchmark::State& state)
{
    Bench::TempFolder temp;
    const auto input = temp.root / "in";
    const std::vector<std::string> files = Bench::WritePhotoFolder(input, kWidth, kHeight);
    const ImageLoaderRegistry registry;
    const auto cacheFile = temp.root / "cache.DB3";
    QV::ThumbnailCache* cache = nullptr;
    QV::Seam<std::function<WebPageServices()>>::Scoped services(g_WebPageServices, [&] {
        return WebPageServices{&registry, cache, nullptr, BuildTreeTemplates()};
    });
    const std::wstring folder = QV::Platform::FileNameToWide(input.string());

    PreviewTimes cold, warm;
    Bench::Timing ours, vips;
    for (auto _ : state) {
        std::filesystem::remove(cacheFile);
        {
            QV::ThumbnailCache fresh(QV::Platform::FileNameToWide(cacheFile.string()));
            cache = &fresh;
            const double cpu = Bench::CpuSeconds();
            cold = Preview(folder, registry);
            CPlugProtocol::WaitForGenerations();
            ours.wall += cold.lastThumbnail;
            ours.cpu += Bench::CpuSeconds() - cpu;
            warm = Preview(folder, registry);
            CPlugProtocol::WaitForGenerations();
            cache = nullptr;
        }
        if (cold.thumbnails != files.size() || warm.thumbnails != files.size()) {
            state.SkipWithError("the index page does not show every photograph");
            return;
        }
        const auto vipsOut = temp.root / "vips";
        std::filesystem::remove_all(vipsOut);
        std::filesystem::create_directories(vipsOut);
        if (!Bench::TimeVipsThumbnailToJpeg(files, "160x160", vipsOut, "_%s.jpg", vips)) {
            state.SkipWithError("vipsthumbnail is missing or failed (scripts/install-deps --bench)");
            return;
        }
    }
    // "ours" is the cold preview, up to its last thumbnail.
    Bench::ReportAgainstPeer(state, "vips", ours, vips);
    const double runs = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["cold_first_chunk_s"] = cold.firstChunk;
    state.counters["warm_first_chunk_s"] = warm.firstChunk;
    state.counters["warm_last_thumbnail_s"] = warm.lastThumbnail;
    state.counters["warm_over_vips"] = warm.lastThumbnail / (vips.wall / runs);
}

BENCHMARK(BM_PreviewThroughTheScheme)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
