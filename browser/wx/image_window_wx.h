// The image window on a wx window: WxImageWindowHost fills IImageWindowHost
// (the tool cursors of the toolkit globals, a blank cursor while the idle
// cursor is hidden, the mouse capture, a Yes/No box), and keeps the focus
// rectangles the tools draw: GTK has no XOR drawing, so every outline drawn
// since the last full repaint is kept and toggled, and the paint draws what
// an XOR would show. BindImageWindowEvents<T> turns the window's events into
// the image window's handlers and the overlays' walks; PaintImageWindow<T>
// paints the client area as one bitmap: background, image, overlays, then the
// selection and the tools' outlines. A child toolbar's drop-down of the
// navigation button opens the navigation popup over the button. UI thread only.
#pragma once

#include <set>
#include <tuple>

#include <wx/dc.h>
#include <wx/dcbuffer.h>
#include <wx/event.h>
#include <wx/window.h>

#include "browser/image_window.h"
#include "browser/wx/image_navigation_wx.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/wx_draw_target.h"
#include "ui/frames/frame_visitor.h"
#include "ui/wx/controls/hot_key_ctrl.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/tool_button_rects.h"

class WxImageWindowHost : public IImageWindowHost {
public:
    // Follows the pointer's entering and leaving the window.
    explicit WxImageWindowHost(wxWindow* window);

    void GetClientRect(RECT& rect) override;
    void Invalidate(const RECT* rect) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void SetFocus() override;
    void SetCursor(ImageCursor cursor) override;
    void ShowCursor(bool show) override;
    bool GetCursorPos(POINT& point) override;
    bool IsCursorOver() override;
    void DrawFocusRect(const RECT& rect) override;
    DWORD GetTickCount() override;
    bool AskYesNo(const std::wstring& text) override;

    // While painting, outlines go straight onto the paint; they and the kept
    // ones are drawn by EndPaint as an XOR would leave them.
    void BeginPaint();
    void EndPaint(wxDC& dc);
    // The outlines an XOR would show now (tests).
    std::set<std::tuple<int, int, int, int>> GetVisibleOutlines() const;

private:
    using Outlines = std::set<std::tuple<int, int, int, int>>;
    static void Toggle(Outlines& outlines, const RECT& rect);

    wxWindow* m_window;
    // The pointer is inside the window, as its enter, leave and motion events
    // tell: asking the display on every tick would cost more than the rest
    // of the tick.
    bool m_pointerInside = false;
    ImageCursor m_cursor = ImageCursor::Arrow;
    bool m_cursorHidden = false;
    bool m_painting = false;
    Outlines m_kept;
    Outlines m_painted;
};

// T derives from wxWindow, CImageWindowImpl<T> and FrameWindowImpl<T>, and
// gives `WxImageWindowHost& GetImageWindowHost()`, `void RelayoutFrames()`
// and its painting, `void Render(wxDC&)`, which calls this with its background.
template <class T>
void PaintImageWindow(T& owner, wxDC& dc, COLORREF background = QV::RenderColors.Background)
{
    WxImageWindowHost& host = owner.GetImageWindowHost();
    QV::WxDrawTarget target(dc);
    QV::CRender render;
    if (!render.CreateFromClipBox(target))
        return;
    render.Fill(nullptr, background);
    owner.RenderImage(render);
    FrameVisitorErase erase(render);
    owner.VisitFrames(erase);
    FrameVisitorRender draw(render);
    owner.VisitFrames(draw);
    render.BlitToTarget();
    host.BeginPaint();
    owner.DrawSelection();
    host.EndPaint(dc);
}

// Where the drop-down of `command` was pressed, in screen coordinates: its
// button when the toolbar that sent `event` tells, else the pointer, which
// the press left on the button.
RECT DropDownButtonRect(const wxEvent& event, UINT command);

template <class T>
void BindImageWindowEvents(T& owner)
{
    owner.SetBackgroundStyle(wxBG_STYLE_PAINT);
    owner.Bind(wxEVT_PAINT, [&owner](wxPaintEvent&) {
        wxPaintDC dc(&owner);
        owner.Render(dc);
    });
    owner.Bind(wxEVT_SIZE, [&owner](wxSizeEvent& event) {
        const wxSize size = owner.GetClientSize();
        owner.OnSize(size.GetWidth(), size.GetHeight());
        owner.RelayoutFrames();
        event.Skip();
    });
    owner.Bind(wxEVT_MOTION, [&owner](wxMouseEvent& event) { owner.OnMouseMove(POINT{event.GetX(), event.GetY()}); });
    owner.Bind(wxEVT_LEFT_DOWN, [&owner](wxMouseEvent& event) { owner.OnLButtonDown(POINT{event.GetX(), event.GetY()}); });
    owner.Bind(wxEVT_LEFT_UP, [&owner](wxMouseEvent& event) {
        const POINT point{event.GetX(), event.GetY()};
        if (!owner.OnLButtonUp(point)) {
            FrameVisitorMouseLeftButtonUp up(point);
            owner.VisitFrames(up);
        }
    });
    owner.Bind(wxEVT_LEFT_DCLICK, [&owner](wxMouseEvent&) { owner.OnLButtonDblClk(); });
    owner.Bind(wxEVT_MOUSEWHEEL, [&owner](wxMouseEvent& event) {
        if (event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
            owner.OnMouseWheel(event.GetWheelRotation());
    });
    owner.Bind(wxEVT_AUX1_UP, [&owner](wxMouseEvent&) { owner.OnXButtonUp(1); });
    owner.Bind(wxEVT_AUX2_UP, [&owner](wxMouseEvent&) { owner.OnXButtonUp(2); });
    owner.Bind(wxEVT_LEAVE_WINDOW, [&owner](wxMouseEvent& event) {
        owner.OnMouseLeave();
        FrameVisitorMouseLeave leave;
        owner.VisitFrames(leave);
        event.Skip();
    });
    owner.Bind(wxEVT_MOUSE_CAPTURE_LOST, [&owner](wxMouseCaptureLostEvent&) {
        // Another window took the mouse: the drag ends where it is.
        owner.activeTool = nullptr;
        owner.GetImageWindowHost().Invalidate(nullptr);
        FrameVisitorMouseLeave leave;
        owner.VisitFrames(leave);
    });
    owner.Bind(
        wxEVT_TOOL_DROPDOWN,
        [&owner](wxCommandEvent& event) {
            if (owner.HasImage())
                CImageNavigation<T>::Run(owner, DropDownButtonRect(event, CImageWindowBase::kNavigate));
        },
        QV::MenuIdOfCommand(CImageWindowBase::kNavigate));
    owner.Bind(wxEVT_KEY_DOWN, [&owner](wxKeyEvent& event) {
        const WORD key = QV::VirtualKeyFromWx(event.GetKeyCode());
        if (key == 0) {
            event.Skip();
            return;
        }
        owner.OnKeyDown(key);
    });
}
