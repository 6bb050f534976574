#include "ui/wx/frame_window_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/event.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/save_screenshot.h"
#include "base/wx/toolkit_globals.h"
#include "imaging/wx/system_appearance.h"
#include "ui/frames/frame_array.h"
#include "ui/frames/frame_button_bar.h"
#include "ui/frames/frame_check_box.h"
#include "ui/frames/frame_delay.h"
#include "ui/frames/frame_text.h"
#include "ui/wx/frame_test_host.h"

namespace {

using QV::Test::FrameTestHost;
using QV::Test::FrameTestWindow;
using QV::Test::WaitFor;

constexpr int kPrevious = 40010;
constexpr int kNext = 40011;
constexpr int kDelete = 40012;
constexpr int kWithText = 40362;  // a command id that has a string

// The host with a button bar at its bottom-right corner and, above it, a
// panel-like stack of a title, a delay row, a check box and a link bar.
class FrameWindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDelay = g_Application.Settings().Delay;
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Delay = 5; });
        m_globals = std::make_unique<ToolkitGlobalsScope>();
        QV::RefreshRenderColors();
        window = new FrameTestWindow();
        IFrameParent* parent = &window->host->GetFrameParent();
        bar = std::make_unique<FrameButtonBar>(parent);
        bar->AddButton(kNext, 15);
        bar->AddButton(kDelete, 11);
        bar->AddButton(kPrevious, 6);
        bar->AddButton(kWithText, 13);
        stack = std::make_unique<FrameArray>(parent);
        stack->Adopt(std::make_unique<FrameTitle>(parent, L"Slide show"));
        stack->Adopt(std::make_unique<FrameDelay>(parent));
        stack->Adopt(std::make_unique<FrameCheckBox>(parent, &checked, L"Repeat"));
        auto* links = stack->Adopt(std::make_unique<FrameLinkBar>(parent));
        links->AddTextCommand(L"Open", 40020);
        links->AddTextCommand(L"Print", 40021);
        links->AddTextCommand(L"Mail", 40022);
        window->host->AddFrame(*stack);
        window->host->AddFrame(*bar);
        window->Show();
        ASSERT_TRUE(WaitFor([&] { return window->host->IsShownOnScreen() && bar->rect.right > 100; }));
    }

    void TearDown() override
    {
        // At once, not at the next idle time: the window must not paint the
        // frames after they are gone.
        delete window;
        bar.reset();
        stack.reset();
        m_globals.reset();
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Delay = m_savedDelay; });
    }

    void Post(wxEventType type, wxPoint point)
    {
        auto* event = new wxMouseEvent(type);
        event->SetPosition(point);
        event->SetEventObject(window->host);
        if (type == wxEVT_LEFT_DOWN)
            event->SetLeftDown(true);
        wxQueueEvent(window->host, event);
    }

    wxPoint Centre(const Frame& frame) const
    {
        return wxPoint((frame.rect.left + frame.rect.right) / 2, (frame.rect.top + frame.rect.bottom) / 2);
    }

    FrameButtonBar::FrameButton& Button(int index) const
    {
        return *static_cast<FrameButtonBar::FrameButton*>(bar->children.at(index));
    }

    FrameTestWindow* window = nullptr;
    std::unique_ptr<FrameButtonBar> bar;
    std::unique_ptr<FrameArray> stack;
    bool checked = true;

private:
    LONG m_savedDelay = 0;
    std::unique_ptr<ToolkitGlobalsScope> m_globals;
};

