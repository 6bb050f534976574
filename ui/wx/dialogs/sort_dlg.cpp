/*
 * Lets the user choose a sort key and direction, and passes a confirmed choice to a function given
 * by the caller. Run wraps the whole course: it shows the dialog, whose OnEnd reads the controls
 * into Key and Ascending, and calls the function after OK only.
 */
#include "ui/wx/dialogs/sort_dlg.h"

#include <stdexcept>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/wx/dialog_buttons.h"

int CSortDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Arrange Icons"))
        return IDCANCEL;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Sort by:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             Gap(QV::Spacing::Related));
    m_sortBy = new wxChoice(this, IDC_SORT_BY);
    m_entries = QV::SortChoiceEntries();
    // Appended in the order of m_entries, so that a position in the box is also an index into that
    // list.
    for (const auto& entry : m_entries)
        m_sortBy->Append(entry.text);
    const int current = QV::FindSortChoice(m_entries, Key);
    // A key that is not among the entries leaves the box without a selection.
    m_sortBy->SetSelection(current < 0 ? wxNOT_FOUND : current);
    row->Add(m_sortBy, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    m_ascending = new wxCheckBox(this, IDC_ASCENDING, "Sort ascending. ");
    m_ascending->SetValue(Ascending);
    sizer->Add(m_ascending, 0, wxLEFT | wxRIGHT, Gap(QV::Spacing::Margin));
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxALL, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CSortDlg::OnEnd, this, IDOK);
    Bind(wxEVT_BUTTON, &CSortDlg::OnEnd, this, IDCANCEL);
    CentreOnParent();
    return ShowModal();
}

void CSortDlg::OnEnd(wxCommandEvent& event)
{
    const int selected = m_sortBy->GetSelection();
    Key = selected == wxNOT_FOUND ? -1 : m_entries[static_cast<std::size_t>(selected)].key;
    Ascending = m_ascending->GetValue();
    EndModal(event.GetId());
}

bool CSortDlg::Run(wxWindow* parent, int32_t key, bool ascending, const QV::ArrangeByDirectionFunction& apply)
{
    // Checked before the dialog opens, so that no user makes a choice that cannot be applied.
    if (!apply)
        throw std::logic_error("CSortDlg::Run: no ArrangeByDirection to apply the choice with");
    CSortDlg dialog(key, ascending);
    if (dialog.DoModal(parent) != IDOK)
        return false;
    apply(dialog.Key, dialog.Ascending);
    return true;
}
