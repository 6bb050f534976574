#include "ui/wx/controls/logo_window.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "base/wx/drawn_window.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "base/wx/wait_for.h"
#include "imaging/render.h"
#include "imaging/wx/image_list_draw.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <gdk/gdkx.h>

namespace {

// Keeps a window's contents in a pixmap of its own for as long as it lives.
// Window tests share one display, and a part of a window that another
// program's window covers holds no contents at all: what is drawn there is
// lost, and reading it back gives whatever the server has. Redirected, the
// window is drawn into and read from its own pixmap, whatever lies over it.
class RedirectedWindowContents {
public:
    RedirectedWindowContents(Display* display, Window window)
        : m_display(display), m_window(window)
    {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 2;
        m_redirected = XCompositeQueryExtension(display, &event, &error) != 0 &&
                       XCompositeQueryVersion(display, &major, &minor) != 0;
        if (m_redirected)
            XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
    }
    ~RedirectedWindowContents()
    {
        if (m_redirected)
            XCompositeUnredirectWindow(m_display, m_window, CompositeRedirectAutomatic);
    }
    RedirectedWindowContents(const RedirectedWindowContents&) = delete;
    RedirectedWindowContents& operator=(const RedirectedWindowContents&) = delete;

    bool IsRedirected() const { return m_redirected; }

private:
    Display* m_display;
    Window m_window;
    bool m_redirected = false;
};

class CLogoWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV::CRender::RefreshColors();
        frame = new wxFrame(nullptr, wxID_ANY, "logo", wxPoint(40, 40), wxSize(200, 120));
        logo = new CLogoWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(64, 40), animation);
        frame->Show();
        ASSERT_TRUE(QV::Test::WaitFor([&] { return logo->IsShownOnScreen(); }));
    }
    void TearDown() override { frame->Destroy(); }

    void Mouse(wxEventType type, CLogoWindow* onto = nullptr)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(10, 10));
        (onto != nullptr ? onto : logo)->GetEventHandler()->ProcessEvent(event);
    }
    // A logo that keeps the size it is made with (on a panel, which the
    // frame stretches instead): one pixel of its picture for each of its page.
    CLogoWindow* UnstretchedLogo()
    {
        auto* panel = new wxPanel(frame);
        auto* made = new CLogoWindow(panel, wxID_ANY, wxPoint(0, 0), wxSize(64, 40), animation);
        frame->SendSizeEvent();
        EXPECT_TRUE(QV::Test::WaitFor([&] { return made->IsShownOnScreen(); }));
        return made;
    }
    // Animates until the fade stands still; the number of steps.
    int FadeToRest()
    {
        int steps = 0;
        while (logo->GetFadeSpeed() != 0 && steps < 100) {
            logo->Animate();
            ++steps;
        }
        return steps;
    }

    ToolkitGlobalsScope globals;
    QV::LogoAnimation animation;
    wxFrame* frame = nullptr;
    CLogoWindow* logo = nullptr;
};

TEST_F(CLogoWindowTest, IsMadeGreyForItsClientSize)
{
    const QV::Page page = logo->GetLogo().GetFirstPage();
    EXPECT_EQ(page.GetFormat(), QV::PixelFormat8);
    // The size it was made with (the frame has stretched it since).
    EXPECT_EQ(page.GetWidth(), 64);
    EXPECT_EQ(page.GetHeight(), 40);
    EXPECT_EQ(page.GetPalette()[9], QV::LogoAnimation::PaletteEntry(9, 0));
    EXPECT_EQ(animation.GetPhases(), (std::array<uint8_t, 4>{1, 254, 3, 252}));
}

