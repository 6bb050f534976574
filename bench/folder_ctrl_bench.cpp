// The thumbnail control's paint cost: a full repaint of a 10,000-picture folder
// in each layout, and one page scroll, in wall-clock milliseconds. Needs a
// display (run under xvfb-run); the thumbnails are loaded before timing.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "base/process_globals.h"
#include "browser/wx/folder_ctrl.h"
#include "folder/folder_item_loader.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/render.h"

namespace {

constexpr int kItems = 10000;

// The toolkit, a window with the control, and the folder with every thumbnail loaded.
struct Scene {
    Scene()
    {
        int argc = 1;
        char name[] = "folder_ctrl_bench";
        char* argv[] = {name, nullptr};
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
            std::filesystem::copy_file(first, folder.root / ("IMG_" + std::to_string(10000 + i) + ".png"));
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
    FolderState state{nullptr};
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

}  // namespace
