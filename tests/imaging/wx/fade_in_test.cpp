#include "imaging/wx/fade_in.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "base/wx/wait_for.h"

#include "imaging/draw_target.h"
#include "imaging/wx/window_snapshot.h"
#include "imaging/pixel_fixtures.h"

namespace {

using namespace QV;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

// A window that paints itself in one colour, in a frame shown for the test.
class Canvas : public wxWindow {
public:
    Canvas(wxWindow* parent, const wxSize& size) : wxWindow(parent, wxID_ANY, wxPoint(0, 0), size)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(colour));
            dc.Clear();
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { clickedAt = event.GetPosition(); });
    }
    wxColour colour = *wxRED;
    wxPoint clickedAt = wxDefaultPosition;
};

class ShownCanvas {
public:
    explicit ShownCanvas(const wxSize& size) : m_frame(new wxFrame(nullptr, wxID_ANY, "Fade"))
    {
        // Inside a panel, which keeps the canvas's own size.
        canvas = new Canvas(new wxWindow(m_frame, wxID_ANY), size);
        m_frame->SetClientSize(wxSize(120, 80));
        m_frame->Show();
        EXPECT_TRUE(QV::Test::WaitFor([this] { return canvas->IsShownOnScreen(); })) << "the frame never showed";
    }
    ~ShownCanvas()
    {
        // Gone at the toolkit's next idle time, before the next test's windows.
        const wxWeakRef<wxFrame> frame(m_frame);
        m_frame->Destroy();
        EXPECT_TRUE(QV::Test::WaitFor([&] { return frame == nullptr; })) << "the frame was never destroyed";
    }
    Canvas* canvas;

private:
    wxFrame* m_frame;
};

// The centre of what the canvas shows now, the layer of a fade included.
uint32_t ShownCentre(Canvas& canvas)
{
    WindowSnapshot now(canvas);
    RenderSurface& surface = now.GetOffscreen().GetRender().GetSurface();
    return QV::Test::PixelAt(surface, surface.GetWidth() / 2, surface.GetHeight() / 2) & 0xFFFFFF;
}

TEST(WindowSnapshot, HoldsWhatTheWindowDraws)
{
    ShownCanvas shown(wxSize(40, 30));
    WindowSnapshot snapshot(*shown.canvas);
    EXPECT_EQ(snapshot.GetRect().right, 40);
    EXPECT_EQ(snapshot.GetRect().bottom, 30);
    RenderSurface& surface = snapshot.GetOffscreen().GetRender().GetSurface();
    EXPECT_EQ(QV::Test::PixelAt(surface, 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(QV::Test::PixelAt(surface, 39, 29) & 0xFFFFFF, 0xFF0000u);
}

TEST(FadeIn, AnEmptyClientAreaFadesNothing)
{
    ShownCanvas shown(wxSize(0, 0));
    WindowSnapshot snapshot(*shown.canvas);
    EXPECT_TRUE(IsRectEmpty(snapshot.GetRect()));
    FadeIn(snapshot);
    EXPECT_FALSE(IsFading(*shown.canvas));
}

// The fade's pace (20 steps, none begun after 500 ms) is FadeSchedule's, shown
// with a clock of the test's own; here the timer runs it to its end.
TEST(FadeIn, BlendsTowardTheNewPictureAndEndsWithTheNewPicture)
{
    ShownCanvas shown(wxSize(40, 30));
    Canvas& canvas = *shown.canvas;
    {
        WindowSnapshot snapshot(canvas);
        canvas.colour = *wxBLUE;
        FadeIn(snapshot);
    }
    ASSERT_TRUE(IsFading(canvas));
    // The first step at once: a quarter of the way from red to blue.
    EXPECT_EQ(ShownCentre(canvas), 0xBF0040u);

    // The mouse reaches the window through the layer.
    wxWindow* layer = canvas.GetChildren().back();
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(wxPoint(5, 6));
    layer->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(canvas.clickedAt, wxPoint(5, 6));

    ASSERT_TRUE(QV::Test::WaitFor([&] { return !IsFading(canvas); })) << "the fade never ended";
    EXPECT_TRUE(QV::Test::WaitFor([&] { return canvas.GetChildren().empty(); })) << "the layer stayed";
    EXPECT_EQ(ShownCentre(canvas), 0x0000FFu);
}

TEST(FadeIn, ASecondFadeEndsTheFirst)
{
    ShownCanvas shown(wxSize(40, 30));
    Canvas& canvas = *shown.canvas;
    {
        WindowSnapshot snapshot(canvas);
        canvas.colour = *wxBLUE;
        FadeIn(snapshot);
    }
    {
        WindowSnapshot snapshot(canvas);
        EXPECT_EQ(QV::Test::PixelAt(snapshot.GetOffscreen().GetRender().GetSurface(), 0, 0) & 0xFFFFFF, 0xBF0040u)
            << "the old picture is what the first fade shows";
        canvas.colour = *wxGREEN;
        FadeIn(snapshot);
    }
    int running = 0;
    for (wxWindow* child : canvas.GetChildren())
        running += child->IsShown();
    EXPECT_EQ(running, 1);
    // Green (0, 255, 0) a quarter of the way over (191, 0, 64).
    EXPECT_EQ(ShownCentre(canvas), 0x8F4030u);
}

} // namespace