TEST_F(CLogoWindowTest, TheMouseFadesToColourInTenStepsAndBackToGreyInTwenty)
{
    Mouse(wxEVT_MOTION);
    EXPECT_TRUE(logo->IsTracking());
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
    EXPECT_EQ(FadeToRest(), 10);
    EXPECT_EQ(animation.GetLevel(), 20);
    EXPECT_EQ(logo->GetLogo().GetFirstPage().GetPalette()[9], QV::LogoAnimation::PaletteEntry(9, 20));

    // A second move without leaving starts nothing again.
    Mouse(wxEVT_MOTION);
    EXPECT_EQ(logo->GetFadeSpeed(), 0);

    Mouse(wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(logo->IsTracking());
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeOut);
    EXPECT_EQ(FadeToRest(), 20);
    EXPECT_EQ(animation.GetLevel(), 0);
}

TEST_F(CLogoWindowTest, LeavingWhileThumbnailsAreMadeKeepsTheColourUntilTheyEnd)
{
    logo->ThumbnailingStarted();
    EXPECT_TRUE(logo->IsBusy());
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
    Mouse(wxEVT_MOTION);
    Mouse(wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
    FadeToRest();
    EXPECT_EQ(animation.GetLevel(), 20);
    // A second start while busy changes nothing.
    logo->ThumbnailingStarted();
    EXPECT_EQ(logo->GetFadeSpeed(), 0);

    logo->ThumbnailingEnded();
    EXPECT_FALSE(logo->IsBusy());
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeOut);

    // Ending while the mouse is over the logo keeps fading in.
    logo->ThumbnailingStarted();
    Mouse(wxEVT_MOTION);
    logo->ThumbnailingEnded();
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
}

TEST_F(CLogoWindowTest, AHiddenLogoDoesNotMove)
{
    Mouse(wxEVT_MOTION);
    logo->Animate();
    const auto phases = animation.GetPhases();
    const int level = animation.GetLevel();
    frame->Hide();
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !logo->IsShownOnScreen(); }));
    for (int i = 0; i < 3; ++i)
        logo->Animate();
    EXPECT_EQ(animation.GetPhases(), phases);
    EXPECT_EQ(animation.GetLevel(), level);
    EXPECT_EQ(logo->GetFadeSpeed(), CLogoWindow::kFadeIn);
}

// The logo fills the window, grey at rest; once the mouse has faded it in part
// way its colours show. Counted in the top-left quarter, away from the icon
// in the middle.
TEST_F(CLogoWindowTest, ShowsGreyAtRestAndColoursOnceTheMouseFadesThemIn)
{
    const auto colouredInCorner = [](const QV::Test::DrawnWindow& drawn) {
        int coloured = 0;
        for (int y = 0; y < drawn.height / 4; ++y)
            for (int x = 0; x < drawn.width / 4; ++x)
                coloured += QV::Test::DrawnWindow::IsGrey(drawn.At(x, y)) ? 0 : 1;
        return coloured;
    };
    const QV::Test::DrawnWindow atRest = QV::Test::DrawWindow(*logo);
    ASSERT_GT(atRest.width, 8);
    EXPECT_EQ(colouredInCorner(atRest), 0);

    Mouse(wxEVT_MOTION);
    for (int i = 0; i < 6; ++i)
        logo->Animate();
    const QV::Test::DrawnWindow fading = QV::Test::DrawWindow(*logo);
    EXPECT_GT(colouredInCorner(fading), (fading.width / 4) * (fading.height / 4) / 2);
    QV::Test::SaveScreenshot(*logo, "logo.png");
}

