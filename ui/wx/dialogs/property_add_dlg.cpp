/*
 * Lets the user pick one property from a read-only combo box. The controls are made first, because
 * OnInitDialog passes this object to EnumProperties, whose AddProperty calls insert names straight
 * into the combo. Each entry carries its property id as client data, so the id moves along when
 * later names are inserted before it; OnClose reads it back from the selected entry.
 */
#include "ui/wx/dialogs/property_add_dlg.h"

#include <wx/bmpcbox.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/wx/command_image_list.h"
#include "base/wx/dialog_buttons.h"

namespace QV {

int CPropertyAddDlgBase::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Add Property"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CPropertyAddDlgBase::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_combo = new wxBitmapComboBox(this, IDC_PROPERTY, wxEmptyString, wxDefaultPosition, wxSize(280, -1), 0, nullptr,
                                   wxCB_READONLY);
    sizer->Add(m_combo, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CPropertyAddDlgBase::OnClose, this, IDOK);
    Bind(wxEVT_BUTTON, &CPropertyAddDlgBase::OnClose, this, IDCANCEL);
}

void CPropertyAddDlgBase::OnInitDialog()
{
    CentreOnParent();
    g_Application.EnumProperties(*this);
    // Runs after the last insertion, as an earlier selection could end up on another position. An
    // id that is not listed leaves nothing selected.
    for (unsigned int index = 0; index < m_combo->GetCount(); ++index)
        if (static_cast<int>(reinterpret_cast<intptr_t>(m_combo->GetClientData(index))) == m_id) {
            m_combo->SetSelection(static_cast<int>(index));
            break;
        }
}

bool CPropertyAddDlgBase::AddPropertyItem(int id, const std::wstring& name)
{
    // Walks past names that are smaller or equal, so equal names keep their order of arrival. With
    // "Date" and "Title" listed, "size" passes "Date", stops at "Title" and goes in at position 1.
    unsigned int position = 0;
    while (position < m_combo->GetCount() && m_combo->GetString(position).CmpNoCase(name) <= 0)
        ++position;
    wxBitmap picture;
    if (wxImageList* images = GetCommandImageList(); images != nullptr && kPropertyImage < images->GetImageCount())
        picture = images->GetBitmap(kPropertyImage);
    // The id is stored in the pointer's own value and must never be followed as an address;
    // readers undo the cast through intptr_t.
    m_combo->Insert(name, picture, position, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    return true;
}

void CPropertyAddDlgBase::OnClose(wxCommandEvent& event)
{
    const int selected = m_combo->GetSelection();
    if (selected == wxNOT_FOUND) {
        // Nothing was chosen (the property to preselect is none of the list
        // and the user picked none): OK would hand the caller a property the
        // list does not hold.
        EndModal(IDCANCEL);
        return;
    }
    m_id = static_cast<int>(reinterpret_cast<intptr_t>(m_combo->GetClientData(static_cast<unsigned int>(selected))));
    EndModal(event.GetId());
}

} // namespace QV
