/*
 * Builds three of the web options pages and moves values between their controls and the settings.
 * CreateControls lays out the controls, OnInitDialog fills them from the settings, and OnApply
 * writes them back. A change by the user only marks the page modified; the settings keep their old
 * values until OnApply runs.
 */
#include "web/wx/web_options_pages.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/dialogs/dialog_item_int.h"
#include "ui/wx/controls/number_combo.h"
#include "web/wx/template_set_combo.h"

namespace {

constexpr int kBorders[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1};

// The parent window owns the label and deletes it, as with the other controls made here, so
// nothing in this code does.
wxStaticText* Label(wxWindow* parent, const char* text) { return new wxStaticText(parent, wxID_ANY, text); }

} // namespace

// Template

CWebOptionsTemplate::CWebOptionsTemplate(CWebSettings& settings) : CPropertyPageOptionsPage("Template"), m_settings(settings)
{
}

void CWebOptionsTemplate::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Two columns with gaps of 8 pixels. Cells fill row by row, so each label has to be added just
    // before its control: the third item added, the style label, starts the second row.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(Label(this, "Web Page Template"), 0, wxALIGN_CENTER_VERTICAL);
    // The -1 leaves the height to wx. 240 is the starting and least width, since wxEXPAND may
    // stretch the list further.
    m_template = new wxChoice(this, IDC_TEMPLATE, wxDefaultPosition, wxSize(240, -1));
    grid->Add(m_template, 0, wxEXPAND);
    grid->Add(Label(this, "Web Page Style"), 0, wxALIGN_CENTER_VERTICAL);
    m_style = new wxChoice(this, IDC_STYLE, wxDefaultPosition, wxSize(240, -1));
    grid->Add(m_style, 0, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND | wxBOTTOM, 12);
    m_image = new wxCheckBox(this, IDC_IMAGE, "Only include images or files that can be displayed as part of a web page");
    sizer->Add(m_image, 0, wxBOTTOM, 6);
    m_breadCrumbs = new wxCheckBox(this, IDC_BREADCRUMBS, "Show breadcrumb navigation");
    sizer->Add(m_breadCrumbs);
    SetPageContent(sizer);
    // Command events travel up from a child control to its parent, so one handler on the page
    // serves both lists, and the next one both check boxes.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetModified(); });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetModified(); });
}

void CWebOptionsTemplate::OnInitDialog()
{
    QV::FillTemplateSetCombo(m_template, QV::TemplateSetList::Templates, m_settings.TemplateSelection);
    QV::FillTemplateSetCombo(m_style, QV::TemplateSetList::StyleSheets, m_settings.StyleSheetSelection);
    // Setting a check box from code sends no wxEVT_CHECKBOX, so filling it does not mark the page
    // modified.
    m_image->SetValue(m_settings.Image);
    m_breadCrumbs->SetValue(m_settings.BreadCrumbs);
}

bool CWebOptionsTemplate::OnApply()
{
    // The stored selection goes in beside the list, and whatever comes back replaces it.
    m_settings.TemplateSelection = QV::GetTemplateSetSelection(m_template, m_settings.TemplateSelection);
    m_settings.StyleSheetSelection = QV::GetTemplateSetSelection(m_style, m_settings.StyleSheetSelection);
    m_settings.Image = m_image->GetValue();
    m_settings.BreadCrumbs = m_breadCrumbs->GetValue();
    return true;
}

// Index

CWebOptionsIndex::CWebOptionsIndex(CWebSettings& settings, ApplicationSettings& application)
    : CPropertyPageOptionsPage("Index"), m_settings(settings), m_application(application)
{
}

void CWebOptionsIndex::CreateControls()
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    // Columns count from zero, so this is the controls' column: it takes the spare width and the
    // header and footer fields grow with the page while the labels keep their size.
    grid->AddGrowableCol(1);
    grid->Add(Label(this, "Columns"), 0, wxALIGN_CENTER_VERTICAL);
    m_columns = QV::CreateNumberCombo(this, IDC_COLUMNS);
    grid->Add(m_columns);
    grid->Add(Label(this, "Rows"), 0, wxALIGN_CENTER_VERTICAL);
    m_rows = QV::CreateNumberCombo(this, IDC_ROWS);
    grid->Add(m_rows);
    grid->Add(Label(this, "Header"), 0, wxALIGN_CENTER_VERTICAL);
    m_header = new wxTextCtrl(this, IDC_HEADER, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    grid->Add(m_header, 0, wxEXPAND);
    grid->Add(Label(this, "Footer"), 0, wxALIGN_CENTER_VERTICAL);
    m_footer = new wxTextCtrl(this, IDC_FOOTER, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    grid->Add(m_footer, 0, wxEXPAND);
    SetPageContent(grid);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SetModified(); });
    // Besides the header and footer, this catches a number typed into a combo box, which sends
    // wxEVT_TEXT but no wxEVT_COMBOBOX.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
}

void CWebOptionsIndex::OnInitDialog()
{
    QV::FillNumberCombo(m_rows, QV::kGridCellCounts, m_settings.ImageRows);
    QV::FillNumberCombo(m_columns, QV::kGridCellCounts, m_settings.ImageColumns);
    // ChangeValue sends no wxEVT_TEXT, where SetValue would, and so would mark the page modified
    // before the user touched it.
    m_header->ChangeValue(m_application.WebHeader);
    m_footer->ChangeValue(m_application.WebFooter);
}

bool CWebOptionsIndex::OnApply()
{
    // The grid's size goes to the gallery's settings, the two texts to the application's.
    m_settings.ImageRows = QV::GetComboNumber(m_rows);
    m_settings.ImageColumns = QV::GetComboNumber(m_columns);
    m_application.WebHeader = m_header->GetValue().ToStdWstring();
    m_application.WebFooter = m_footer->GetValue().ToStdWstring();
    return true;
}

// Advanced

CWebOptionsAdvanced::CWebOptionsAdvanced(CWebSettings& settings) : CPropertyPageOptionsPage("Advanced"), m_settings(settings)
{
}

void CWebOptionsAdvanced::CreateControls()
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->Add(Label(this, "Border width (pixels):"), 0, wxALIGN_CENTER_VERTICAL);
    m_border = QV::CreateNumberCombo(this, IDC_BORDER);
    grid->Add(m_border);
    grid->Add(Label(this, "Slideshow delay (milliseconds): "), 0, wxALIGN_CENTER_VERTICAL);
    m_delay = new wxTextCtrl(this, IDC_DELAY, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
    grid->Add(m_delay);
    SetPageContent(grid);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SetModified(); });
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
}

void CWebOptionsAdvanced::OnInitDialog()
{
    QV::FillNumberCombo(m_border, kBorders, m_settings.ImageBorderWidth);
    // The delay is shown as plain decimal digits, 2500 as "2500", and OnApply turns the text back
    // into a number.
    m_delay->ChangeValue(wxString::Format("%d", m_settings.Delay));
}

bool CWebOptionsAdvanced::OnApply()
{
    m_settings.ImageBorderWidth = QV::GetComboNumber(m_border);
    m_settings.Delay = QV::DialogItemInt(m_delay->GetValue().ToStdWstring());
    return true;
}
