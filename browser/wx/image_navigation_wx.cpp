#include "browser/wx/image_navigation_wx.h"

#include <wx/dcclient.h>
#include <wx/pen.h>
#include <wx/utils.h>

#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "imaging/wx/wx_draw_target.h"

namespace {

SIZE PreviewSize(const QV::Image& preview)
{
    if (preview.Pages.empty())
        return SIZE{0, 0};
    const RECT bounds = preview.GetBoundingRect();
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

RECT Screen()
{
    const wxSize size = wxGetDisplaySize();
    return RECT{0, 0, size.GetWidth(), size.GetHeight()};
}

} // namespace

ImageNavigationPopup::ImageNavigationPopup(wxWindow* parent, CImageWindowBase& window, const QV::Image& preview,
                                           const RECT& anchor)
    : wxPopupWindow(parent, wxBORDER_SIMPLE),
      m_window(window),
      m_preview(preview),
      m_layout(window, PreviewSize(preview), anchor, Screen())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const RECT& popup = m_layout.popup;
    SetPosition(wxPoint(popup.left, popup.top));
    SetClientSize(popup.right - popup.left, popup.bottom - popup.top);
    Bind(wxEVT_PAINT, &ImageNavigationPopup::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { DragTo(POINT{event.GetX(), event.GetY()}); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Finish(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Finish(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        // The window stays where the drag put it.
        m_window.ScrollTo(m_window.scroll.x, m_window.scroll.y);
        Finish();
    });
}

ImageNavigationPopup::~ImageNavigationPopup()
{
    if (HasCapture())
        ReleaseMouse();
}

void ImageNavigationPopup::Open()
{
    Show();
    SetFocus();
    CaptureMouse();
    const wxPoint cursor = ScreenToClient(wxGetMousePosition());
    m_layout.Grab(POINT{cursor.x, cursor.y});
}

void ImageNavigationPopup::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (HasCapture())
        ReleaseMouse();
    Hide();
    if (m_loop != nullptr)
        m_loop->Exit();
}

void ImageNavigationPopup::RunLoop()
{
    if (m_finished)
        return;
    wxGUIEventLoop loop;
    m_loop = &loop;
    loop.Run();
    m_loop = nullptr;
}

void ImageNavigationPopup::DragTo(const POINT& cursor)
{
    const RECT old = m_layout.viewport;
    const POINT scroll = m_layout.Drag(cursor);
    RefreshRect(wxRect(wxPoint(old.left - 1, old.top - 1), wxPoint(old.right + 1, old.bottom + 1)));
    const RECT& now = m_layout.viewport;
    RefreshRect(wxRect(wxPoint(now.left - 1, now.top - 1), wxPoint(now.right + 1, now.bottom + 1)));
    m_window.ScrollTo(scroll.x, scroll.y);
}

void ImageNavigationPopup::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    QV::WxDrawTarget target(dc);
    {
        QV::CRender render;
        if (render.CreateFromClipBox(target)) {
            render.Fill(nullptr, QV::RenderColors.Window);
            if (!m_preview.Pages.empty())
                m_preview.GetFirstPage().Render(render.GetSurface(), m_layout.image);
            render.BlitToTarget();
        }
    }
    const RECT& v = m_layout.viewport;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(v.left, v.top, v.right - v.left, v.bottom - v.top);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(v.left, v.top, v.right - v.left, v.bottom - v.top);
}
