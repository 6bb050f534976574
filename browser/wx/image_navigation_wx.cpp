#include "browser/wx/image_navigation_wx.h"

#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/pen.h>
#include <wx/utils.h>

#include "browser/image_state.h"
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

// Taking the mouse takes it from whoever holds it, and tells them, as the
// desktop this program was first written for does: the toolkit would keep the
// holder under the popup and hand the mouse back to it afterwards, with the
// press that made it take the mouse long over.
void TakeMouseFromHolders()
{
    while (wxWindow* holder = wxWindow::GetCapture()) {
        holder->ReleaseMouse();
        wxMouseCaptureLostEvent lost(holder->GetId());
        lost.SetEventObject(holder);
        holder->GetEventHandler()->ProcessEvent(lost);
        if (wxWindow::GetCapture() == holder)
            break;  // it took the mouse again: leave it under the popup
    }
}

} // namespace

// Sees every event of the program while the popup is open. The keys go to the
// popup, which a desktop popup window cannot get through the focus. Every
// event also checks that the popup still holds the mouse: the toolkit tells
// nobody when another window of the program takes it. The filter never
// removes itself: that happens from posted calls, outside its walk.
class ImageNavigationPopup::EventFilter : public wxEventFilter {
public:
    explicit EventFilter(ImageNavigationPopup& popup) : m_popup(popup) { wxEvtHandler::AddFilter(this); }
    ~EventFilter() override { wxEvtHandler::RemoveFilter(this); }
    EventFilter(const EventFilter&) = delete;
    EventFilter& operator=(const EventFilter&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_CHAR) {
            if (m_popup.IsClosed())
                return Event_Skip;
            // The hook comes first; when it is taken, no key-down follows.
            if (type != wxEVT_CHAR)
                m_popup.OnKeyDown(static_cast<wxKeyEvent&>(event).GetKeyCode());
            return Event_Processed;
        }
        m_popup.CheckCapture();
        return Event_Skip;
    }

private:
    ImageNavigationPopup& m_popup;
};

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
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { DragTo(POINT{event.GetX(), event.GetY()}); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { PostClose(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The toolkit has taken the mouse from every holder already; this
        // may come after the close, while the popup waited to be given it back.
        m_captured = false;
        m_closePosted = true;
        CallAfter([this] { Finish(); });
    });
}

ImageNavigationPopup::~ImageNavigationPopup()
{
    m_filter.reset();
    if (HasCapture())
        ReleaseMouse();
}

void ImageNavigationPopup::Open()
{
    Show();
    TakeMouseFromHolders();
    CaptureMouse();
    m_captured = true;
    const wxPoint cursor = ScreenToClient(wxGetMousePosition());
    m_layout.Grab(POINT{cursor.x, cursor.y});
    m_filter = std::make_unique<EventFilter>(*this);
}

void ImageNavigationPopup::PostClose()
{
    if (m_closePosted)
        return;
    m_closePosted = true;
    CallAfter([this] { Finish(); });
}

void ImageNavigationPopup::Finish()
{
    if (!m_closed) {
        m_closed = true;
        Hide();
    }
    if (!ReleaseCapture())
        return;  // CheckCapture finishes once the mouse comes back
    m_filter.reset();
    // A posted call: the toolkit touches nothing of the popup after it.
    Destroy();
}

bool ImageNavigationPopup::ReleaseCapture()
{
    if (HasCapture()) {
        ReleaseMouse();
        m_captured = false;
    }
    return !m_captured;
}

void ImageNavigationPopup::CheckCapture()
{
    if (!m_closed) {
        if (!HasCapture())
            PostClose();
        return;
    }
    // Closed while another window held the mouse over the popup: that window
    // has let go, and the toolkit handed the mouse back here.
    if (m_captured && HasCapture()) {
        ReleaseMouse();
        m_captured = false;
        CallAfter([this] { Finish(); });
    }
}

void ImageNavigationPopup::OnKeyDown(int keyCode)
{
    if (keyCode != WXK_ESCAPE)
        return;
    // The window stays where the drag put it.
    m_window.ScrollTo(m_window.scroll.x, m_window.scroll.y);
    PostClose();
}

void ImageNavigationPopup::DragTo(const POINT& cursor)
{
    if (m_closed)
        return;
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

wxWeakRef<ImageNavigationPopup> OpenImageNavigation(wxWindow& owner, CImageWindowBase& window, const RECT& anchor)
{
    const QV::Image preview = window.GetImageState().GetPreviewImage();
    if (preview.Pages.empty())
        return nullptr;
    auto* popup = new ImageNavigationPopup(&owner, window, preview, anchor);
    popup->Open();
    return popup;
}
