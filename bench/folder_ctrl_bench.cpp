// The thumbnail control's paint cost: a full repaint of a 10,000-picture folder
// in each layout, and one page scroll, in wall-clock milliseconds; the matrix's
// full repaint (2,408 cells at 1024 x 768) in the user-interface thread's CPU
// time, from the thumbnails kept scaled for their cells and, as the anchor
// measured in the same run, with every cell scaled again (as each paint did
// before the scaled thumbnails were kept, now shared among the cores as a
// paint shares the thumbnails new to it; goal: at most 40 ms); and the
// user-interface thread's longest stall while the thumbnail worker loads a cold
// folder of 10,000 photographs into the shown (and once painted) control, the
// opening turn counted apart (goal: every turn under one 50 ms tick of CPU time, reported as the
// ratio to the tick). Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "base/process_globals.h"
#include "browser/wx/folder_ctrl.h"
#include "folder/folder_workers.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/render.h"
#include "platform/text.h"
#include "tests/base/recording_coupling.h"

namespace {

constexpr int kItems = 10000;

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The toolkit, a window with the control, and the folder with every thumbnail loaded.
struct Scene {
    Scene()
    {
        int argc = 1;
        char name[] = "folder_ctrl_bench";
        char* argv[] = {name, nullptr};
        setenv("XDG_CONFIG_HOME", (folder.root / "config").c_str(), 1);
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            throw std::runtime_error("no display for the toolkit");
        QV::CRender::RefreshColors();
        wxInitAllImageHandlers();
        wxImage picture(160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 128);
        const std::filesystem::path first = folder.root / "IMG_10000.png";
        picture.SaveFile(wxString(first.string()), wxBITMAP_TYPE_PNG);
        for (int i = 1; i < kItems; ++i)
            std::filesystem::create_hard_link(first, folder.root / ("IMG_" + std::to_string(10000 + i) + ".png"));
        if (!state.OpenFolderPath(folder.root.wstring()))
            throw std::runtime_error("cannot open the folder");
        ImageLoaderRegistry registry;
        CLoadAny loader{registry};
        const QV::RefPtr<QV::Folder> open = state.GetFolder();
        for (int i = 0; i < open->GetCount(); ++i) {
            QV::FolderItemLoader job(SIZE{100, 100});
            QV::RefPtr<QV::FolderItem> item;
            {
                QV::CAutoLock lock(open->GetLock());
                item = open->GetItem(i);
                if (!item || !item->BeginLoad(job))
                    continue;
            }
            job.Load(&loader, g_EmptySearchCriteria, false);
            QV::ComposeLoadedPages(job);
            QV::CAutoLock lock(open->GetLock());
            item->EndLoad(job);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1024, 768));
        ctrl = new CFolderCtrl(frame, nullptr, state);
        frame->Show();
        for (int i = 0; i < 100 && !ctrl->IsShownOnScreen(); ++i)
            wxTheApp->Yield(true);
    }

    void Repaint()
    {
        ctrl->Refresh(false);
        ctrl->Update();
        wxTheApp->Yield(true);
    }

