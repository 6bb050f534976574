// The property list window: a self-drawn list box of variable row height whose
// rows (ui/property.h) paint themselves through the renderer. The decisions
// live in PropertyListModel; this class turns wx events into its calls and its
// notifications into PropertyListEvent for the parent. Used by the metadata
// pages of the image description sheet.
#pragma once

#include <memory>

#include <wx/vlbox.h>

#include "ui/property_list.h"
#include "ui/wx/controls/notify_code_event.h"

namespace QV {

// The list's notification to its parent, with the list's code
// (PLN_SELCHANGE ...) and row. A parent that sets a non-zero result stops
// the list from doing more with a click or a double click.
class PropertyListEvent : public NotifyCodeEvent {
public:
    PropertyListEvent(wxEventType type, int id, int code, IProperty* row) : NotifyCodeEvent(type, id, code), m_row(row) {}
    wxEvent* Clone() const override { return new PropertyListEvent(*this); }

    IProperty* GetRow() const { return m_row; }

private:
    IProperty* m_row;
};

wxDECLARE_EVENT(EVT_PROPERTY_LIST_NOTIFY, PropertyListEvent);

class CPropertyListCtrl : public wxVListBox {
public:
    CPropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize);
    ~CPropertyListCtrl() override;

    // Writes the style flags (PLS_CATEGORIZED) and rebuilds fonts and colours.
    void SetListStyle(DWORD style);
    // The list owns the row from now on; null for a null row.
    IProperty* AddItem(std::unique_ptr<IProperty> row);
    // Deletes every row.
    void ResetContent();
    PropertyListModel& GetModel() { return m_model; }

    // Sends the private expand and collapse messages' work to the model.
    void Expand(IProperty* category) { m_model.ExpandCategory(category); }
    void Collapse(IProperty* category) { m_model.CollapseCategory(category); }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC&, const wxRect&, size_t) const override {}
    wxCoord OnMeasureItem(size_t n) const override;

private:
    // The model's view of this window.
    class Host : public IPropertyListHost {
    public:
        explicit Host(CPropertyListCtrl& list) : m_list(list) {}
        int Notify(int code, IProperty* row) override;
        void Invalidate() override;
        bool HasFocus() const override { return m_list.HasFocus(); }
        void SetFocus() override { m_list.SetFocus(); }
        RECT GetClientRect() const override;
        RECT GetItemRect(int index) const override;
        void ShowDragLine(int x) override;

    private:
        CPropertyListCtrl& m_list;
    };

    void OnSettingChange();
    void OnSize(wxSizeEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSelChange(wxCommandEvent& event);
    void OnFocus(wxFocusEvent& event);

    Host m_host{*this};
    PropertyListModel m_model{m_host};
    int m_dragLine = 0;
};

} // namespace QV
