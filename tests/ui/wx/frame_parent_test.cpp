#include "ui/wx/frame_parent.h"

#include <gtest/gtest.h>

#include <vector>

#include <wx/event.h>

#include "ui/wx/frame_test_host.h"

namespace {

using QV::Test::FrameTestWindow;
using QV::Test::WaitFor;

// A frame that sends its command from inside the button-up walk and notes
// whether the command had arrived by the time the send returned.
class SendingFrame : public Frame {
public:
    SendingFrame(IFrameParent* parent, const std::vector<int>& commands) : Frame(parent), m_commands(commands) {}

    // Places a child window of the host, when it has one, below itself.
    void Layout(WindowPosList& list, QV::CRender&, const RECT& available) override
    {
        rect = RECT{available.left, available.top, available.left + 50, available.top + 20};
        if (child != nullptr)
            IFrameParent::AddWindowPos(list, child, RECT{rect.left, rect.bottom, rect.right + 30, rect.bottom + 40});
    }
    void OnLButtonUp(const POINT& point) override
    {
        if (!QV::PtInRect(rect, point))
            return;
        parent->SendCommand(40101);
        arrivedDuringWalk = !m_commands.empty();
    }

    bool arrivedDuringWalk = false;
    wxWindow* child = nullptr;

private:
    const std::vector<int>& m_commands;
};

class FrameParentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new FrameTestWindow();
        frame = new SendingFrame(&window->host->GetFrameParent(), window->commands);
        window->host->AddFrame(*frame);
        window->Show();
        ASSERT_TRUE(WaitFor([&] { return window->host->GetClientSize().GetWidth() > 100; }));
        window->host->LayoutFrames();
    }
    void TearDown() override
    {
        // At once, not at the next idle time: the window must not paint the
        // frame after it is gone.
        delete window;
        delete frame;
    }

    void Post(wxEventType type, int x, int y)
    {
        auto* event = new wxMouseEvent(type);
        event->SetPosition(wxPoint(x, y));
        event->SetEventObject(window->host);
        wxQueueEvent(window->host, event);
    }

    FrameTestWindow* window = nullptr;
    SendingFrame* frame = nullptr;
};

// The command reaches the top-level window from the event queue, after the
// walk that sent it has ended.
TEST_F(FrameParentTest, SendCommandReturnsBeforeTheCommandRuns)
{
    EXPECT_EQ(frame->rect.left, 4);
    Post(wxEVT_LEFT_UP, 10, 10);
    ASSERT_TRUE(WaitFor([&] { return !window->commands.empty(); }));
    EXPECT_FALSE(frame->arrivedDuringWalk);
    EXPECT_EQ(window->commands, std::vector<int>{40101});
}

TEST_F(FrameParentTest, ChildWindowsTakeThePlacesTheLayoutFound)
{
    frame->child = new wxWindow(window->host, wxID_ANY, wxPoint(300, 300), wxSize(5, 5));
    window->host->LayoutFrames();
    EXPECT_EQ(frame->child->GetPosition(), wxPoint(4, 24));
    EXPECT_EQ(frame->child->GetSize(), wxSize(80, 40));
}

TEST_F(FrameParentTest, TheTimerWalksTheFramesWhileTheWindowIsShown)
{
    const int ticks = window->host->GetTicks();
    ASSERT_TRUE(WaitFor([&] { return window->host->GetTicks() > ticks + 1; }));
}

TEST_F(FrameParentTest, GivesTheClientAreaAndNothingBeforeTheWindowExists)
{
    RECT client{1, 1, 1, 1};
    window->host->GetFrameParent().GetClientRect(client);
    const wxSize size = window->host->GetClientSize();
    EXPECT_EQ(client.right, size.GetWidth());
    EXPECT_EQ(client.bottom, size.GetHeight());

    struct Unmade : wxWindow {
        void RelayoutFrames() { ++relayouts; }
        void ActivateToolTip(bool) {}
        int relayouts = 0;
    } unmade;
    FrameParent<Unmade> parent(&unmade);
    EXPECT_EQ(parent.GetHwnd(), nullptr);
    parent.GetClientRect(client);
    EXPECT_EQ(client.right, 0);
    parent.InvalidateRect(RECT{0, 0, 10, 10}, true);
    parent.Relayout();
    parent.SendCommand(40101);
    EXPECT_EQ(unmade.relayouts, 0);
}

} // namespace
