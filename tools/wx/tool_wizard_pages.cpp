/*
 * Implements the pages the batch tools share, from the introduction to the list of results. The
 * input and output pages copy the tool's settings into their controls at first show and write them
 * back on Next. The progress page then registers itself as the tool's view, runs the tool from the
 * event loop and presses Next itself when the run is over. The last page lists the tool's items
 * with their results, so it must not be filled before that run. The tool object is the state all
 * the pages share.
 */
#include "tools/wx/tool_wizard_pages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/wx/browse_for_folder.h"
#include "base/wx/command_image_list.h"
#include "base/wx/progress_dlg.h"
#include "folder/folder_state.h"
#include "platform/menu_resource.h"
#include "platform/string_table.h"
#include "ui/wx/menu_resource_wx.h"
#include "ui/wx/track_popup_menu.h"

namespace QV {
namespace {

constexpr unsigned kOptionsMenuId = 178;
// Counted from zero: the menu resource needs at least three entries for this submenu to exist.
constexpr std::size_t kSelectSubmenu = 2;
constexpr unsigned kFileColumnId = 344;    // "File"
constexpr unsigned kStatusColumnId = 536;  // "Status"

// The large bold face of the wizards' titles: one for the whole program,
// made on first use.
const wxFont& WizardTitleFont()
{
    // A static inside the function, not a global, so the system font is asked for when a page
    // needs it and not before the program has started up.
    static const wxFont font = [] {
        const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        wxFont made = base;
        // A face the desktop does not know leaves the font unusable: the
        // desktop's own face then.
        if (!made.SetFaceName("Arial") || !made.IsOk())
            made = base;
        // Relative to the desktop's font: a base of 9 points gives a title of 13.
        made.SetPointSize(made.GetPointSize() + 4);
        made.MakeBold();
        return made;
    }();
    return font;
}

// How wide the pages' running texts are at most.
constexpr int kTextWidth = 460;

// Wrap breaks the present label into lines once. Controls with wxST_NO_AUTORESIZE are left out:
// they keep their size, and the pages give most of them their real text later.
wxStaticText* AddText(wxWindow* page, wxSizer* sizer, int id, const wxString& text, int style = 0, int border = 8)
{
    auto* control = new wxStaticText(page, id, text, wxDefaultPosition, wxDefaultSize, style);
    if ((style & wxST_NO_AUTORESIZE) == 0)
        control->Wrap(kTextWidth);
    sizer->Add(control, 0, wxEXPAND | wxBOTTOM, border);
    return control;
}

} // namespace

// Introduction

CToolWizardPageFilesIntro::CToolWizardPageFilesIntro(wxWizard* sheet, CToolWizardBase& tool,
                                                     const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Hidden)
{
    // The texts are the tool's own from the start, so that the sheet is sized for them.
    wxSizer* body = GetBody();
    body->AddSpacer(20);
    auto* title = new wxStaticText(this, IDC_TITLE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
    // As in the page header, the font is set before the label so that the size fits the large
    // face.
    title->SetFont(WizardTitleFont());
    title->SetLabel(info.title);
    body->Add(title, 0, wxEXPAND | wxBOTTOM, 12);
    AddText(this, body, IDC_SUBTITLE, info.description, wxALIGN_CENTRE_HORIZONTAL, 20);
    auto* description = new wxStaticText(this, IDC_DESCRIPTION, info.introText);
    // The margins of 40 on both sides take 80 of the 460, which leaves lines of at most 380.
    description->Wrap(kTextWidth - 80);
    body->Add(description, 0, wxLEFT | wxRIGHT | wxEXPAND, 40);
}

void CToolWizardPageFilesIntro::OnInitDialog()
{
    // The sheet shows over its owner while that shows, else in the middle of the screen.
    wxWindow* sheet = GetParent();
    const wxWindow* owner = sheet->GetParent();
    const auto* frame = dynamic_cast<const wxTopLevelWindow*>(owner);
    // A minimised owner has no useful position, so the screen is used then. A null `frame` means
    // that the owner is not a top-level window and cannot be minimised.
    if (owner != nullptr && owner->IsShownOnScreen() && (frame == nullptr || !frame->IsIconized()))
        sheet->CentreOnParent();
    else
        sheet->Centre(wxBOTH | wxCENTRE_ON_SCREEN);
}

// Files Input

CFilesInput::CFilesInput(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown)
{
    wxSizer* body = GetBody();
    AddText(this, body, wxID_ANY, "Please select the files in the current folder you want to use or process.",
            wxALIGN_CENTRE_HORIZONTAL, 12);
    auto* choices = new wxBoxSizer(wxVERTICAL);
    // Starts the radio group that the next two buttons join; checking one of the three clears the
    // others.
    m_all = new wxRadioButton(this, IDC_ALL, "All Files in this folder", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_selected = new wxRadioButton(this, IDC_SELECTED, "Selected Files Only");
    m_playList = new wxRadioButton(this, IDC_PLAY_LIST, "Files in the Play List");
    m_recurse = new wxCheckBox(this, IDC_RECURSE, "Recursively Process Sub Folders");
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_all, m_selected, m_playList})
        choices->Add(control, 0, wxBOTTOM, 4);
    choices->AddSpacer(8);
    choices->Add(m_recurse);
    body->Add(choices, 0, wxLEFT, 60);
}

void CFilesInput::OnInitDialog()
{
    // The selection count and the BatchOneForAll setting together decide whether "Selected Files
    // Only" can be chosen and whether it starts out checked.
    const FilesInputStart start = GetFilesInputStart(GetTool().GetSelectedCount(),
                                                     g_Application.Settings().BatchOneForAll);
    m_selected->Enable(start.selectedEnabled);
    (start.selectedChecked ? m_selected : m_all)->SetValue(true);
    m_recurse->SetValue(GetTool().Recurse);
}

// Called for Next alone: after Back the tool still has its former values, while the controls keep
// the user's changes for the next visit.
bool CFilesInput::OnWizardNext()
{
    // "Files in the Play List" is not read: it processes the whole folder.
    GetTool().SelectedOnly = m_selected->GetValue();
    GetTool().Recurse = m_recurse->GetValue();
    return true;
}

// Output

CFilesOutput::CFilesOutput(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown)
{
    wxSizer* body = GetBody();
    AddText(this, body, wxID_ANY,
            "Please select the location you would like new files to be written. Be careful, as some options will "
            "allow existing file to be overwritten.",
            wxALIGN_CENTRE_HORIZONTAL, 12);
    m_overwrite = new wxRadioButton(this, IDC_OVERWRITE, "Overwrite existing files", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    m_toFolder = new wxRadioButton(this, IDC_TO_FOLDER, "Write output files to alternate folder");
    m_folder = new wxTextCtrl(this, IDC_FOLDER);
    m_select = new wxButton(this, IDC_SELECT, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
    body->Add(m_overwrite, 0, wxLEFT | wxBOTTOM, 4);
    body->Add(m_toFolder, 0, wxLEFT | wxBOTTOM, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_folder, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    row->Add(m_select, 0, wxALIGN_CENTRE_VERTICAL);
    body->Add(row, 0, wxEXPAND | wxLEFT, 24);
    body->AddSpacer(12);
    m_effect = AddText(this, body, IDC_OUTPUT_EFFECT, wxEmptyString, wxST_NO_AUTORESIZE);
    // Reserves three lines of text, since the description changes with the choice and the layout
    // is not redone for it.
    m_effect->SetMinSize(wxSize(kTextWidth, 3 * GetCharHeight()));
    m_select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelect(); });
    // The event comes from the button that becomes checked, so both need the handler.
    for (wxRadioButton* choice : {m_overwrite, m_toFolder})
        choice->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowOutputEffect(); });
}

