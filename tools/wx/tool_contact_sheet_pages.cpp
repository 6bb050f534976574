/*
 * Makes the contact sheet wizard's own pages and runs it. Size, format and output pages share one
 * CToolContactSheet: OnInitDialog shows its values where a page has them, and OnKillActive writes
 * the entries back when the page is left, returning false to stay on it. DoModalContactSheet puts
 * the pages in order behind the common input page, and RunContactSheetWizard supplies the tool for
 * one run over a print job.
 */
#include "tools/wx/tool_contact_sheet_pages.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/wx/combo_helpers.h"
#include "tools/wx/tool_wizard_pages.h"
#include "tools/wx/tool_wizard_sheet.h"
#include "ui/wx/controls/number_combo.h"

namespace {

wxStaticText* AddCentredText(wxWindow* page, wxSizer* sizer, const wxString& text)
{
    auto* control = new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // Wraps at a fixed width, so that a long text does not widen the whole wizard.
    control->Wrap(460);
    sizer->Add(control, 0, wxEXPAND | wxBOTTOM, 8);
    return control;
}

// Puts the label above its combo box in a column of its own and adds that to the row. The box is
// editable, so sizes outside the list can be typed.
wxComboBox* AddSizeCombo(wxWindow* page, wxSizer* row, int id, const wxString& label)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, wxID_ANY, label), 0, wxBOTTOM, 4);
    auto* combo = new wxComboBox(page, id, wxEmptyString, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                 wxCB_DROPDOWN | wxCB_SORT);
    column->Add(combo);
    row->Add(column, 0, wxRIGHT, 24);
    return combo;
}

} // namespace

// Contact Sheet Options

