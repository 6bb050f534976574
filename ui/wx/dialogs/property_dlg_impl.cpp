/*
 * Edits an ordered list of property ids in a list control. The rows are the working state: each
 * keeps its id as item data, the buttons change rows only, and StoreList copies the ids back to
 * the target. InitProperties collects the names before it fills the list, because InsertItem takes
 * a row's text from that map. Changes made through the buttons are reported by
 * OnPropertiesChanged, while the initial fill is not.
 */
#include "ui/wx/dialogs/property_dlg_impl.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/command_image_list.h"
#include "base/wx/dialog.h"
#include "ui/wx/dialogs/property_add_dlg.h"

namespace QV {

wxSizer* CPropertyDlgImpl::CreatePropertyControls(wxWindow* parent, const wxString& label)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxBOTTOM, SpacingPixels(*parent, Spacing::Related));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListView(parent, IDC_LIST, wxDefaultPosition, wxSize(240, 220), wxLC_LIST | wxBORDER_SUNKEN);
    row->Add(m_list, 1, wxEXPAND | wxRIGHT, SpacingPixels(*parent, Spacing::Related));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* text;
        void (CPropertyDlgImpl::*handler)();
    } kButtons[] = {
        {IDC_ADD, "Add...", &CPropertyDlgImpl::OnAdd},
        {IDC_REMOVE, "Remove", &CPropertyDlgImpl::OnRemove},
        {IDC_MOVE_UP, "Move up", &CPropertyDlgImpl::OnMoveUp},
        {IDC_MOVE_DOWN, "Move Down", &CPropertyDlgImpl::OnMoveDown},
    };
    for (const auto& button : kButtons) {
        buttons->Add(new wxButton(parent, button.id, button.text), 0, wxEXPAND | wxBOTTOM,
                     SpacingPixels(*parent, Spacing::Related));
        // The handler is copied into the lambda because the table is gone by the time a button is
        // pressed. The lambda also holds this object, which must live as long as the parent can
        // send these events.
        parent->Bind(wxEVT_BUTTON, [this, handler = button.handler](wxCommandEvent&) { (this->*handler)(); },
                     button.id);
    }
    row->Add(buttons);
    sizer->Add(row, 1, wxEXPAND);
    return sizer;
}

bool CPropertyDlgImpl::AddProperty(int id, const std::wstring& name)
{
    m_names[id] = name;
    return true;
}

void CPropertyDlgImpl::InitProperties()
{
    g_Application.EnumProperties(*this);
    // SetImageList leaves the ownership of the images where it was. It has to come before
    // FillList, since InsertItem gives a row its picture only when the list has images.
    if (wxImageList* images = GetCommandImageList())
        m_list->SetImageList(images, wxIMAGE_LIST_SMALL);
    FillList();
}

void CPropertyDlgImpl::FillList()
{
    m_list->DeleteAllItems();
    for (DWORD id : m_target)
        InsertItem(-1, static_cast<int>(id));
}

void CPropertyDlgImpl::InsertItem(int index, int id)
{
    const auto name = m_names.find(id);
    const long at = index < 0 ? m_list->GetItemCount() : index;
    const bool hasImage = m_list->GetImageList(wxIMAGE_LIST_SMALL) != nullptr;
    // An id without a known name gets a row with empty text; its id is still kept as item data, so
    // storing the list does not lose it.
    const long row = m_list->InsertItem(at, name != m_names.end() ? wxString(name->second) : wxString(),
                                        hasImage ? kPropertyImage : -1);
    m_list->SetItemData(row, id);
}

bool CPropertyDlgImpl::ChooseProperty(wxWindow* parent, int& id)
{
    CPropertyAddDlg<1257> dialog(id);
    if (dialog.DoModal(parent) != CPropertyAddDlgBase::IDOK)
        return false;
    id = dialog.GetPropertyId();
    return true;
}

void CPropertyDlgImpl::OnAdd()
{
    int id = m_lastAdded;
    if (!ChooseProperty(wxGetTopLevelParent(m_list), id))
        return;
    // Remembered only after OK, so the next "Add..." starts on the property added last.
    m_lastAdded = id;
    InsertItem(-1, id);
    OnPropertiesChanged();
}

void CPropertyDlgImpl::OnRemove()
{
    // The search starts from the top after each deletion because the rows below move up: with rows
    // 1 and 3 selected, deleting 1 turns 3 into 2, where the next search finds it.
    for (long row = m_list->GetFirstSelected(); row != -1; row = m_list->GetFirstSelected())
        m_list->DeleteItem(row);
    OnPropertiesChanged();
}

void CPropertyDlgImpl::OnMoveUp() { Move(-1); }

void CPropertyDlgImpl::OnMoveDown() { Move(1); }

void CPropertyDlgImpl::Move(int step)
{
    // The row the user last chose is the one that moves.
    const long mark = m_list->GetFocusedItem();
    if (mark < 0 || mark >= m_list->GetItemCount())
        return;
    const long target = mark + step;
    // The ends do not wrap: of four rows, row 0 moved up would give -1 and row 3 moved down would
    // give 4, and both stay put.
    if (target < 0 || target >= m_list->GetItemCount())
        return;
    const int id = static_cast<int>(m_list->GetItemData(mark));
    m_list->DeleteItem(mark);
    // The target needs no correction for the deleted row: moving A down in A B C leaves B C, and
    // inserting at 1 gives B A C. Moving to the last place inserts at the end.
    InsertItem(static_cast<int>(target), id);
    // The new row has neither selection nor focus; restoring both lets repeated presses carry the
    // same property further.
    m_list->SetItemState(target, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    OnPropertiesChanged();
}

CArrayDWORD CPropertyDlgImpl::GetRows() const
{
    CArrayDWORD rows;
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        rows.Add(static_cast<DWORD>(m_list->GetItemData(row)));
    return rows;
}

void CPropertyDlgImpl::StoreList() { m_target = GetRows(); }

} // namespace QV