void CFilesOutput::ShowOutputEffect()
{
    m_effect->SetLabel(GetTool().DescribeOutput(m_overwrite->GetValue()));
    // SetLabel replaces the text together with its line breaks, so each new description has to be
    // wrapped again.
    m_effect->Wrap(kTextWidth);
}

void CFilesOutput::OnInitDialog()
{
    CToolWizardBase& tool = GetTool();
    // Derived from Overwrite so that exactly one of the two buttons starts checked: Overwrite true
    // gives WriteToFolder false, and the other way round.
    tool.WriteToFolder = !tool.Overwrite;
    m_overwrite->SetValue(tool.Overwrite);
    m_toFolder->SetValue(tool.WriteToFolder);
    // ChangeValue, unlike SetValue, sends no text event while the page is being filled.
    m_folder->ChangeValue(tool.FolderOut);
    ShowOutputEffect();
}

// Choosing and applying are separate steps, so OnSelectCommand can also be called with a command
// directly, without the menu.
void CFilesOutput::OnSelect() { OnSelectCommand(TrackOutputFolderMenu(*m_select)); }

void CFilesOutput::OnSelectCommand(int command)
{
    ApplyOutputFolderCommand(command, *m_folder, GetTool().GetFolderState(), m_picker);
}

// Shows the folder menu under the button and returns the chosen command, or 0 without showing
// anything when the resource lacks the submenu.
int TrackOutputFolderMenu(wxButton& select)
{
    const Platform::MenuResource resource = Platform::LoadMenuResource(kOptionsMenuId);
    if (resource.size() <= kSelectSubmenu)
        return 0;
    const std::unique_ptr<wxMenu> menu = MakeMenu(resource[kSelectSubmenu].items, [](UINT) { return false; });
    const wxRect button = select.GetScreenRect();
    // The position is in screen coordinates, at the button's lower left corner. The menu is
    // released on return, after the command is known.
    return TrackPopupMenuAt(*menu, POINT{button.GetLeft(), button.GetBottom()}, select);
}

