// A child window that holds the pages of a dialog (panels) and shows exactly
// one of them over its whole client area. The decisions live in
// DlgContainerModel; the pages live in a wxSimplebook. The dialog tab control
// makes one over its display area; its notifications reach the parent as
// EVT_DLG_CONTAINER_NOTIFY with the codes DCN_...
#pragma once

#include <wx/simplebook.h>

#include "ui/dlg_container.h"
#include "ui/wx/controls/notify_code_event.h"

namespace QV {

wxDECLARE_EVENT(EVT_DLG_CONTAINER_NOTIFY, NotifyCodeEvent);

class CDlgContainerCtrl : public wxSimplebook {
public:
    // Tells the parent it was made (DCN_CREATED).
    CDlgContainerCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Appends the page, which must be a child of the container, hidden;
    // tells the parent and answers its index.
    int AddItem(wxWindow* page);
    // Shows the page at the index; see DlgContainerModel::SetCurSel.
    BOOL SetCurSel(int index) { return m_model.SetCurSel(index); }
    int GetCurSel() const { return m_model.GetCurSel(); }
    wxWindow* GetCurrentPage() const { return m_model.GetCurSel() < 0 ? nullptr : GetPage(m_model.GetCurSel()); }
    // A command sent to the container goes on to the current page (and no
    // further up); true when the page handled it.
    bool ForwardCommand(wxCommandEvent& event);

private:
    class Host : public IDlgContainerHost {
    public:
        explicit Host(CDlgContainerCtrl& container) : m_container(container) {}
        int Notify(int code) override;
        void SwitchPage(int oldIndex, int newIndex) override;
        bool FocusIsInside() const override;
        void FocusFirstChild(int index) override;
        void FocusContainer() override;

    private:
        CDlgContainerCtrl& m_container;
    };

    void OnSetFocus(wxFocusEvent& event);

    Host m_host{*this};
    DlgContainerModel m_model{m_host};
};

} // namespace QV
