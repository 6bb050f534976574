#include "browser/wx/image_window_wx.h"
#include "browser/wx/image_navigation_wx.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

#include "base/process_globals.h"
#include "base/wx/wait_for.h"
#include "browser/frame_image_info.h"
#include "browser/image_overlays.h"
#include "browser/image_state.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "ui/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/tool_tip_window_impl.h"

namespace {

using namespace QV;

// An image view as the image pane will be: the image window over a wx
// window, with the pane's button bar, the information panel and the navigator.
class ImageView : public wxWindow,
                  public CImageWindowImpl<ImageView>,
                  public FrameWindowImpl<ImageView>,
                  public ToolTipWindowImpl<ImageView> {
public:
    static constexpr bool kCycleScaleOnDoubleClick = false;

    ImageView(wxWindow* owner, ImageState& state)
        : wxWindow(owner, wxID_ANY),
          CImageWindowImpl<ImageView>(m_host, state, m_parent),
          m_host(this),
          m_parent(this),
          bar(&m_parent, *this),
          info(&m_parent, state)
    {
        AddFrame(info);
        AddFrame(bar);
        BindImageWindowEvents(*this);
        OnCreate(nullptr);
        info.Update();
        UpdateScaleFrames();
    }

    WxImageWindowHost& GetImageWindowHost() { return m_host; }
    IFrameParent& GetFrameParent() { return m_parent; }
    void Render(wxDC& dc) { PaintImageWindow(*this, dc); }
    void RelayoutFrames()
    {
        FrameVisitorActivate activate(this);
        VisitFrames(activate);
        LayoutFrames();
        Refresh(true);
    }
    void UpdateScaleFrames()
    {
        bar.scale.Update();
        GetNavigator().visible = HasImage() && CanPan();
    }
    void OnKeyDown(UINT key) { HandleImageKey(key); }

private:
    WxImageWindowHost m_host;
    FrameParent<ImageView> m_parent;

public:
    FrameImageCtrl<ImageView> bar;
    FrameImageInfo info;
};

class ImageWindowWxTest : public ::testing::Test {
protected:
    ImageWindowWxTest() : m_saved(g_Application.Settings())
    {
        g_ImageWindowFlags = ImageWindowFlags{};
        g_Application.Settings().ShowAdvancedImageDetails = true;
        QV::CRender::RefreshColors();
        state.OpenImage(QV::Test::Landscape(1600, 1100), L"/pictures/lake.jpg");
        frame = new wxFrame(nullptr, wxID_ANY, "Image", wxDefaultPosition, wxSize(900, 640));
        view = new ImageView(frame, state);
        frame->Show();
    }
    ~ImageWindowWxTest() override
    {
        view->OnDestroy();
        frame->Destroy();
        wxYield();
        g_Application.Settings() = m_saved;
    }

    bool Laid() { return view->bar.rect.right > 0 && view->GetClientSize().GetWidth() > 100; }

    QV::Test::ImageStateCoupling coupling;
    std::unique_ptr<ImageLoaderRegistry> registry = QV::Test::MakeSteerableRegistry();
    QV::Test::FakeImageStateWindows windows;
    ImageState state{coupling, *registry};
    wxFrame* frame;
    ImageView* view;

private:
    ApplicationSettings m_saved;
};

TEST_F(ImageWindowWxTest, APhotoWithItsOverlaysAndPanels)
{
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Laid(); }));
    // Larger than the window at 100 %: scrolled to its middle, the navigator shown.
    EXPECT_TRUE(view->CanPan());
    EXPECT_TRUE(view->GetNavigator().visible);
    // The bar hovered and grown, as the mouse over it would leave it.
    const RECT bar = view->bar.rect;
    view->OnMouseMove(POINT{bar.right - 10, bar.bottom - 10});
    view->bar.OnTimer();
    view->bar.OnTimer();
    EXPECT_EQ(view->bar.opacity.value, 240);
    view->ScrollTo(400, 250);
    view->selection = RECT{900, 500, 1300, 800};
    view->Refresh();
    view->Update();
    QV::Test::SaveScreenshot(*view, "image_window.png");

    // The picture: the image fills the client, the panels are drawn over it.
    const wxSize size = view->GetClientSize();
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size.GetWidth()) * size.GetHeight());
    ASSERT_TRUE(PrintWindowClient(*view, pixels.data(), size.GetWidth(), size.GetHeight(), size.GetWidth()));
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * size.GetWidth() + x] & 0xFFFFFF; };
    const RECT nav = view->GetNavigator().rect;
    // The navigator's picture differs from the image beside it (it shows the whole image small).
    EXPECT_NE(at(nav.left - 20, nav.top + 20), at(nav.left + 3, nav.top + 3));
    // Where no panel lies, the image shows: not the background colour.
    EXPECT_NE(at(size.GetWidth() / 2, size.GetHeight() / 2), QV::RenderColors.Background & 0xFFFFFF);
}

