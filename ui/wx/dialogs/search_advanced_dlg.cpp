/*
 * Edits a search text as three separate word lists. DoModal parses the query into m_nodes and
 * splits that into the boxes; on OK, OnEnd rebuilds m_nodes from the boxes, and GetQuery turns it
 * back into text. The caller therefore asks for the query after DoModal has returned IDOK.
 */
#include "ui/wx/dialogs/search_advanced_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/process_globals.h"
#include "base/wx/dialog_buttons.h"

int CSearchAdvancedDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Advanced Search"))
        return IDCANCEL;
    m_nodes.Parse(m_query);
    std::wstring none, all, any;
    // The order here is none, all, any, while SetFromWordLists takes all, any, none. All are plain
    // strings, so a swapped pair would compile and mix up the lists.
    m_nodes.SplitWordLists(none, all, any);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Find results ");
    auto* fields = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    fields->AddGrowableCol(1);
    // The label and edit are made as children of the static box, the parent wxWidgets expects for
    // controls inside its sizer.
    const auto addField = [&](const char* label, int id, const std::wstring& text) {
        fields->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(group->GetStaticBox(), id, text, wxDefaultPosition, wxSize(260, -1));
        fields->Add(edit, 1, wxEXPAND);
        return edit;
    };
    m_all = addField("with all of the words", IDC_ALL, all);
    m_any = addField("with at least one of the words", IDC_ANY, any);
    m_none = addField("without the words", IDC_NONE, none);
    group->Add(fields, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Related));
    sizer->Add(group, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    auto* buttons = QV::MakeOkCancelRow(*this, {QV::kHelpButton});
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CSearchAdvancedDlg::OnEnd, this, IDOK);
    Bind(wxEVT_BUTTON, &CSearchAdvancedDlg::OnEnd, this, IDCANCEL);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }, IDC_HELP);
    CentreOnParent();
    m_all->SetFocus();
    return ShowModal();
}

void CSearchAdvancedDlg::OnEnd(wxCommandEvent& event)
{
    // After Cancel m_nodes still holds the query as parsed, without the edits.
    if (event.GetId() == IDOK)
        m_nodes.SetFromWordLists(m_all->GetValue().ToStdWstring(), m_any->GetValue().ToStdWstring(),
                                 m_none->GetValue().ToStdWstring());
    EndModal(event.GetId());
}

std::wstring CSearchAdvancedDlg::GetQuery()
{
    // Written anew from the nodes, so the wording can differ from the text passed in.
    m_query = m_nodes.ToText();
    return m_query;
}