// What the window shows is its page through the palette of the current
// level, pixel for pixel, with the icon laid over the middle.
TEST_F(CLogoWindowTest, ShowsItsPageThroughThePaletteOfTheLevel)
{
    CLogoWindow* shown = UnstretchedLogo();
    Mouse(wxEVT_MOTION, shown);
    for (int i = 0; i < 3; ++i)
        shown->Animate();
    ASSERT_EQ(animation.GetLevel(), 6);
    const QV::Page page = shown->GetLogo().GetFirstPage();
    QV::RenderSurface& picture = shown->GetPicture();
    ASSERT_EQ(picture.GetRect().right, 64);
    ASSERT_EQ(picture.GetRect().bottom, 40);
    const std::array<uint32_t, 256>& palette = QV::LogoAnimation::Palette(6);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool underIcon = x >= 24 && x < 40 && y >= 12 && y < 28;
            if (!underIcon && (picture.GetRow(y)[x] & 0xFFFFFF) != palette[page.GetRow(y)[x]])
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// Where window and page are of one size, the picture is what the general
// stretch of the page and the drawing of the theme's icon make, pixel for
// pixel.
TEST_F(CLogoWindowTest, AnUnstretchedPictureIsWhatTheStretchAndTheIconMake)
{
    CLogoWindow* shown = UnstretchedLogo();
    Mouse(wxEVT_MOTION, shown);
    for (int i = 0; i < 3; ++i)
        shown->Animate();
    const QV::Page page = shown->GetLogo().GetFirstPage();
    QV::CRender expected;
    ASSERT_TRUE(expected.Create(RECT{0, 0, 64, 40}, nullptr));
    expected.StretchPage(page.GetRect(), expected.GetRect(), page);
    for (const char* name : {"image-viewer", "image-x-generic"}) {
        const wxBitmap icon = wxArtProvider::GetBitmap(name, wxART_OTHER, wxSize(16, 16));
        if (icon.IsOk()) {
            QV::DrawListPicture(icon.ConvertToImage(), expected, 24, 12);
            break;
        }
    }
    QV::RenderSurface& picture = shown->GetPicture();
    ASSERT_EQ(picture.GetRect().right, 64);
    ASSERT_EQ(picture.GetRect().bottom, 40);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            differing += picture.GetRow(y)[x] == expected.GetSurface().GetRow(y)[x] ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

// A paint shows the picture of the last step, stretched over a window larger
// than the page.
TEST_F(CLogoWindowTest, PaintsThePictureOfTheLastStep)
{
    logo->Animate();
    const QV::Test::DrawnWindow drawn = QV::Test::DrawWindow(*logo);
    QV::RenderSurface& picture = logo->GetPicture();
    ASSERT_EQ(picture.GetRect().right, drawn.width);
    ASSERT_EQ(picture.GetRect().bottom, drawn.height);
    int differing = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            differing += drawn.At(x, y) == (picture.GetRow(y)[x] & 0xFFFFFF) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

// A step puts the picture straight onto the logo's own window: it leaves
// nothing there to repaint.
TEST_F(CLogoWindowTest, AStepLeavesNothingToRepaint)
{
    GdkWindow* own = logo->GTKGetDrawingWindow();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(gdk_window_has_native(own));
    // Whatever showing the frame left to paint is taken away first.
    if (cairo_region_t* pending = gdk_window_get_update_area(own))
        cairo_region_destroy(pending);
    for (int i = 0; i < 3; ++i)
        logo->Animate();
    cairo_region_t* pending = gdk_window_get_update_area(own);
    EXPECT_TRUE(pending == nullptr || cairo_region_is_empty(pending));
    if (pending != nullptr)
        cairo_region_destroy(pending);
}

// Each step's picture is on the logo's own window as the X server holds it,
// the second step's too (drawn with what the first kept).
TEST_F(CLogoWindowTest, EachStepsPictureIsOnTheLogosOwnWindow)
{
    GdkWindow* own = logo->GTKGetDrawingWindow();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(GDK_IS_X11_WINDOW(own));
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(own));
    const Window xid = gdk_x11_window_get_xid(own);
    const RedirectedWindowContents redirected(display, xid);
    ASSERT_TRUE(redirected.IsRedirected()) << "the display server has no Composite extension";
    for (int step = 0; step < 2; ++step) {
        logo->Animate();
        QV::RenderSurface& picture = logo->GetPicture();
        const int width = picture.GetRect().right;
        const int height = picture.GetRect().bottom;
        // A request with a reply: what the step sent is on its way first.
        XImage* shown = XGetImage(display, xid, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        ASSERT_NE(shown, nullptr);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += (XGetPixel(shown, x, y) & 0xFFFFFF) == (picture.GetRow(y)[x] & 0xFFFFFF) ? 0 : 1;
        XDestroyImage(shown);
        EXPECT_EQ(differing, 0) << "step " << step;
    }
}

} // namespace