TEST_F(ImageWindowWxTest, OutlinesShowWhatAnXorWouldLeave)
{
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Laid(); }));
    WxImageWindowHost& host = view->GetImageWindowHost();
    g_ImageWindowFlags.controlDown = true;  // a new selection even where the image can be dragged
    view->OnLButtonDown(POINT{400, 300});
    view->OnMouseMove(POINT{490, 360});
    using Outlines = std::set<std::tuple<int, int, int, int>>;
    EXPECT_EQ(host.GetVisibleOutlines(), (Outlines{{400, 300, 490, 360}, {430, 320, 460, 340}}));
    view->OnLButtonUp(POINT{490, 360});
    EXPECT_TRUE(host.GetVisibleOutlines().empty());  // the full repaint draws the selection
    EXPECT_FALSE(IsRectEmpty(view->selection));
    EXPECT_FALSE(view->HasCapture());
}

TEST_F(ImageWindowWxTest, TheWindowsEventsReachTheImageWindow)
{
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Laid(); }));
    view->ScrollTo(100, 100);
    // The image is wider than high: the wheel scrolls across.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    view->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(view->scroll.x, 160);
    EXPECT_EQ(view->scroll.y, 100);
    // A double-click fits the image; the bar's link shows it.
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    view->GetEventHandler()->ProcessEvent(twice);
    EXPECT_EQ(view->GetScale().GetMode(), ImageScale::Fit);
    EXPECT_EQ(view->bar.scale.link.text, L"Fit");
    EXPECT_FALSE(view->CanPan());
    EXPECT_FALSE(view->GetNavigator().visible);
    // A resize lays the image out again.
    frame->SetClientSize(700, 500);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return view->client.cx == view->GetClientSize().GetWidth() && view->client.cx < 800; }));
    EXPECT_LE(view->displayed.cx, view->client.cx);
}

TEST_F(ImageWindowWxTest, TheNavigationPopupShowsTheImageSmallAndScrollsTheWindowLive)
{
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Laid(); }));
    const wxPoint origin = view->ClientToScreen(wxPoint(400, 300));
    auto* popup = new ImageNavigationPopup(view, *view, state.GetPreviewImage(),
                                           RECT{origin.x, origin.y, origin.x + 20, origin.y + 20});
    const RECT place = popup->GetLayout().popup;
    EXPECT_EQ(place.right - place.left, 160);
    EXPECT_EQ(place.bottom - place.top, 110);
    popup->Open();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return popup->IsShown(); }));
    QV::Test::SaveScreenshot(*popup, "image_navigation.png");
    popup->DragTo(POINT{1000, 1000});  // far beyond: the window scrolls to its far border
    EXPECT_EQ(view->scroll.x, view->extent.cx - view->client.cx);
    EXPECT_EQ(view->scroll.y, view->extent.cy - view->client.cy);
    const RECT v = popup->GetLayout().viewport;
    EXPECT_EQ(v.right, 160);
    EXPECT_EQ(v.bottom, 110);
    popup->Finish();
    EXPECT_TRUE(popup->IsFinished());
    EXPECT_FALSE(popup->HasCapture());
    popup->RunLoop();  // finished already: returns at once
    popup->Destroy();
}

} // namespace
