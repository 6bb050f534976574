/*
 * Draws the tab strip itself and leaves the pages to a child container that fills the display area
 * under the tabs. Painting, hit testing and the container's placement all take their rectangles
 * from Layout(), so they agree on where things are. A click, an arrow key or SetCurSel first sets
 * m_selection, then asks for a repaint, then calls SelectionChanged(), which notifies the parent
 * before the container switches.
 */
#include "ui/wx/controls/dialog_tab_ctrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace QV {

wxDEFINE_EVENT(EVT_DIALOG_TAB_NOTIFY, NotifyCodeEvent);

namespace {

// The right and bottom edges lie outside the rectangle: {10, 5, 60, 25} becomes 50 wide and 20
// high.
wxRect ToWx(const RECT& rect) { return wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }

} // namespace

CDialogTabCtrl::CDialogTabCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_container = new CDlgContainerCtrl(this);
    m_container->SetSize(ToWx(GetDisplayArea()));
    // Bound once the container exists, as the handlers use m_container without a check.
    Bind(wxEVT_PAINT, &CDialogTabCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CDialogTabCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CDialogTabCtrl::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CDialogTabCtrl::OnKeyDown, this);
}

DialogTabLayout CDialogTabCtrl::Layout() const
{
    // Worked out afresh on each call from the titles, the font and the client size, so no stored
    // layout can go stale.
    std::vector<int> widths;
    for (const std::wstring& title : m_titles)
        widths.push_back(GetTextExtent(wxString(title)).x);
    const wxSize size = GetClientSize();
    return LayoutDialogTabs(widths, GetCharHeight(), RECT{0, 0, size.x, size.y});
}

BOOL CDialogTabCtrl::AddItem(wxWindow* page, int index, const std::wstring& title)
{
    // A page moved from another parent by Reparent stays blank under GTK,
    // so pages are made on the container from the start.
    wxCHECK_MSG(page != nullptr && page->GetParent() == m_container, FALSE,
                "a page of the dialog tab control is made as a child of GetContainer()");
    // Goes out before the page and title are stored, so a handler still sees the old
    // GetItemCount().
    NotifyCodeEvent added(EVT_DIALOG_TAB_NOTIFY, GetId(), DCN_ITEMADDED);
    SendNotifyCode(*this, added);
    m_container->AddItem(page);
    index = std::clamp(index, 0, GetItemCount());
    m_titles.insert(m_titles.begin() + index, title);
    if (m_selection < 0)
        m_selection = 0;
    else if (index <= m_selection)
        ++m_selection;
    m_container->SetSize(ToWx(GetDisplayArea()));
    Refresh();
    return TRUE;
}

int CDialogTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    // Naming the tab already selected still notifies, where a click on it does not.
    const int previous = m_selection;
    m_selection = index;
    Refresh();
    // A programmatic selection tells the parent as a click does.
    if (previous != -1)
        SelectionChanged();
    return previous;
}

void CDialogTabCtrl::SelectionChanged()
{
    // m_selection must already hold the new tab. Handlers see it in GetCurSel() while the
    // container has yet to switch, and their result is dropped, so they can't refuse the change.
    NotifyCodeEvent changed(EVT_DIALOG_TAB_NOTIFY, GetId(), DCN_SELCHANGE);
    SendNotifyCode(*this, changed);
    m_container->SetCurSel(m_selection);
}

void CDialogTabCtrl::OnSize(wxSizeEvent& event)
{
    m_container->SetSize(ToWx(GetDisplayArea()));
    Refresh();
    event.Skip();
}

void CDialogTabCtrl::OnLeftDown(wxMouseEvent& event)
{
    // Takes the keyboard focus so that the arrow keys reach OnKeyDown.
    SetFocus();
    const int hit = HitTestDialogTabs(Layout(), POINT{event.GetX(), event.GetY()});
    if (hit < 0 || hit == m_selection)
        return;
    m_selection = hit;
    Refresh();
    SelectionChanged();
}

void CDialogTabCtrl::OnKeyDown(wxKeyEvent& event)
{
    int next = m_selection;
    if (event.GetKeyCode() == WXK_LEFT)
        --next;
    else if (event.GetKeyCode() == WXK_RIGHT)
        ++next;
    else {
        event.Skip();
        return;
    }
    // The ends don't wrap: with 3 tabs and tab 2 selected, Right gives 3 and nothing changes.
    if (next >= 0 && next < GetItemCount() && next != m_selection) {
        m_selection = next;
        Refresh();
        SelectionChanged();
    }
}

void CDialogTabCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const DialogTabLayout layout = Layout();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // Everything outside the display area in the button face; the pages cover the rest.
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    const RECT& area = layout.DisplayArea;
    dc.SetPen(wxPen(shadow));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(ToWx(RECT{area.left - kTabFrame, area.top - kTabFrame, area.right + kTabFrame,
                               area.bottom + kTabFrame}));
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    for (std::size_t i = 0; i < layout.Tabs.size(); ++i) {
        // A copy, so that raising the selected tab below leaves the layout's own rectangle as it
        // was.
        RECT tab = layout.Tabs[i];
        const bool selected = static_cast<int>(i) == m_selection;
        if (selected) {
            tab.top -= kTabRaise;
            tab.bottom += kTabFrame;
        }
        dc.SetBrush(wxBrush(selected ? face : face.ChangeLightness(92)));
        dc.DrawRectangle(ToWx(tab));
        if (selected) {
            // The selected tab opens into the display area.
            dc.SetPen(wxPen(face));
            // Covers the tab's bottom edge between its sides: for left 10 and right 60 the sides
            // are at 10 and 59, and the line fills 11 to 58, as its end point isn't drawn.
            dc.DrawLine(tab.left + 1, tab.bottom - 1, tab.right - 1, tab.bottom - 1);
            dc.SetPen(wxPen(shadow));
        }
        dc.DrawLabel(wxString(m_titles[i]), ToWx(tab), wxALIGN_CENTER);
    }
}

} // namespace QV
