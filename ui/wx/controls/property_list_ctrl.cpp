/*
 * Ties a wxVListBox to the property list model. Mouse, key, scroll and size events become model
 * calls, and the model acts on the window through Host, which raises PropertyListEvent, brings the
 * item count and selection in line with the model's, and repaints. Each row is drawn into a
 * CRender of its own and then copied to the DC. A divider drag is shared between both sides: the
 * model holds its start and position, m_dragLine is the x painted inverted, and the mouse capture
 * keeps the moves coming until the button is released or the capture is lost.
 */
#include "ui/wx/controls/property_list_ctrl.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "imaging/wx/system_appearance.h"
#include "imaging/wx/wx_draw_target.h"

namespace QV {

wxDEFINE_EVENT(EVT_PROPERTY_LIST_NOTIFY, PropertyListEvent);

namespace {

// wxColour::GetRGB already has COLORREF's layout, 0x00BBGGRR, so a cast is enough: pure red is
// 0x0000FF in both.
COLORREF SystemColour(wxSystemColour index)
{
    return static_cast<COLORREF>(wxSystemSettings::GetColour(index).GetRGB());
}

// Right and bottom are exclusive: x 10 with width 5 gives left 10 and right 15.
RECT ToRect(const wxRect& rect) { return RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}; }

// Packs y into the high and x into the low 16 bits, as Windows mouse messages do: (5, 2) becomes
// 0x00020005. The masks keep a negative coordinate from spilling into the other half; x = -1
// becomes 0xFFFF.
intptr_t PackPosition(const wxMouseEvent& event)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(event.GetY() & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(event.GetX() & 0xFFFF));
}

// Key codes of wx as the list's virtual keys.
UINT ToVirtualKey(int keyCode)
{
    switch (keyCode) {
    case WXK_TAB:
        return VK_TAB;
    case WXK_SPACE:
        return VK_SPACE;
    case WXK_F2:
        return VK_F2;
    // 0 tells OnKeyDown to leave the key to wx and not to call the model.
    default:
        return 0;
    }
}

} // namespace

// wxWANTS_CHARS makes Tab arrive here as a key event; without it the dialog's navigation would
// take it.
CPropertyListCtrl::CPropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_THEME)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &CPropertyListCtrl::OnSize, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CPropertyListCtrl::OnSysColourChanged, this);
    Bind(wxEVT_LEFT_DOWN, &CPropertyListCtrl::OnLButtonDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CPropertyListCtrl::OnLButtonDblClk, this);
    Bind(wxEVT_MOTION, &CPropertyListCtrl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CPropertyListCtrl::OnLButtonUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPropertyListCtrl::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CPropertyListCtrl::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CPropertyListCtrl::OnChar, this);
    Bind(wxEVT_MOUSEWHEEL, &CPropertyListCtrl::OnMouseWheel, this);
    Bind(wxEVT_LISTBOX, &CPropertyListCtrl::OnSelChange, this, GetId());
    Bind(wxEVT_SET_FOCUS, &CPropertyListCtrl::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CPropertyListCtrl::OnFocus, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CPropertyListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CPropertyListCtrl::OnScroll, this);

    // As a list made as a window does at its creation: the divider at half
    // the width, then fonts and colours.
    m_model.OnSize(GetClientSize().x);
    OnSettingChange();
}

CPropertyListCtrl::~CPropertyListCtrl()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, as it
    // would in the middle of a divider drag.
    if (HasCapture())
        ReleaseMouse();
    // Runs while the host and the window's base are still alive, which is no longer so when the
    // members are destroyed.
    m_model.OnDestroy();
}

void CPropertyListCtrl::SetListStyle(DWORD style)
{
    m_model.SetStyle(style);
    OnSettingChange();
}

IProperty* CPropertyListCtrl::AddItem(std::unique_ptr<IProperty> row) { return m_model.AddItem(std::move(row)); }

void CPropertyListCtrl::ResetContent() { m_model.ResetContent(); }

void CPropertyListCtrl::OnSettingChange()
{
    PropertyListAppearance appearance{};
    appearance.Text = SystemColour(wxSYS_COLOUR_WINDOWTEXT);
    appearance.Background = SystemColour(wxSYS_COLOUR_WINDOW);
    appearance.SelectedText = SystemColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    appearance.SelectedBackground = SystemColour(wxSYS_COLOUR_HIGHLIGHT);
    appearance.Border = SystemColour(wxSYS_COLOUR_BTNFACE);
    appearance.DisabledText = SystemColour(wxSYS_COLOUR_GRAYTEXT);
    const wxWindow* parent = GetParent();
    const wxFont font = parent != nullptr && parent->GetFont().IsOk() ? parent->GetFont()
                                                                      : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    appearance.Font = LogFontFromWxFont(font);
    SetFont(font);
    m_model.OnSettingChange(appearance);
    RefreshAll();
}

// OnDrawBackground is empty, so whatever a row shows, background included, has to come from here.
// The renderer covers just this row's rectangle.
void CPropertyListCtrl::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    WxDrawTarget target(dc);
    CRender render;
    const RECT item = ToRect(rect);
    if (!render.Create(item, &target))
        return;
    // wx declares OnDrawItem const, so the model is const here and the cast is needed to call
    // PaintRow on it.
    auto& model = const_cast<PropertyListModel&>(m_model);
    model.PaintRow(render, static_cast<int>(n), item, IsSelected(n));
    // The divider being dragged: a 2-pixel band inverted in a checkered pattern.
    if (m_dragLine != 0) {
        RenderSurface& surface = render.GetSurface();
        for (int y = 0; y < surface.GetHeight(); ++y) {
            uint32_t* pixels = surface.GetRow(y);
            // m_dragLine is a client x and the surface starts at item.left: with 100 and 2 the
            // band fills columns 98 and 99. The range check keeps writes inside the row's pixels.
            // Adding item.top makes the pattern depend on client coordinates, so it runs on
            // unbroken from one row to the next whatever their height. The XOR leaves the top byte
            // alone.
            for (int x = m_dragLine; x < m_dragLine + 2; ++x) {
                const int column = x - item.left;
                if (column >= 0 && column < surface.GetWidth() && ((x + y + item.top) & 1) == 0)
                    pixels[column] ^= 0x00FFFFFF;
            }
        }
    }
    render.BlitToTarget();
}