// Takes the field, the folder state and the picker as arguments and so depends on no particular
// page. Commands other than the two handled here leave the field alone.
void ApplyOutputFolderCommand(int command, wxTextCtrl& folder, FolderState& folderState, const FolderPicker& picker)
{
    if (command == CFilesOutput::ID_CURRENT_FOLDER) {
        folder.SetValue(folderState.GetFolderPath());
    } else if (command == CFilesOutput::ID_BROWSE) {
        // `path` goes in as the place where browsing starts and comes out as the chosen folder.
        // The field changes only if BrowseForFolderPath returns true.
        std::wstring path = GetBrowseStartPath(folder.GetValue().ToStdWstring());
        // With no picker set, a directory dialog opens over the window that holds the field.
        if (BrowseForFolderPath(path, picker ? picker : DirDialogPicker(folder.GetParent())))
            folder.SetValue(path);
    }
}

// The check comes before the first assignment, so a refused folder leaves all the tool's output
// settings as they were. With "Overwrite existing files" chosen the folder text is not checked,
// but it is still stored.
bool CFilesOutput::OnWizardNext()
{
    CToolWizardBase& tool = GetTool();
    // A folder that is no full path would depend on where the program was
    // started; one that cannot be made or written would take no picture.
    if (m_toFolder->GetValue() && !AcceptOutputFolder(m_folder->GetValue().ToStdWstring()))
        return false;
    tool.Overwrite = m_overwrite->GetValue();
    tool.WriteToFolder = m_toFolder->GetValue();
    tool.FolderOut = m_folder->GetValue().ToStdWstring();
    // A folder that cannot be made shows when the tool writes into it.
    CreateFolderPath(tool.FolderOut);
    return true;
}

// About to Process

CToolWizardPageFilesAboutToProcess::CToolWizardPageFilesAboutToProcess(wxWizard* sheet, CToolWizardBase& tool,
                                                                       const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Hidden)
{
    wxSizer* body = GetBody();
    body->AddSpacer(20);
    // "Info" is a placeholder that OnSetActive replaces before the user reads the page.
    m_info = AddText(this, body, IDC_INFO, "Info", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, 20);
    m_info->SetFont(m_info->GetFont().Bold());
    AddText(this, body, IDC_READY,
                          "Quorvandale now has enough information to start processing files. Clicking the next button "
                          "will start the file processing.",
                          0, 20);
    AddText(this, body, wxID_ANY,
            "It is recommended that you keep backups of your original images before processing.");
}

// Asks for the text on every visit, not just the first, so it follows settings changed after going
// Back.
void CToolWizardPageFilesAboutToProcess::OnSetActive() { m_info->SetLabel(GetInfo().aboutText()); }

// Progress

