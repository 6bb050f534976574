// One full repaint of a 1920 × 1080 image window showing a 3000 × 2000 photo
// fitted (1620 × 1080) with every panel over it blended in, hovered and full
// size (the information panel, the pane's button bar, the navigator, the
// picture of interest, the start page's three panels and the slide show's
// bar), as the paint handler draws it: background, image, erase and render
// walks, one copy to the target. It has to fit the main window's 50 ms tick.
// Against cairo painting the same page scaled into a surface of the same size
// alone, in the same run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <functional>
#include <memory>

#include "browser/frame_image_info.h"
#include "browser/image_overlays.h"
#include "browser/image_state.h"
#include "browser/image_state_windows.h"
#include "browser/image_window.h"
#include "formats/image_loader_registry.h"
#include "imaging/draw_target.h"
#include "imaging/render.h"
#include "tests/base/recording_coupling.h"
#include "ui/flickr_services.h"
#include "ui/frames/frame_group.h"
#include "ui/frames/frame_visitor.h"
#include "ui/frames/frame_window_impl.h"

namespace {

using namespace QV;

// Both benchmarks size their targets from these two, but the cairo one also has 1620 and 1080
// written out. They come from the smaller of 1920 / 3000 = 0.64 and 1080 / 2000 = 0.54: 3000 ×
// 0.54 = 1620 and 2000 × 0.54 = 1080. A new window or photo size needs them worked out again.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Answers each question at once with a fixed value, so the benchmark never waits for a user.
class NoWindows final : public IImageStateWindows {
public:
    int AskSaveChanges(const Image&, const std::wstring&) override { return 7; }
    bool ChooseSaveFile(const ImageLoaderRegistry&, const Image&, std::wstring&, std::wstring&, bool&) override { return false; }
    bool CopyImageToClipboard(const Image&) override { return false; }
    // The change has to run here, before returning: an empty body would drop the caller's work,
    // not just its display. KeepFocus runs its body for the same reason.
    void ShowChange(wxWindow*, bool, const std::function<void()>& change) override { change(); }
    void KeepFocus(const std::function<void()>& body) override { body(); }
    std::unique_ptr<Progress> ShowProgress(unsigned) override { return nullptr; }
};

class NoHost final : public IImageWindowHost {
public:
    void GetClientRect(RECT& rect) override { rect = RECT{0, 0, kWidth, kHeight}; }
    void Invalidate(const RECT*) override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void SetFocus() override {}
    void SetCursor(ImageCursor) override {}
    void ShowCursor(bool) override {}
    // Reports failure and also sets a point outside the client area, so a caller that ignores the
    // result still finds no cursor over the window.
    bool GetCursorPos(POINT& point) override
    {
        point = POINT{-1, -1};
        return false;
    }
    bool IsCursorOver() override { return false; }
    void DrawFocusRect(const RECT&) override {}
    // The clock stands still, so a time difference taken from it is zero on every run.
    DWORD GetTickCount() override { return 0; }
    bool AskYesNo(const std::wstring&) override { return false; }
};

// Gives the frames the same client rectangle as NoHost gives the image window; the two must agree
// for the panels to be laid out over the same area.
class NoFrameParent final : public IFrameParent {
public:
    wxWindow* GetHwnd() override { return nullptr; }
    void GetClientRect(RECT& rect) override { rect = RECT{0, 0, kWidth, kHeight}; }
    void SendCommand(int) override {}
    void InvalidateRect(const RECT&, bool) override {}
    void ActivateToolTip(bool) override {}
    void Relayout() override {}
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void SetCursor(FrameCursor) override {}
    FrameCursor GetCursor() override { return FrameCursor::Arrow; }
    bool GetCursorPos(POINT&) override { return false; }
    // Draws nothing, so an image requested through the parent adds only the call to the measured
    // time.
    void DrawCommandImage(CRender&, int, int, int) override {}
    void ApplyWindowPositions(const WindowPosList&) override {}
};

class View : public CImageWindowImpl<View>, public FrameWindowImpl<View> {
public:
    static constexpr bool kCycleScaleOnDoubleClick = false;

    View(IImageWindowHost& host, ImageState& state, NoFrameParent& parent, PictureOfInterest& picture)
        : CImageWindowImpl<View>(host, state, parent),
          m_parent(parent),
          info(&parent, state),
          bar(&parent, *this),
          flickr(&parent, picture),
          start(&parent),
          show(&parent, *this)
    {
        AddFrame(start);
        AddFrame(info);
        AddFrame(flickr);
        AddFrame(bar);
        AddFrame(show);
    }

    IFrameParent& GetFrameParent() { return m_parent; }
    void UpdateScaleFrames() {}
    void OnKeyDown(UINT) {}