wxCoord CPropertyListCtrl::OnMeasureItem(size_t) const { return m_model.GetRowHeight(); }

int CPropertyListCtrl::Host::Notify(int code, IProperty* row)
{
    PropertyListEvent event(EVT_PROPERTY_LIST_NOTIFY, m_list.GetId(), code, row);
    return SendNotifyCode(m_list, event);
}

// The model is the master here. The count is set before the selection, because wxVListBox rejects
// a selection beyond its item count. SetSelection raises no wxEVT_LISTBOX, so this does not lead
// back into OnSelChange.
void CPropertyListCtrl::Host::Invalidate()
{
    const auto count = static_cast<size_t>(m_list.m_model.GetCount());
    if (m_list.GetItemCount() != count)
        m_list.SetItemCount(count);
    const int selection = m_list.m_model.GetCurSel();
    if (m_list.GetSelection() != selection)
        m_list.SetSelection(selection);
    m_list.RefreshAll();
}

RECT CPropertyListCtrl::Host::GetClientRect() const
{
    const wxSize size = m_list.GetClientSize();
    return RECT{0, 0, size.x, size.y};
}

RECT CPropertyListCtrl::Host::GetItemRect(int index) const
{
    return ToRect(m_list.GetItemRect(static_cast<size_t>(index)));
}

// 0 means no band. The whole window is repainted because the band crosses the rows from top to
// bottom, and painting a row anew also removes the band from its old place.
void CPropertyListCtrl::Host::ShowDragLine(int x)
{
    m_list.m_dragLine = x;
    m_list.Refresh(false);
}

void CPropertyListCtrl::OnSize(wxSizeEvent& event)
{
    m_model.OnSize(GetClientSize().x);
    Refresh(false);
    event.Skip();
}

void CPropertyListCtrl::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    OnSettingChange();
    event.Skip();
}

void CPropertyListCtrl::OnLButtonDown(wxMouseEvent& event)
{
    // VirtualHitTest gives wxNOT_FOUND (-1) for a point below the last row, and the model receives
    // that as the index. The event is not skipped, so wxVListBox does no click handling of its own
    // and the selection is up to the model.
    m_model.OnLButtonDown(event.GetX(), VirtualHitTest(event.GetY()), PackPosition(event));
    // A non-zero drag start means this press took hold of the divider. The capture then delivers
    // moves and the release even outside the window; captures nest in wx, so a second one is not
    // taken.
    if (m_model.GetDragStart() != 0 && !HasCapture())
        CaptureMouse();
}

void CPropertyListCtrl::OnLButtonDblClk(wxMouseEvent& event)
{
    m_model.OnLButtonDblClk(VirtualHitTest(event.GetY()), PackPosition(event));
}

void CPropertyListCtrl::OnMouseMove(wxMouseEvent& event)
{
    // True means the model used the move, so the cursor stays as it is.
    if (m_model.OnMouseMove(event.GetX()))
        return;
    SetCursor(m_model.WantsSizeCursor(event.GetX()) ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
    event.Skip();
}

void CPropertyListCtrl::OnLButtonUp(wxMouseEvent& event)
{
    // A plain click took no capture, and releasing one that is not held is an error in wx.
    if (HasCapture())
        ReleaseMouse();
    m_model.OnLButtonUp(event.GetX());
    event.Skip();
}

// wxWidgets demands this handler from a window that captures the mouse. The capture is already
// gone, so nothing is released. A drag line of 0 means no line to go by, and the drag start is
// passed instead.
void CPropertyListCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends where the divider last stood.
    m_model.OnLButtonUp(m_model.GetDragLine() != 0 ? m_model.GetDragLine() : m_model.GetDragStart());
}

void CPropertyListCtrl::OnKeyDown(wxKeyEvent& event)
{
    const UINT key = ToVirtualKey(event.GetKeyCode());
    if (key != 0)
        m_model.OnKeyDown(key);
    // Skipped even when the model got the key: wxVListBox moves the selection with the arrow keys
    // here, and without the skip no wxEVT_CHAR would follow for OnChar.
    event.Skip();
}

void CPropertyListCtrl::OnChar(wxKeyEvent& event)
{
    const wxChar character = event.GetUnicodeKey();
    // WXK_NONE stands for keys without a character. Those, and characters the model does not take,
    // go on to wx.
    if (character == WXK_NONE || !m_model.OnChar(static_cast<wchar_t>(character)))
        event.Skip();
}

void CPropertyListCtrl::OnScroll(wxScrollWinEvent& event)
{
    // The model hears of the scroll before wx carries it out, which happens only once the skipped
    // event goes on.
    m_model.OnScroll();
    event.Skip();
}

void CPropertyListCtrl::OnMouseWheel(wxMouseEvent& event)
{
    m_model.OnScroll();
    event.Skip();
}

void CPropertyListCtrl::OnSelChange(wxCommandEvent&) { m_model.OnSelChange(GetSelection()); }

void CPropertyListCtrl::OnFocus(wxFocusEvent& event)
{
    RefreshAll();
    event.Skip();
}

} // namespace QV
