// The resize tool's run over a folder of 200 12-megapixel JPEG photographs,
// each made to fit 1024 x 1024 and written as JPEG into another folder (the
// tool's whole walk: load, scale with its default method, write through a
// temporary file), against vipsthumbnail -s 1024x1024 and ImageMagick's
// convert -resize 1024x1024 (one process a file) on the same files in the
// same run, with the ratios of ours to theirs, wall and CPU time. The files
// are made by the benchmark in a temporary folder; QV_BENCH_FILES sets
// another number of them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "tools/tool_resize.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kBox = 1024;

void BM_ResizeToolAgainstVipsAndImageMagick(benchmark::State& state)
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

    Bench::Timing ours, vips, magick;
    bool peersRan = true;
    for (auto _ : state) {
        const auto oursOut = temp.root / "ours";
        const auto vipsOut = temp.root / "vips";
        const auto magickOut = temp.root / "magick";
        for (const auto& folder : {oursOut, vipsOut, magickOut}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }

        CToolResize tool(folderState, registry);
        tool.GetOptions().Width = kBox;
        tool.GetOptions().Height = kBox;
        tool.FolderOut = QV::Platform::FileNameToWide(oursOut.string());
        const double wall = Bench::WallSeconds();
        const double cpu = Bench::CpuSeconds();
        tool.Process(tool);
        ours.wall += Bench::WallSeconds() - wall;
        ours.cpu += Bench::CpuSeconds() - cpu;
        if (tool.GetItems().size() != files.size() || tool.GetItems().front()->failed) {
            state.SkipWithError("the resize tool did not resize every file");
            return;
        }

        const std::string box = std::to_string(kBox) + "x" + std::to_string(kBox);
        peersRan = Bench::TimeVipsThumbnailToJpeg(files, box, vipsOut, "%s.jpg", vips) && peersRan;

        peersRan = Bench::TimeToolPerFile(
                       files,
                       [&](const std::string& file) {
                           return std::vector<std::string>{
                               "convert", file, "-resize", box,
                               (magickOut / std::filesystem::path(file).filename()).string()};
                       },
                       magick) &&
                   peersRan;
    }
    if (!peersRan) {
        state.SkipWithError("vipsthumbnail or convert is missing or failed (scripts/install-deps --bench)");
        return;
    }
    state.counters["files"] = static_cast<double>(files.size());
    Bench::ReportAgainstPeer(state, "vips", ours, vips);
    Bench::ReportAgainstPeer(state, "convert", ours, magick);
}

BENCHMARK(BM_ResizeToolAgainstVipsAndImageMagick)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