TEST_F(FrameWindowEventsTest, APressAndReleaseOverAButtonQueuesItsCommand)
{
    const wxSize client = window->host->GetClientSize();
    EXPECT_EQ(bar->rect.right, client.GetWidth() - 4);
    EXPECT_EQ(bar->rect.bottom, client.GetHeight() - 4);
    EXPECT_EQ(bar->rect.left, bar->rect.right - 80);

    const wxPoint centre = Centre(Button(1));
    Post(wxEVT_MOTION, centre);
    Post(wxEVT_LEFT_DOWN, centre);
    ASSERT_TRUE(WaitFor([&] { return Button(1).pressed; }));
    EXPECT_TRUE(Button(1).hover);
    EXPECT_TRUE(window->host->HasCapture());
    QV::Test::SaveScreenshot(*window->host, "frame_host_button_pressed.png");

    // On the display the tests share, a window of another test can take the
    // pointer between the press and the release: the press then ends, as it
    // should, and the release sends nothing. The click is made again until a
    // release finds the button pressed. Bound after the frames' handlers, this
    // one sees the release first.
    int releases = 0;
    bool pressedAtRelease = false;
    window->host->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++releases;
        pressedAtRelease = Button(1).pressed;
        event.Skip();
    });
    Post(wxEVT_LEFT_UP, centre);
    ASSERT_TRUE(WaitFor([&] { return releases == 1; }));
    for (int attempt = 1; !pressedAtRelease && attempt < 10; ++attempt) {
        Post(wxEVT_MOTION, centre);
        Post(wxEVT_LEFT_DOWN, centre);
        Post(wxEVT_LEFT_UP, centre);
        ASSERT_TRUE(WaitFor([&] { return releases == attempt + 1; }));
    }
    ASSERT_TRUE(pressedAtRelease);
    ASSERT_TRUE(WaitFor([&] { return !window->commands.empty(); }));
    EXPECT_EQ(window->commands, std::vector<int>{kDelete});
    EXPECT_FALSE(Button(1).pressed);
    EXPECT_FALSE(window->host->HasCapture());
}

// The capture taken by a press is lost to another window: the press ends
// and the release sends nothing.
TEST_F(FrameWindowEventsTest, LosingTheCaptureEndsThePress)
{
    const wxPoint centre = Centre(Button(0));
    Post(wxEVT_LEFT_DOWN, centre);
    ASSERT_TRUE(WaitFor([&] { return Button(0).pressed; }));
    window->host->ReleaseMouse();
    auto* lost = new wxMouseCaptureLostEvent(window->host->GetId());
    lost->SetEventObject(window->host);
    wxQueueEvent(window->host, lost);
    ASSERT_TRUE(WaitFor([&] { return !Button(0).pressed; }));
    Post(wxEVT_LEFT_UP, centre);
    // A command sent by the release would be queued behind this marker.
    window->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, 1));
    ASSERT_TRUE(WaitFor([&] { return !window->commands.empty(); }));
    EXPECT_EQ(window->commands, std::vector<int>{1});
}

// A click on a frame is taken by the frames; the host's own handler sees
// only clicks that no frame took.
TEST_F(FrameWindowEventsTest, OnlyClicksNoFrameTookReachTheHost)
{
    const auto& reached = window->host->unhandledClicks;
    Post(wxEVT_LEFT_DOWN, Centre(Button(2)));
    Post(wxEVT_LEFT_UP, Centre(Button(2)));
    Post(wxEVT_LEFT_DOWN, wxPoint(250, 300));
    Post(wxEVT_LEFT_UP, wxPoint(250, 300));
    ASSERT_TRUE(WaitFor([&] { return !reached.empty() && !window->commands.empty(); }));
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].x, 250);
    EXPECT_EQ(reached[0].y, 300);
    EXPECT_EQ(window->commands, std::vector<int>{kPrevious});
}

// Over a button the hand cursor shows and the button's command string is
// the tip; off it the arrow comes back and the tip goes.
TEST_F(FrameWindowEventsTest, CursorAndTooltipFollowTheHoveredButton)
{
    FrameTestHost& host = *window->host;
    Post(wxEVT_MOTION, Centre(Button(3)));
    ASSERT_TRUE(WaitFor([&] { return Button(3).hover; }));
    EXPECT_TRUE(host.GetCursor().IsSameAs(g_ToolkitGlobals.handCursor));
    EXPECT_TRUE(host.IsToolTipActive());
    EXPECT_EQ(host.GetToolTipText(), wxString(QV::Platform::LoadString(kWithText)));

    // A button without a string has no tip.
    Post(wxEVT_MOTION, Centre(Button(0)));
    ASSERT_TRUE(WaitFor([&] { return Button(0).hover; }));
    EXPECT_TRUE(host.GetToolTipText().empty());

    Post(wxEVT_MOTION, wxPoint(250, 300));
    ASSERT_TRUE(WaitFor([&] { return !Button(0).hover; }));
    EXPECT_TRUE(host.GetCursor().IsSameAs(g_ToolkitGlobals.arrowCursor));
    EXPECT_FALSE(host.IsToolTipActive());
    EXPECT_TRUE(host.GetToolTipText().empty());
}

} // namespace