CToolWizardPageFilesProgress::CToolWizardPageFilesProgress(wxWizard* sheet, CToolWizardBase& tool,
                                                           const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown)
{
    wxSizer* body = GetBody();
    // Shortening in the middle keeps both the start and the end of a long line visible, and the
    // fixed size stops the page from shifting as the text changes.
    m_message = AddText(this, body, IDC_MESSAGE, "", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    m_percent = AddText(this, body, IDC_PERCENT, " 0 %", 0, 2);
    // Both gauges use the tool's own maximum as their range, so the tool's positions go in without
    // scaling.
    m_itemBar = new wxGauge(this, IDC_ITEM_BAR, CToolWizardBase::kBarMaximum);
    body->Add(m_itemBar, 0, wxEXPAND | wxBOTTOM, 12);
    m_status = AddText(this, body, IDC_STATUS, "", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE, 2);
    m_bar = new wxGauge(this, IDC_BAR, CToolWizardBase::kBarMaximum);
    body->Add(m_bar, 0, wxEXPAND);
}

// The tool is passed in by reference and can outlive the wizard, so the page withdraws as its
// view; otherwise the tool would be left with a pointer to a destroyed page.
CToolWizardPageFilesProgress::~CToolWizardPageFilesProgress() { GetTool().SetProgressView(nullptr); }

void CToolWizardPageFilesProgress::SetMessageLine(const std::wstring& text) { m_message->SetLabel(text); }
void CToolWizardPageFilesProgress::SetStatusLine(const std::wstring& text) { m_status->SetLabel(text); }
void CToolWizardPageFilesProgress::SetItemBar(int position) { m_itemBar->SetValue(position); }
void CToolWizardPageFilesProgress::SetPercentText(const std::wstring& text) { m_percent->SetLabel(text); }
void CToolWizardPageFilesProgress::SetProgressBar(int position) { m_bar->SetValue(position); }
// The leading :: is needed because the member of the same name hides the free function.
void CToolWizardPageFilesProgress::PumpMessages() { ::PumpMessages(this); }

// Begins a chain of three steps: this call registers the view and queues OnProcess, OnProcess runs
// the tool and queues OnDone, and OnDone moves the wizard on. The view has to be set before the
// run, or its first reports would not reach the page.
void CToolWizardPageFilesProgress::OnSetActive()
{
    GetTool().SetProgressView(this);
    // The run starts once the page shows, from the sheet's own loop.
    m_running = true;
    CallAfter(&CToolWizardPageFilesProgress::OnProcess);
}

void CToolWizardPageFilesProgress::OnProcess()
{
    // Runs the tool's Process on this same thread and returns when that does; meanwhile the window
    // reacts only when messages are pumped.
    GetInfo().process();
    PumpMessages();
    GetTool().ResetItemProgress();
    // Queued rather than called, so that the page change starts from the event loop after this
    // handler has returned.
    CallAfter(&CToolWizardPageFilesProgress::OnDone);
}

void CToolWizardPageFilesProgress::OnDone()
{
    m_running = false;
    // Takes the same route as a click by the user, hooks included, and works even while Next is
    // disabled. The cast holds because the page was created with the wizard as its parent.
    PressWizardButton(*static_cast<wxWizard*>(GetParent()), wxID_FORWARD);
}

// Never closes the sheet itself. Yes marks the tool as cancelled and No clears that mark; in both
// cases the page stays until the run returns and OnDone moves on to the results.
bool CToolWizardPageFilesProgress::OnQueryCancel()
{
    CMessageBox box;
    GetTool().SetCancelled(box.Show(kQuestionId, MB_YESNO) == IDYES);
    return false;
}

// Complete

CToolWizardPageFilesEnd::CToolWizardPageFilesEnd(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Hidden)
{
    wxSizer* body = GetBody();
    // Another placeholder: OnInitDialog puts the tool's own closing text here.
    m_complete = AddText(this, body, IDC_COMPLETE, "Web Page Wizard  is Complete.",
                         wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, 10);
    m_complete->SetFont(m_complete->GetFont().Bold());
    m_list = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(-1, 190), wxLC_REPORT | wxBORDER_SUNKEN);
    body->Add(m_list, 1, wxEXPAND | wxBOTTOM, 8);
    m_showOutput = new wxCheckBox(this, IDC_SHOW_OUTPUT, "Show Output");
    body->Add(m_showOutput);
}

// Filling waits for the first show because the items have their final messages only after the run.
void CToolWizardPageFilesEnd::OnInitDialog()
{
    m_list->ClearAll();
    // The columns must exist before the rows: InsertItem fills the first, the file name, and
    // SetItem the second, the message.
    m_list->AppendColumn(Platform::LoadString(kFileColumnId), wxLIST_FORMAT_LEFT, 120);
    m_list->AppendColumn(Platform::LoadString(kStatusColumnId), wxLIST_FORMAT_LEFT, 500);
    if (wxImageList* images = GetCommandImageList())
        m_list->SetImageList(images, wxIMAGE_LIST_SMALL);
    const auto& items = GetTool().GetItems();
    for (long row = 0; row < static_cast<long>(items.size()); ++row) {
        const CToolItem& item = *items[static_cast<std::size_t>(row)];
        m_list->InsertItem(row, item.name, item.failed ? kFailedImage : kDoneImage);
        m_list->SetItem(row, 1, item.message);
    }
    m_showOutput->SetValue(true);
    m_complete->SetLabel(GetInfo().completeText);
    const std::wstring& showOutput = GetInfo().showOutputText;
    m_showOutput->SetLabel(showOutput);
    m_showOutput->Show(!showOutput.empty());
    // The new labels and the check box that may now be hidden change the sizes, so the sizers have
    // to place everything again.
    Layout();
}

// Runs after the base class has set Back and Next, so disabling Back here has the last word.
// Cancel is not among the buttons SetWizardButtons handles and is therefore looked up separately.
void CToolWizardPageFilesEnd::OnSetActive()
{
    // Only Finish is left: the work is done.
    if (wxWindow* cancel = GetParent()->FindWindow(wxID_CANCEL))
        cancel->Disable();
    if (wxWindow* back = GetParent()->FindWindow(wxID_BACKWARD))
        back->Disable();
}

// Finish is the forward button of the last page and so arrives here like Next. The tool just
// receives the state of the box.
bool CToolWizardPageFilesEnd::OnWizardNext()
{
    GetTool().SetShowOutput(m_showOutput->GetValue());
    return true;
}

} // namespace QV
