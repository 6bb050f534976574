/*
 * Builds two pages of print settings and moves values between their controls and the CPrintOptions
 * they share with the sheet. On both pages CreateControls makes the controls, OnInitDialog copies
 * the settings into them, and OnApply copies them back. Nothing is written to the settings before
 * OnApply, so leaving the sheet without it keeps them as they were.
 */
#include "tools/wx/print_options_pages.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx/controls/number_combo.h"

namespace {

// The parent window owns the label, so callers only place it in a sizer.
wxStaticText* Label(wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, text); }

} // namespace

// Layout

CPrintOptionsLayout::CPrintOptionsLayout(CPrintOptions& print) : CPropertyPageOptionsPage("Layout"), m_print(print) {}

void CPrintOptionsLayout::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Two columns, filled row by row: each label must be added right before its control.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(Label(this, "Columns"), 0, wxALIGN_CENTER_VERTICAL);
    m_columns = QV::CreateNumberCombo(this, IDC_COLUMNS);
    grid->Add(m_columns);
    grid->Add(Label(this, "Rows"), 0, wxALIGN_CENTER_VERTICAL);
    m_rows = QV::CreateNumberCombo(this, IDC_ROWS);
    grid->Add(m_rows);
    grid->Add(Label(this, "Rotate for best fit"), 0, wxALIGN_CENTER_VERTICAL);
    m_rotate = new wxChoice(this, IDC_ROTATE);
    grid->Add(m_rotate);
    sizer->Add(grid, 0, wxBOTTOM, 12);
    m_onePerPage = new wxCheckBox(this, IDC_ONE_PER_PAGE, "One image per page");
    sizer->Add(m_onePerPage, 0, wxBOTTOM, 6);
    m_selected = new wxCheckBox(this, IDC_SELECTED, "Selected Images Only");
    sizer->Add(m_selected);
    SetPageContent(sizer);
    // Command events travel up from the child controls to the page, so one handler for each event
    // type serves all the controls that send it.
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SetModified(); });
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetModified(); });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetModified(); });
}

void CPrintOptionsLayout::OnInitDialog()
{
    QV::FillNumberCombo(m_rows, QV::kGridCellCounts, m_print.Rows);
    QV::FillNumberCombo(m_columns, QV::kGridCellCounts, m_print.Columns);
    // Empties the list first, so that filling it again does not double the entries.
    m_rotate->Clear();
    // The position in this list is the value stored in PrintRotateBest: 0 for no rotation, 1 for
    // left, 2 for right. Reordering the texts would change what stored settings mean.
    for (const char* text : {"Don't rotate", "Rotate left", "Rotate right"})
        m_rotate->Append(text);
    const int rotate = m_print.PrintRotateBest;
    // A stored 1 selects "Rotate left"; a stored 3 or -1 lies outside the three entries and leaves
    // the choice empty, which OnApply recognises.
    m_rotate->SetSelection(rotate >= 0 && rotate < static_cast<int>(m_rotate->GetCount()) ? rotate : wxNOT_FOUND);
    m_onePerPage->SetValue(m_print.PrintOnePerPage);
    m_selected->SetValue(m_print.PrintSelected);
}

// Writes straight into the shared options and refuses nothing, so the result is true whatever the
// controls hold.
bool CPrintOptionsLayout::OnApply()
{
    m_print.Rows = QV::GetComboNumber(m_rows);
    m_print.Columns = QV::GetComboNumber(m_columns);
    m_print.PrintOnePerPage = m_onePerPage->GetValue();
    // Nothing chosen (a stored value outside the list) keeps the stored value.
    if (m_rotate->GetSelection() != wxNOT_FOUND)
        m_print.PrintRotateBest = m_rotate->GetSelection();
    m_print.PrintSelected = m_selected->GetValue();
    return true;
}

// Headers

CPrintOptionsHeader::CPrintOptionsHeader(CPrintOptions& print) : CPropertyPageOptionsPage("Headers"), m_print(print) {}

void CPrintOptionsHeader::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_showHeader = new wxCheckBox(this, IDC_SHOW_HEADER, "Show Headers");
    sizer->Add(m_showHeader, 0, wxBOTTOM, 6);
    m_showFooter = new wxCheckBox(this, IDC_SHOW_FOOTER, "Show Footers");
    sizer->Add(m_showFooter, 0, wxBOTTOM, 6);
    m_pageNumbers = new wxCheckBox(this, IDC_PAGE_NUMBERS, "Show Page Numbers");
    sizer->Add(m_pageNumbers, 0, wxBOTTOM, 12);
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    // The column of the text boxes takes up the spare width; the label column keeps its own.
    grid->AddGrowableCol(1);
    grid->Add(Label(this, "Header"), 0, wxALIGN_CENTER_VERTICAL);
    m_header = new wxTextCtrl(this, IDC_HEADER, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    grid->Add(m_header, 0, wxEXPAND);
    grid->Add(Label(this, "Footer"), 0, wxALIGN_CENTER_VERTICAL);
    m_footer = new wxTextCtrl(this, IDC_FOOTER, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    grid->Add(m_footer, 0, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND);
    SetPageContent(sizer);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
}

void CPrintOptionsHeader::OnInitDialog()
{
    m_showFooter->SetValue(m_print.ShowFooter);
    m_showHeader->SetValue(m_print.ShowHeader);
    m_pageNumbers->SetValue(m_print.ShowPageNumbers);
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so filling the boxes does not reach the
    // handler that marks the page as modified.
    m_header->ChangeValue(m_print.Header);
    m_footer->ChangeValue(m_print.Footer);
}

// Takes the texts as typed, empty ones included, and stores header and footer even when their
// check boxes are off, so switching one off does not lose its text.
bool CPrintOptionsHeader::OnApply()
{
    m_print.Header = m_header->GetValue().ToStdWstring();
    m_print.Footer = m_footer->GetValue().ToStdWstring();
    m_print.ShowFooter = m_showFooter->GetValue();
    m_print.ShowHeader = m_showHeader->GetValue();
    m_print.ShowPageNumbers = m_pageNumbers->GetValue();
    return true;
}