    Bench::TempFolder folder;
    FolderState state;
    wxFrame* frame = nullptr;
    CFolderCtrl* ctrl = nullptr;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_FullRepaint(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.ctrl->SetLayout(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const double start = Bench::WallSeconds();
        scene.Repaint();
        state.SetIterationTime(Bench::WallSeconds() - start);
    }
    state.counters["painted"] = static_cast<double>(scene.ctrl->LastPainted().size());
}
BENCHMARK(BM_FullRepaint)->ArgName("layout")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each iteration paints the matrix twice: once from the kept thumbnails, once
// after they were dropped, so that every cell is scaled again.
void BM_MatrixRepaintCpu(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.ctrl->SetLayout(2);
    scene.Repaint();
    double kept = 0;
    double rescaled = 0;
    for (auto _ : state) {
        const double start = Bench::WallSeconds();
        double cpu = ThreadCpuMilliseconds();
        scene.Repaint();
        kept += ThreadCpuMilliseconds() - cpu;
        state.SetIterationTime(Bench::WallSeconds() - start);
        state.PauseTiming();
        scene.ctrl->ScaledMatrixThumbnails().Clear();
        cpu = ThreadCpuMilliseconds();
        scene.Repaint();
        rescaled += ThreadCpuMilliseconds() - cpu;
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["painted"] = static_cast<double>(scene.ctrl->LastPainted().size());
    state.counters["kept_cpu_ms"] = kept / runs;
    state.counters["rescaled_cpu_ms"] = rescaled / runs;
    state.counters["kept_over_rescaled_cpu"] = kept / rescaled;
}
BENCHMARK(BM_MatrixRepaintCpu)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PageScroll(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.ctrl->SetLayout(static_cast<int>(state.range(0)));
    int page = 0;
    for (auto _ : state) {
        const QV::FolderScrollState& scroll = scene.ctrl->Logic().Geometry().scroll;
        if (scroll.offset.y + 2 * scroll.client.cy > scroll.extent.cy)
            page = 0;
        const double start = Bench::WallSeconds();
        scene.ctrl->Logic().ScrollTo(POINT{scroll.offset.x, ++page * scroll.client.cy});
        scene.ctrl->Update();
        wxTheApp->Yield(true);
        state.SetIterationTime(Bench::WallSeconds() - start);
    }
}
BENCHMARK(BM_PageScroll)->ArgName("layout")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Queues the worker's posts to the user-interface thread, as the main window does.
class UiCoupling : public QV::Test::RecordingCoupling {
public:
    FolderWorkers* state = nullptr;
    CFolderCtrl* ctrl = nullptr;

    void PostThumbnailProgress() override { Redraw(); }
    void PostThumbnailsEnded() override { Redraw(); }

private:
    void Redraw() { ctrl->CallAfter([this] { ctrl->RedrawLoadedThumbnails(); }); }
};

// cold/: kItems small photographs that no cache has seen, made once.
struct ColdPhotos {
    static constexpr int kDistinct = 100;
    ColdPhotos()
    {
        std::filesystem::create_directories(folder.root / "cold");
        std::filesystem::create_directories(folder.root / "empty");
        // kDistinct photographs, each under many names: little disk, the same decoding.
        for (int i = 0; i < kItems; ++i) {
            const auto path = Name(i);
            if (i < kDistinct)
                Bench::WritePhoto(path.string(), 320, 240, i);
            else
                std::filesystem::create_hard_link(Name(i % kDistinct), path);
        }
    }
    std::filesystem::path Name(int i) const { return folder.root / "cold" / ("IMG_" + std::to_string(10000 + i) + ".jpg"); }
    std::wstring Wide(const std::string& name) const
    {
        return QV::Platform::FileNameToWide((folder.root / name).string());
    }
    Bench::TempFolder folder;
};

// Runs the user-interface thread's event loop while the thumbnail worker loads
// the cold folder into the shown control, with an empty cache each time. A
// 1 ms timer stamps every loop turn it gets; the longest gap between stamps is
// the longest the user-interface thread kept the user waiting. On a loaded
// machine that gap also holds the time the thread waited for a processor, so
// the longest gap in the thread's own CPU time is counted beside it.
void BM_ColdLoadStall(benchmark::State& state)
{
    // The toolkit. The paint cases' window stays hidden meanwhile: a matrix of
    // 10,000 loaded thumbnails that repaints whenever the new window covers or
    // uncovers it would be counted as this window's stall.
    Scene& scene = TheScene();
    scene.frame->Hide();
    static const ColdPhotos photos;
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    double longestCpu = 0;
    double openTurnCpu = 0;
    double ticks = 0;
    for (auto _ : state) {
        std::filesystem::remove(photos.folder.root / "cache.DB3");
        UiCoupling coupling;
        FolderWorkers app(coupling, std::make_unique<ImageLoaderRegistry>(), photos.Wide("cache.DB3"));
        coupling.state = &app;
        FolderState& document = app.GetFolderState();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "stall", wxDefaultPosition, wxSize(1024, 768));
        coupling.ctrl = new CFolderCtrl(frame, &coupling, document);
        frame->Show();
        document.OpenFolderPath(photos.Wide("empty"));
        app.StartWorkers();
        // The user opens a folder in a window already on the screen: its
        // first paint (the toolkit's buffers made and touched for the first
        // time) comes before, as it does at the program's start.
        for (int i = 0; i < 1000 && coupling.ctrl->PaintCount() == 0; ++i)
            wxTheApp->Yield(true);
        if (coupling.ctrl->PaintCount() == 0)
            state.SkipWithError("the window was never painted");

        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        wxTimer stamp;
        Clock::time_point last{};
        double gap = 0;
        double lastCpu = ThreadCpuMilliseconds();
        QV::RefPtr<QV::Folder> folder;
        stamp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            if (last != Clock::time_point{})
                gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            const double cpu = ThreadCpuMilliseconds();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            lastCpu = cpu;
            ++ticks;
            if (folder && folder->GetLoadedCount() >= kItems && !document.thumbnailing)
                loop.Exit();
        });
        const double start = Bench::WallSeconds();
        // Opening the folder is the user's command, one turn of its own.
        const double openCpu = ThreadCpuMilliseconds();
        document.OpenFolderPath(photos.Wide("cold"));
        folder = document.GetFolder();
        openTurnCpu = std::max(openTurnCpu, ThreadCpuMilliseconds() - openCpu);
        last = Clock::now();
        lastCpu = ThreadCpuMilliseconds();
        stamp.Start(1);
        loop.Run();
        stamp.Stop();
        state.SetIterationTime(Bench::WallSeconds() - start);
        longest = std::max(longest, gap);

        app.StopWorkers();
        g_StopEvent.Reset();
        wxTheApp->Yield(true);  // the posts still queued reach a living control
        frame->Destroy();
        wxTheApp->Yield(true);
        if (folder->GetLoadedCount() < kItems)
            state.SkipWithError("a photograph did not load");
    }
    scene.frame->Show();
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
    state.counters["open_turn_cpu_ms"] = openTurnCpu;
    // The goal: every turn within one 50 ms tick of the main window's timer.
    state.counters["longest_cpu_over_tick"] = std::max(longestCpu, openTurnCpu) / 50.0;
    state.counters["stamps"] = ticks;
}
BENCHMARK(BM_ColdLoadStall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
