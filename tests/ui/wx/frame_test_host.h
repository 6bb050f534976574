// A frame host for window tests: a top-level window whose client area is one
// host window that paints its frames over the shared background, turns mouse
// events into frame walks, lays its frames out when its size changes and
// walks them with the timer every 50 ms while the window is shown, as the
// main window does for the active view. The commands the frames send arrive
// at the top-level window as menu events and are recorded there.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/utils.h>

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "base/wx/wait_for.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/wx_draw_target.h"
#include "ui/frames/frame_visitor.h"
#include "ui/frames/frame_window_impl.h"
#include "ui/wx/frame_parent.h"
#include "ui/wx/frame_window_events.h"
#include "ui/wx/tool_tip_window_impl.h"

namespace QV::Test {

class FrameTestHost : public wxWindow,
                      public FrameWindowImpl<FrameTestHost>,
                      public ToolTipWindowImpl<FrameTestHost> {
public:
    explicit FrameTestHost(wxWindow* owner) : wxWindow(owner, wxID_ANY), m_parent(this)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &FrameTestHost::OnPaint, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            LayoutFrames();
            Refresh();
            event.Skip();
        });
        // The host's own click handling, bound first: wx calls the handlers
        // bound later first, so the frames see the click before it.
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            unhandledClicks.push_back(POINT{event.GetX(), event.GetY()});
        });
        BindFrameWindowEvents(*this);
    }

    // The button-downs that no frame took.
    std::vector<POINT> unhandledClicks;

    IFrameParent& GetFrameParent() { return m_parent; }

    // The host's own re-layout: every frame hears of it, then all are placed again.
    void RelayoutFrames()
    {
        FrameVisitorActivate activate(this);
        VisitFrames(activate);
        LayoutFrames();
        Refresh(true);
    }

    // The number of timer walks so far.
    int GetTicks() const { return m_ticks; }

    void Tick()
    {
        ++m_ticks;
        FrameVisitorTimer timer;
        VisitFrames(timer);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        QV::WxDrawTarget target(dc);
        QV::CRender render;
        if (!render.CreateFromClipBox(target))
            return;
        render.Fill(nullptr, QV::RenderColors.Background);
        FrameVisitorErase erase(render);
        VisitFrames(erase);
        FrameVisitorRender draw(render);
        VisitFrames(draw);
        render.BlitToTarget();
    }

    FrameParent<FrameTestHost> m_parent;
    int m_ticks = 0;
};

class FrameTestWindow : public wxFrame {
public:
    // Without the host, a test puts its own frame host window in the client
    // area and gives the timer's work as onTick.
    explicit FrameTestWindow(bool withHost = true, wxSize size = wxSize(520, 440))
        : wxFrame(nullptr, wxID_ANY, "Frames", wxDefaultPosition, size)
    {
        host = withHost ? new FrameTestHost(this) : nullptr;
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!IsShown())
                return;
            if (host != nullptr)
                host->Tick();
            if (onTick)
                onTick();
        });
        m_timer.Start(50);
    }

    FrameTestHost* host;
    std::vector<int> commands;
    // Run on every tick while the window is shown, after the host's walk.
    std::function<void()> onTick;

private:
    wxTimer m_timer;
};

} // namespace QV::Test
