#include "browser/wx/image_navigation_wx.h"
#include "browser/wx/image_window_wx.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/process_globals.h"
#include "base/wx/wait_for.h"
#include "browser/frame_image_info.h"
#include "browser/image_overlays.h"
#include "browser/image_state.h"
#include "tests/base/wx/save_screenshot.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/landscape_image.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/tool_button_rects.h"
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
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAdvancedImageDetails = true; });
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
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
    }

    bool Laid() { return view->bar.rect.right > 0 && view->GetClientSize().GetWidth() > 100; }

    QV::Test::ImageStateCoupling coupling;
    std::unique_ptr<ImageLoaderRegistry> registry = QV::Test::MakeSteerableRegistry();
    QV::Test::FakeImageStateWindows windows;
    ImageState state{coupling, coupling, coupling, coupling, *registry};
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
    const wxWeakRef<ImageNavigationPopup> popup =
        CImageNavigation<ImageView>::Run(*view, RECT{origin.x, origin.y, origin.x + 20, origin.y + 20});
    ASSERT_TRUE(popup);
    const RECT place = popup->GetLayout().popup;
    EXPECT_EQ(place.right - place.left, 160);
    EXPECT_EQ(place.bottom - place.top, 110);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return popup->IsShown(); }));
    EXPECT_TRUE(popup->HasCapture());
    QV::Test::SaveScreenshot(*popup, "image_navigation.png");
    popup->DragTo(POINT{1000, 1000});  // far beyond: the window scrolls to its far border
    EXPECT_EQ(view->scroll.x, view->extent.cx - view->client.cx);
    EXPECT_EQ(view->scroll.y, view->extent.cy - view->client.cy);
    const RECT v = popup->GetLayout().viewport;
    EXPECT_EQ(v.right, 160);
    EXPECT_EQ(v.bottom, 110);
    popup->PostClose();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !popup; }));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

// The popup opened over an image window, driven by the events the toolkit
// would send it while the mouse is held.
class CImageNavigationTest : public ImageWindowWxTest {
protected:
    void SetUp() override { ASSERT_TRUE(QV::Test::WaitFor([&] { return Laid(); })); }
    void TearDown() override
    {
        if (popup) {
            popup->PostClose();
            EXPECT_TRUE(QV::Test::WaitFor([&] { return !popup; }));
        }
    }

    void Open(const RECT& anchor)
    {
        popup = CImageNavigation<ImageView>::Run(*view, anchor);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return popup->IsShown(); }));
    }
    void OpenInTheMiddle()
    {
        const wxPoint middle = view->ClientToScreen(wxPoint(400, 300));
        Open(RECT{middle.x, middle.y, middle.x + 20, middle.y + 20});
    }
    void Mouse(wxEventType type, int x, int y)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(popup.get());
        popup->GetEventHandler()->ProcessEvent(event);
    }
    // A key as the toolkit hands it: first as the hook of the focused window's frame.
    bool Press(int keyCode)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.SetEventObject(view);
        return view->GetEventHandler()->ProcessEvent(key);
    }
    bool Gone() { return !popup && wxWindow::GetCapture() == nullptr; }

    wxWeakRef<ImageNavigationPopup> popup;
};

TEST_F(CImageNavigationTest, NearAScreenCornerThePopupStaysOnTheScreen)
{
    const wxSize screen = wxGetDisplaySize();
    const struct {
        const char* name;
        RECT anchor;
    } cases[] = {
        {"top-left", {-5, -5, 15, 15}},
        {"top-right", {screen.x - 15, -5, screen.x + 5, 15}},
        {"bottom-left", {-5, screen.y - 15, 15, screen.y + 5}},
        {"bottom-right", {screen.x - 15, screen.y - 15, screen.x + 5, screen.y + 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.anchor);
        const wxRect shown = popup->GetScreenRect();
        EXPECT_EQ(shown.GetSize(), wxSize(160, 110));
        EXPECT_TRUE(wxRect(screen).Contains(shown)) << shown.x << "," << shown.y;
        // Flush with the corner the anchor is in.
        EXPECT_EQ(shown.x == 0, c.anchor.left < 0);
        EXPECT_EQ(shown.GetRight() == screen.x - 1, c.anchor.right > screen.x);
        EXPECT_EQ(shown.y == 0, c.anchor.top < 0);
        EXPECT_EQ(shown.GetBottom() == screen.y - 1, c.anchor.bottom > screen.y);
        Mouse(wxEVT_LEFT_UP, 10, 10);
        ASSERT_TRUE(QV::Test::WaitFor([&] { return Gone(); }));
    }
}

TEST_F(CImageNavigationTest, DraggingPastTheEdgeStopsThereAndTheWindowScrollsToTheBorder)
{
    OpenInTheMiddle();
    const SIZE far{view->extent.cx - view->client.cx, view->extent.cy - view->client.cy};
    const RECT opened = popup->GetLayout().viewport;
    const SIZE rest{160 - (opened.right - opened.left), 110 - (opened.bottom - opened.top)};
    const struct {
        const char* name;
        int x, y;
        POINT scroll;
        POINT viewport;  // its top-left in the popup
    } cases[] = {
        {"past the bottom-right", 5000, 5000, {far.cx, far.cy}, {rest.cx, rest.cy}},
        {"past the top-left", -5000, -5000, {0, 0}, {0, 0}},
        {"past the top-right", 5000, -5000, {far.cx, 0}, {rest.cx, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse(wxEVT_MOTION, c.x, c.y);
        EXPECT_EQ(view->scroll.x, c.scroll.x);
        EXPECT_EQ(view->scroll.y, c.scroll.y);
        const RECT v = popup->GetLayout().viewport;
        EXPECT_EQ(v.left, c.viewport.x);
        EXPECT_EQ(v.top, c.viewport.y);
        EXPECT_EQ(v.right - v.left, opened.right - opened.left);
    }
    // The release closes it where the drag left the window.
    Mouse(wxEVT_LEFT_UP, 5000, -5000);
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Gone(); }));
    EXPECT_EQ(view->scroll.x, far.cx);
    EXPECT_EQ(view->scroll.y, 0);
}

