// The lossless JPEG tool turning a folder of 200 12-megapixel JPEG
// photographs a quarter to the right in place (its whole walk: read, turn on
// the coefficients, keep every segment, write through a temporary file that
// replaces the file), against jpegtran -rotate 90 -copy all on the same files
// (one process a file, each writing a new file), in the same run, with the
// ratios of ours to jpegtran's, wall and CPU time. The files are made by the
// benchmark in a temporary folder; QV_BENCH_FILES sets another number of them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder/folder_state.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "tools/tool_jpeg.h"

#include "bench/bench_support.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void BM_JpegToolTurnAgainstJpegtran(benchmark::State& state)
{
    Bench::TempFolder temp;
    setenv("XDG_CONFIG_HOME", (temp.root / "config").c_str(), 1);
    const auto input = temp.root / "in";
    const auto theirs = temp.root / "jpegtran";
    std::filesystem::create_directories(theirs);
    const std::vector<std::string> files = Bench::WritePhotoFolder(input, kWidth, kHeight);
    const ImageLoaderRegistry registry;
    FolderState folderState;
    if (!folderState.OpenFolderPath(QV::Platform::FileNameToWide(input.string()))) {
        state.SkipWithError("the folder of photographs cannot be opened");
        return;
    }
    Bench::Timing ours, jpegtran;
    bool jpegtranRan = true;
    for (auto _ : state) {
        CToolJpeg tool(folderState, registry);
        tool.Rotate90 = true;
        const double wall = Bench::WallSeconds();
        const double cpu = Bench::CpuSeconds();
        tool.Process(tool);
        ours.wall += Bench::WallSeconds() - wall;
        ours.cpu += Bench::CpuSeconds() - cpu;
        for (const auto& item : tool.GetItems()) {
            if (item->failed) {
                state.SkipWithError("the lossless tool did not turn every file");
                return;
            }
        }
        if (tool.GetItems().size() != files.size()) {
            state.SkipWithError("the lossless tool did not see every file");
            return;
        }

        jpegtranRan = Bench::TimeToolPerFile(
                          files,
                          [&](const std::string& file) {
                              return std::vector<std::string>{
                                  "jpegtran", "-rotate", "90", "-copy", "all", "-outfile",
                                  (theirs / std::filesystem::path(file).filename()).string(), file};
                          },
                          jpegtran) &&
                      jpegtranRan;
    }
    if (!jpegtranRan) {
        state.SkipWithError("jpegtran is missing or failed");
        return;
    }
    state.counters["files"] = static_cast<double>(files.size());
    Bench::ReportAgainstPeer(state, "jpegtran", ours, jpegtran);
}

BENCHMARK(BM_JpegToolTurnAgainstJpegtran)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
