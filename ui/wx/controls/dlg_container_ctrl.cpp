#include "ui/wx/controls/dlg_container_ctrl.h"

namespace QV {

wxDEFINE_EVENT(EVT_DLG_CONTAINER_NOTIFY, NotifyCodeEvent);

namespace {

// The first child of the window that takes the focus from the keyboard.
wxWindow* FirstTabStop(wxWindow& page)
{
    for (wxWindow* child : page.GetChildren())
        if (child->IsShown() && child->IsEnabled() && child->CanAcceptFocusFromKeyboard())
            return child;
    return nullptr;
}

} // namespace

CDlgContainerCtrl::CDlgContainerCtrl(wxWindow* parent, wxWindowID id) : wxSimplebook(parent, id)
{
    Bind(wxEVT_SET_FOCUS, &CDlgContainerCtrl::OnSetFocus, this);
    m_host.Notify(DCN_CREATED);
}

int CDlgContainerCtrl::AddItem(wxWindow* page)
{
    page->Hide();
    // Added without selecting it: the model decides which page shows.
    InsertPage(GetPageCount(), page, wxString(), false);
    return m_model.AddItem();
}

bool CDlgContainerCtrl::ForwardCommand(wxCommandEvent& event)
{
    wxWindow* page = GetCurrentPage();
    return page != nullptr && page->GetEventHandler()->ProcessEventLocally(event);
}

void CDlgContainerCtrl::OnSetFocus(wxFocusEvent& event)
{
    if (wxWindow* page = GetCurrentPage()) {
        if (wxWindow* first = FirstTabStop(*page)) {
            first->SetFocus();
            return;
        }
    }
    event.Skip();
}

int CDlgContainerCtrl::Host::Notify(int code)
{
    NotifyCodeEvent event(EVT_DLG_CONTAINER_NOTIFY, m_container.GetId(), code);
    return SendNotifyCode(m_container, event);
}

void CDlgContainerCtrl::Host::SwitchPage(int, int newIndex)
{
    // Hides the old page and shows the new one sized to the client area,
    // without the book's own page-change events.
    m_container.ChangeSelection(static_cast<size_t>(newIndex));
}

bool CDlgContainerCtrl::Host::FocusIsInside() const
{
    for (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent())
        if (focus == &m_container)
            return true;
    return false;
}

void CDlgContainerCtrl::Host::FocusFirstChild(int index)
{
    wxWindow* page = m_container.GetPage(static_cast<size_t>(index));
    if (!page->GetChildren().empty())
        page->GetChildren().front()->SetFocus();
}

void CDlgContainerCtrl::Host::FocusContainer() { m_container.SetFocus(); }

} // namespace QV
