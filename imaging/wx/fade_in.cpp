/*
 * Blends one picture of a window into another in a child window that drives itself with a one-shot
 * timer. FadeIn ends a layer still running, captures the new picture and creates the next layer,
 * which from then on manages its own life. Each step blends, paints at once and books the
 * following step, until the schedule refuses one and the layer hides and destroys itself. No list
 * of fades is kept: a running one is found among the window's children.
 */
#include "imaging/wx/fade_in.h"

#include <algorithm>
#include <memory>

#include <wx/dcclient.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "base/wx/window_picture.h"
#include "imaging/fade_schedule.h"
#include "imaging/offscreen_dc.h"
#include "imaging/wx/window_snapshot.h"
#include "imaging/wx/wx_draw_target.h"
#include "platform/tick_count.h"

namespace QV {
namespace {

// A child window over the faded window's client area that shows the blend.
// It owns both pictures, so the snapshot may go as soon as FadeIn returns.
class FadeLayer : public wxWindow {
public:
    FadeLayer(wxWindow& window, OffscreenDC& oldPicture, std::unique_ptr<OffscreenDC> newPicture,
              const FadeSchedule& schedule)
        : m_shown(nullptr, &newPicture->GetRect()), m_new(std::move(newPicture)), m_schedule(schedule)
    {
        const RECT& rect = m_new->GetRect();
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Create(&window, wxID_ANY, wxPoint(rect.left, rect.top),
               wxSize(rect.right - rect.left, rect.bottom - rect.top), wxBORDER_NONE);
        SetCursor(window.GetCursor());
        m_shown.CopyFrom(oldPicture);
        Bind(wxEVT_PAINT, &FadeLayer::OnPaint, this);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
        for (const wxEventTypeTag<wxMouseEvent>& type :
             {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
              wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
              wxEVT_MOUSEWHEEL})
            Bind(type, &FadeLayer::OnMouse, this);
        Raise();
        Step();
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool IsFinished() const { return m_finished; }

    // Hides the layer and repaints the window below; the layer goes once the
    // event that ended it has been handled.
    void Finish()
    {
        if (m_finished)
            return;
        // Set at once because the layer stays among the parent's children until it is destroyed,
        // and RunningFade must skip it in the meantime.
        m_finished = true;
        m_timer.Stop();
        Hide();
        GetParent()->Refresh(true);
        // Deletion is deferred because Finish can be reached from the layer's own timer handler,
        // or even from its constructor when the first Step is refused.
        CallAfter([this] { Destroy(); });
    }

private:
    void Step()
    {
        const DWORD start = Platform::GetTickCount();
        if (!m_schedule.BeginStep(start)) {
            Finish();
            return;
        }
        FadeStep(m_shown, *m_new);
        Refresh(false);
        // Paints now rather than at the next idle moment, so the time spent painting is included
        // when the wait is worked out.
        Update();
        const DWORD wait = m_schedule.GetWait(start, Platform::GetTickCount());
        // One shot per step keeps slow steps from piling up; the wait is held to at least 1 ms.
        m_timer.StartOnce(static_cast<int>(std::max<DWORD>(wait, 1)));
    }

    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const RECT& rect = m_shown.GetRect();
        RenderSurface& surface = m_shown.GetRender().GetSurface();
        WxDrawTarget target(dc);
        target.BitBlt(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, surface.GetBits(),
                      surface.GetWidth());
    }

    // The window below takes the mouse as if the layer were not there.
    void OnMouse(wxMouseEvent& event)
    {
        wxWindow* window = GetParent();
        wxMouseEvent forwarded(event);
        forwarded.SetEventObject(window);
        forwarded.SetId(window->GetId());
        // Converts from the layer's coordinates to the parent's: (5, 5) on a layer at (10, 20)
        // becomes (15, 25).
        forwarded.SetPosition(event.GetPosition() + GetPosition());
        window->GetEventHandler()->ProcessEvent(forwarded);
    }

    // Must stay declared before m_new: members are initialised in this order, and m_shown reads
    // the rectangle through newPicture before that pointer is moved away.
    OffscreenDC m_shown;
    std::unique_ptr<OffscreenDC> m_new;
    FadeSchedule m_schedule;
    wxTimer m_timer;
    bool m_finished = false;
};

FadeLayer* RunningFade(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        auto* layer = dynamic_cast<FadeLayer*>(child);
        if (layer != nullptr && !layer->IsFinished())
            return layer;
    }
    return nullptr;
}

} // namespace

void FadeIn(WindowSnapshot& snapshot)
{
    const RECT rect = snapshot.GetRect();
    if (IsRectEmpty(rect))
        return;
    wxWindow& window = snapshot.GetWindow();
    // Taken before the new picture is drawn, so a slow capture uses up part of the fade's time.
    const FadeSchedule schedule(Platform::GetTickCount(), GetDisplayRefreshRate(window));
    // An earlier layer would otherwise be part of the new picture.
    if (FadeLayer* running = RunningFade(window))
        running->Finish();
    auto newPicture = std::make_unique<OffscreenDC>(nullptr, &rect);
    // Without a new picture there is nothing to blend to, so the window is simply repainted.
    if (!PrintWindow(window, *newPicture)) {
        window.Refresh(true);
        return;
    }
    // The parent window owns the layer as its child, so no pointer is kept here.
    new FadeLayer(window, snapshot.GetOffscreen(), std::move(newPicture), schedule);
}

bool IsFading(wxWindow& window) { return RunningFade(window) != nullptr; }

} // namespace QV