    NoFrameParent& m_parent;
    FrameImageInfo info;
    FrameImageCtrl<View> bar;
    FrameFlickr flickr;
    // Holds three fading panels, help, mood and tip, which ShowFully steps one by one.
    FrameQuorvandale start;
    FrameSlideshow<View> show;
};

// Fills a 32-bit page with a fixed pattern, the same on every run. At x = 1, y = 1 the value is 7
// ^ 13 = 10, times 0x010203 gives 0x0A141E. Larger values carry into the top byte, which cairo's
// RGB24 format ignores.
Image Photo(int width, int height)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, width, height}, PixelFormat32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(page.GetRow(y));
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint32_t>((x * 7) ^ (y * 13)) * 0x010203u;
    }
    return image;
}

// Every fading frame hovered until it is full size and nearly opaque.
void ShowFully(View& view)
{
    for (Frame* frame : view.GetFrames()) {
        FrameVisitorActivate activate(nullptr);
        frame->Accept(activate);
    }
    // A fading frame added to View has to be listed here too, or it is measured in whatever state
    // it starts in.
    for (FrameFading* fading : std::initializer_list<FrameFading*>{
             &view.info, &view.bar, &view.flickr, &view.start.help, &view.start.mood, &view.start.tip, &view.show,
             &view.GetNavigator()}) {
        fading->OnHoverChanged(true);
        // No timer runs here, so the animations are stepped by hand.
        for (int i = 0; i < 4; ++i) {
            fading->opacity.Step();
            fading->expansion.Step();
        }
    }
}

void BM_ImageWindowRepaint(benchmark::State& state)
{
    // Comes before the loop, which reads RenderColors for the background.
    CRender::RefreshColors();
    QV::Test::RecordingCoupling coupling;
    ImageLoaderRegistry registry(ImageLoaderRegistry::Contents::Empty);
    NoWindows windows;
    // The installed pointer refers to a local, so it is cleared at the end, before that local goes
    // away.
    InstallImageStateWindows(&windows);
    ImageState document(coupling, coupling, coupling, coupling, registry);
    document.OpenImage(Photo(3000, 2000), L"/pictures/photo.jpg");
    NoHost host;
    NoFrameParent parent;
    PictureOfInterest picture;
    FlickrPhoto photo;
    photo.title = L"Interesting";
    picture.SetPicture(photo, Photo(240, 160));
    {
        // The inner scope destroys the view while the document, host, parent and picture it refers
        // to still exist, and before the windows are uninstalled.
        View view(host, document, parent, picture);
        view.OnCreate(nullptr);
        view.OnSize(kWidth, kHeight);
        // Fitting needs the client size, so it follows OnSize.
        view.OnCommand(CImageWindowBase::kFitToWindow);
        view.info.Update();
        view.flickr.Update();
        view.start.Refresh();
        view.LayoutFrames();
        ShowFully(view);
        MemoryDrawTarget target(kWidth, kHeight);
        for (auto _ : state) {
            // Made anew in each pass, so its creation counts towards the repaint time.
            CRender render;
            render.CreateFromClipBox(target);
            render.Fill(nullptr, RenderColors.Background);
            view.RenderImage(render);
            FrameVisitorErase erase(render);
            view.VisitFrames(erase);
            FrameVisitorRender draw(render);
            view.VisitFrames(draw);
            render.BlitToTarget();
            benchmark::DoNotOptimize(target.GetPixel(kWidth / 2, kHeight / 2));
        }
    }
    InstallImageStateWindows(nullptr);
}

// The same page scaled by cairo into the displayed rectangle of a surface of
// the window's size, after the same background fill.
void BM_CairoScaledPaint(benchmark::State& state)
{
    Image image = Photo(3000, 2000);
    const Page& page = image.Pages[0];
    // Cairo uses the page's memory without copying it, so the image must outlive this surface.
    cairo_surface_t* source = cairo_image_surface_create_for_data(page.GetBits(), CAIRO_FORMAT_RGB24, 3000, 2000,
                                                                  static_cast<int>(page.GetStride()));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0.19, 0.19, 0.19);
        cairo_paint(cr);
        // Without the save and restore, each pass would add its translation and scale to those of
        // the pass before.
        cairo_save(cr);
        cairo_translate(cr, (kWidth - 1620) / 2.0, 0);
        // The negative scale flips the picture vertically: with the next translation, source row y
        // lands at 0.54 × (2000 − y), so row 0 goes to 1080 and row 2000 to 0. Across, x lands at
        // 150 + 0.54 × x.
        cairo_scale(cr, 1620.0 / 3000, -1080.0 / 2000);
        cairo_translate(cr, 0, -2000);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter belongs to the pattern that the line above has just created, so it must be
        // set again after each change of source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        // Completes pending drawing before the pixels are accessed directly.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}

BENCHMARK(BM_ImageWindowRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoScaledPaint)->Unit(benchmark::kMillisecond);

} // namespace
