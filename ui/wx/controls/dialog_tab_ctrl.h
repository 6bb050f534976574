// A tab strip over a dialog container: the tabs name the pages, and choosing
// a tab (a click, the arrow keys or SetCurSel) shows its page in the display
// area below the tabs. The selection change reaches the parent as one
// EVT_DIALOG_TAB_NOTIFY with DCN_SELCHANGE whichever way it came. Used by the
// image description sheet.
#pragma once

#include <string>
#include <vector>

#include <wx/control.h>

#include "ui/dialog_tab_layout.h"
#include "ui/wx/controls/dlg_container_ctrl.h"

namespace QV {

wxDECLARE_EVENT(EVT_DIALOG_TAB_NOTIFY, NotifyCodeEvent);

class CDialogTabCtrl : public wxControl {
public:
    // Makes the container over the display area at once.
    CDialogTabCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // Tells the parent (DCN_ITEMADDED), adds the page to the container and
    // inserts its tab at the index (at the end when past it). The first tab
    // becomes the selected one. The page must be a child of GetContainer();
    // any other page is refused (false, and a wx assertion).
    BOOL AddItem(wxWindow* page, int index, const std::wstring& title);
    // Selects the tab and shows its page as a click does; answers the
    // previous selection, -1 for an index out of range.
    int SetCurSel(int index);
    int GetCurSel() const { return m_selection; }
    int GetItemCount() const { return static_cast<int>(m_titles.size()); }
    CDlgContainerCtrl& GetContainer() { return *m_container; }
    // The display area in client coordinates.
    RECT GetDisplayArea() const { return Layout().DisplayArea; }
    // A command sent to the tab control goes on to the container's page.
    bool ForwardCommand(wxCommandEvent& event) { return m_container->ForwardCommand(event); }

private:
    DialogTabLayout Layout() const;
    void SelectionChanged();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    std::vector<std::wstring> m_titles;
    int m_selection = -1;
    CDlgContainerCtrl* m_container;
};

} // namespace QV