CToolContactSheetSize::CToolContactSheetSize(wxWizard* sheet, CToolContactSheet& tool, const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Image Size");
    // The controls are children of the static box, not of the page, as wx recommends for controls
    // inside a wxStaticBoxSizer.
    wxWindow* group = box->GetStaticBox();
    auto* text = new wxStaticText(group, wxID_ANY,
                                  "Please specify the dimensions (in pixels) that you wish the each contact sheet to be.");
    text->Wrap(440);
    box->Add(text, 0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_width = AddSizeCombo(group, row, IDC_WIDTH, "Width");
    m_height = AddSizeCombo(group, row, IDC_HEIGHT, "Height");
    box->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    GetBody()->AddSpacer(8);
    GetBody()->Add(box, 0, wxEXPAND);
}

void CToolContactSheetSize::OnInitDialog()
{
    // The first display's area without task bars or panels; its size is offered beside the fixed
    // ones, so a sheet can match the screen.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const int widths[] = {320, 640, 800, 1024, 1280, 1600, 2048, screen.GetWidth(), -1};
    const int heights[] = {320, 640, 800, 1024, 1280, 1600, 2048, screen.GetHeight(), -1};
    QV::ComboFillNumbers(widths, m_width, m_tool.SheetWidth);
    QV::ComboFillNumbers(heights, m_height, m_tool.SheetHeight);
}

// Stores both numbers as the boxes give them and refuses none.
bool CToolContactSheetSize::OnKillActive()
{
    m_tool.SheetHeight = QV::GetComboNumber(m_height);
    m_tool.SheetWidth = QV::GetComboNumber(m_width);
    return true;
}

// File Format

CToolContactSheetFormat::CToolContactSheetFormat(wxWizard* sheet, CToolContactSheet& tool,
                                                 const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown),
      CImageLoaderDlgImpl(tool.GetRegistry(), CToolContactSheet::GetSection()),
      m_tool(tool)
{
    wxSizer* body = GetBody();
    body->AddSpacer(12);
    AddCentredText(this, body, "Please select the file format you wish contact sheet[s] to be output as.");
    body->Add(CreateLoaderControls(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
}

// The controls were made in the constructor; only the choice is filled in here.
void CToolContactSheetFormat::OnInitDialog() { InitLoaderChoice(); }

bool CToolContactSheetFormat::OnKillActive()
{
    // Comes before the loader is read, so that the choice can have one even if nothing on the page
    // made it so far.
    EnsureLoader();
    QV::ImageLoaderChoice& choice = GetLoaderChoice();
    // Without a loader there are no options to store, so the saved choice is left alone. The tool
    // is still told the format below, with a null loader.
    if (choice.GetLoader() != nullptr)
        SaveLoaderChoice();
    m_tool.SetFormat(choice.GetCurrentFactory(), QV::RefPtr<QV::IImageLoader>(choice.GetLoader()));
    return true;
}

// File Output

CToolContactSheetOutput::CToolContactSheetOutput(wxWizard* sheet, CToolContactSheet& tool,
                                                 const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    wxSizer* body = GetBody();
    AddCentredText(this, body, "Please select the base name of the output contact sheet files.");
    m_baseName = new wxTextCtrl(this, IDC_BASE_NAME);
    body->Add(m_baseName, 0, wxEXPAND | wxBOTTOM, 16);
    AddCentredText(this, body, "Please select the folder you wish files to be output to.");
    m_folder = new wxTextCtrl(this, IDC_FOLDER);
    m_select = new wxButton(this, IDC_SELECT, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_folder, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    row->Add(m_select, 0, wxALIGN_CENTRE_VERTICAL);
    body->Add(row, 0, wxEXPAND);
    // The menu opens at the button and returns a command, which goes straight on to
    // OnSelectCommand.
    m_select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectCommand(QV::TrackOutputFolderMenu(*m_select)); });
}

void CToolContactSheetOutput::OnInitDialog()
{
    m_folder->ChangeValue(m_tool.OutputFolder);
    m_baseName->ChangeValue(m_tool.BaseName);
}

void CToolContactSheetOutput::OnSelectCommand(int command)
{
    // Works on the text box, so a folder picked from the menu takes the same way into the tool as
    // a typed one: through OnKillActive and its checks.
    QV::ApplyOutputFolderCommand(command, *m_folder, m_tool.GetFolderState(), m_picker);
}

bool CToolContactSheetOutput::OnKillActive()
{
    // Both entries go into the tool before they are checked, so a refused value is already stored
    // there; the wizard stays on this page until both pass.
    m_tool.OutputFolder = m_folder->GetValue().ToStdWstring();
    m_tool.BaseName = m_baseName->GetValue().ToStdWstring();
    // The name is checked before the folder, so with both wrong the user hears about the name
    // first.
    if (!QV::IsValidFileName(m_tool.BaseName)) {
        QV::CMessageBox().ShowFormatted(kInvalidNameId, m_tool.BaseName);
        return false;
    }
    // A folder that is no full path would depend on where the program was started.
    if (!QV::AcceptOutputFolder(m_tool.OutputFolder))
        return false;
    // Only after both checks, so that the text is composed from accepted values.
    m_tool.ComposeAboutText();
    return true;
}

int DoModalContactSheet(CToolContactSheet& tool, wxWindow* parent)
{
    // The callback adds the pages to the sheet that DoModal passes in. It holds the tool by
    // reference, so the tool must live until the wizard closes.
    return QV::DoModal(tool, parent, [&tool](QV::CToolWizardSheet& sheet) {
        // The order of these calls is the order of the pages in the wizard.
        sheet.AddFilesInputPage();
        sheet.AddPage(new CToolContactSheetSize(&sheet, tool, sheet.GetInfo()));
        sheet.AddPage(new CToolContactSheetFormat(&sheet, tool, sheet.GetInfo()));
        sheet.AddPage(new CToolContactSheetOutput(&sheet, tool, sheet.GetInfo()));
    });
}

void RunContactSheetWizard(wxWindow* parent, CPrintFolder& job)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    // Lives on the stack for this one run, which is enough because the wizard is modal. The first
    // display's client area goes in as the screen size.
    CToolContactSheet tool(job, SIZE{screen.GetWidth(), screen.GetHeight()});
    DoModalContactSheet(tool, parent);
}