TEST_F(CImageNavigationTest, EscapeClosesItAndTheWindowStaysWhereTheDragPutIt)
{
    OpenInTheMiddle();
    // The viewport's top-left to (30, 20) of the popup.
    const POINT offset = popup->GetLayout().grabOffset;
    Mouse(wxEVT_MOTION, 30 - offset.x, 20 - offset.y);
    ASSERT_EQ(popup->GetLayout().viewport.left, 30);
    const POINT dragged = view->scroll;
    ASSERT_GT(dragged.x, 0);
    // Other keys do nothing while it is open: they go neither to it nor to the window.
    EXPECT_TRUE(Press(WXK_RIGHT));
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_TRUE(Press(WXK_ESCAPE));
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Gone(); }));
    EXPECT_EQ(view->scroll.x, dragged.x);
    EXPECT_EQ(view->scroll.y, dragged.y);
    // Closed, it no longer takes the keys.
    EXPECT_FALSE(Press(WXK_ESCAPE));
}

TEST_F(CImageNavigationTest, AnotherWindowTakingTheMouseClosesIt)
{
    OpenInTheMiddle();
    auto* other = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(20, 20));
    other->CaptureMouse();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return popup && popup->IsClosed(); }));
    EXPECT_FALSE(popup->IsShown());
    // The other window's press ends; the popup, closed, does not keep the mouse.
    other->ReleaseMouse();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Gone(); }));
    other->Destroy();
}

// A toolbar in the window, as the desktop's image windows could hold, with the
// navigation button at a known place.
class NavigationToolbar : public wxWindow, public QV::IToolButtonRects {
public:
    NavigationToolbar(wxWindow* parent, const wxRect& button) : wxWindow(parent, wxID_ANY), m_button(button) {}
    std::optional<wxRect> GetButtonScreenRect(UINT command) const override
    {
        if (command != CImageWindowBase::kNavigate)
            return std::nullopt;
        return m_button;
    }
    void DropDown(UINT command)
    {
        wxCommandEvent event(wxEVT_TOOL_DROPDOWN, QV::MenuIdOfCommand(command));
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }

private:
    wxRect m_button;
};

ImageNavigationPopup* FindPopup(wxWindow& owner)
{
    for (wxWindow* child : owner.GetChildren())
        if (auto* popup = dynamic_cast<ImageNavigationPopup*>(child))
            return popup;
    return nullptr;
}

TEST_F(CImageNavigationTest, TheNavigationButtonsDropDownOpensItCentredOverTheButton)
{
    const wxPoint at = view->ClientToScreen(wxPoint(500, 300));
    auto* toolbar = new NavigationToolbar(view, wxRect(at, wxSize(24, 22)));
    toolbar->DropDown(CImageWindowBase::kScaleUpToFit);  // another button's drop-down
    EXPECT_EQ(FindPopup(*view), nullptr);
    toolbar->DropDown(CImageWindowBase::kNavigate);
    popup = FindPopup(*view);
    ASSERT_TRUE(popup);
    const RECT place = popup->GetLayout().popup;
    EXPECT_EQ((place.left + place.right) / 2, at.x + 12);
    EXPECT_EQ((place.top + place.bottom) / 2, at.y + 11);
    popup->PostClose();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return Gone(); }));
    // Without an image nothing opens.
    state.ClearImage();
    toolbar->DropDown(CImageWindowBase::kNavigate);
    EXPECT_EQ(FindPopup(*view), nullptr);
    toolbar->Destroy();
}

} // namespace
