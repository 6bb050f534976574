// The gallery writer's run over a folder of 200 12-megapixel JPEG photographs
// with thumbnails in a 160 x 160 box (the whole gallery: thumbnails decoded
// through a new thumbnail cache, sharpened and written as JPEG, an image page
// and a copy of each picture, the index pages and the set's files), against
// vipsthumbnail -s 160x160 making the same thumbnails of the same files in
// the same run, with the ratios of ours to theirs, wall and CPU time. The
// files are made by the benchmark in a temporary folder; QV_BENCH_FILES sets
// another number of them. The sets are read from the build tree's
// "WebTemplates", beside the bench folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folder/folder_state.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "web/tool_web.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kBox = 160;

// build/WebTemplates/ for build/bench/tool_web_bench.
std::wstring BuildTreeTemplates()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return QV::Platform::FileNameToWide((program.parent_path().parent_path() / "WebTemplates").string() + "/");
}

void BM_GalleryWriterAgainstVipsThumbnail(benchmark::State& state)
{
    Bench::TempFolder temp;
    const auto input = temp.root / "in";
    const std::vector<std::string> files = Bench::WritePhotoFolder(input, kWidth, kHeight);
    const ImageLoaderRegistry registry;
    FolderState folderState;
    if (!folderState.OpenFolderPath(QV::Platform::FileNameToWide(input.string()))) {
        state.SkipWithError("the folder of photographs cannot be opened");
        return;
    }
    CWebSettings settings;  // the default set ("Thumbnails"), 4 x 4 grid

    Bench::Timing ours, vips;
    bool peerRan = true;
    for (auto _ : state) {
        const auto oursOut = temp.root / "ours";
        const auto vipsOut = temp.root / "vips";
        const auto cacheFile = temp.root / "cache.DB3";
        for (const auto& folder : {oursOut, vipsOut}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
        std::filesystem::remove(cacheFile);

        const double wall = Bench::WallSeconds();
        const double cpu = Bench::CpuSeconds();
        {
            QV::ThumbnailCache cache(QV::Platform::FileNameToWide(cacheFile.string()));
            CToolWeb tool(folderState, registry, &cache, settings, BuildTreeTemplates());
            tool.OutputFolder = QV::Platform::FileNameToWide(oursOut.string());
            tool.ThumbCX = kBox;
            tool.ThumbCY = kBox;
            tool.Process(tool);
            if (tool.GetItems().size() != files.size() || tool.GetItems().front()->failed ||
                !std::filesystem::exists(oursOut / "_img_10000.jpg")) {
                state.SkipWithError("the gallery writer did not write every file");
                return;
            }
        }
        ours.wall += Bench::WallSeconds() - wall;
        ours.cpu += Bench::CpuSeconds() - cpu;

        const std::string box = std::to_string(kBox) + "x" + std::to_string(kBox);
        peerRan = Bench::TimeVipsThumbnailToJpeg(files, box, vipsOut, "_%s.jpg", vips) && peerRan;
    }
    if (!peerRan) {
        state.SkipWithError("vipsthumbnail is missing or failed (scripts/install-deps --bench)");
        return;
    }
    state.counters["files"] = static_cast<double>(files.size());
    Bench::ReportAgainstPeer(state, "vips", ours, vips);
}

BENCHMARK(BM_GalleryWriterAgainstVipsThumbnail)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
