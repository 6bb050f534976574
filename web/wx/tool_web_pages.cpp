/*
 * Builds the web gallery wizard's own pages and the advanced options dialog, and moves values
 * between their controls and one shared CToolWeb. A page fills its controls from the tool in
 * OnInitDialog, refuses bad input in OnWizardNext and stores its values in OnKillActive. The
 * advanced dialog works apart from that cycle: it reads the tool when it opens and writes it when
 * OK is pressed. RunWebGalleryWizard makes the tool and DoModalWeb puts the pages in order.
 */
#include "web/wx/tool_web_pages.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/wx/combo_helpers.h"
#include "base/wx/command_image_list.h"
#include "base/wx/dialog_buttons.h"
#include "imaging/image.h"
#include "tools/wx/tool_wizard_pages.h"
#include "tools/wx/tool_wizard_sheet.h"
#include "ui/wx/controls/number_combo.h"

namespace {

constexpr int kFormatImage = 74;
constexpr int kThumbnailSizes[] = {64, 100, 160, 256, -1};
// How wide the pages' and the dialog's running texts are at most.
constexpr int kTextWidth = 460;
// Counted in characters, joining blanks included.
constexpr std::size_t kCheckLineLength = 70;

// Adds a line of running text to a page. Without the wrap the sizer would ask for room for the
// whole text on one line. wxEXPAND gives the control the full width, which a centring style needs
// to show its effect.
wxStaticText* AddText(wxWindow* page, wxSizer* sizer, const wxString& text, int style = 0)
{
    auto* control = new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    control->Wrap(kTextWidth);
    sizer->Add(control, 0, wxEXPAND | wxBOTTOM, 6);
    return control;
}

// A check box's long text broken into lines at blanks (its label does not wrap).
wxString BrokenIntoLines(const wxString& text)
{
    wxString lines;
    std::size_t lineLength = 0;
    wxString word;
    const auto flush = [&] {
        // The 1 is the blank that would join the word to the line. After 65 characters a word of 4
        // still fits (65 + 1 + 4 = 70), while one of 5 makes 71 and starts a new line. A word
        // longer than the limit is not split: it gets a line of its own.
        if (lineLength > 0 && lineLength + 1 + word.length() > kCheckLineLength) {
            lines += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            lines += ' ';
            ++lineLength;
        }
        lines += word;
        lineLength += word.length();
        word.clear();
    };
    // A blank ends a word and is not stored with it; flush puts back either a blank or a line
    // break. Two blanks in a row flush an empty word, which keeps the second blank.
    for (const wxUniChar c : text) {
        if (c == ' ')
            flush();
        else
            word += c;
    }
    // The last word has no blank after it, so the loop leaves it pending.
    if (!word.empty())
        flush();
    return lines;
}

} // namespace

// Thumbnail Size

CToolWebThumbnails::CToolWebThumbnails(wxWizard* sheet, CToolWeb& tool, const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    wxSizer* body = GetBody();
    AddText(this, body, "Please select or type the dimensions (in pixels) of any thumbnails that may be created.",
            wxALIGN_CENTRE_HORIZONTAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Makes one labelled, editable size box. The caller keeps the returned pointer, because the
    // numbers are read back from the box later.
    const auto addSize = [&](int id, const wxString& label) {
        row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
        auto* combo = new wxComboBox(this, id, wxEmptyString, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                     wxCB_DROPDOWN | wxCB_SORT);
        row->Add(combo, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 24);
        return combo;
    };
    m_width = addSize(IDC_WIDTH, "Width");
    m_height = addSize(IDC_HEIGHT, "Height");
    body->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 16);
    AddText(this, body, "Please select the image file format you wish thumbnails to be written as.",
            wxALIGN_CENTRE_HORIZONTAL);
    m_format = new wxBitmapComboBox(this, IDC_FORMAT, wxEmptyString, wxDefaultPosition, wxSize(kTextWidth, -1), 0,
                                    nullptr, wxCB_READONLY);
    body->Add(m_format, 0, wxEXPAND | wxBOTTOM, 8);
    m_options = new wxButton(this, IDC_FORMAT_OPTIONS, "Thumbnail Format Options...");
    body->Add(m_options, 0, wxALIGN_CENTRE_HORIZONTAL);
    // The options button depends on the chosen format, so it is set again at each choice;
    // OnInitDialog does it for the first one.
    m_format->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateOptionsButton(); });
    m_options->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFormatOptions(); });
}

void CToolWebThumbnails::OnInitDialog()
{
    QV::ComboFillNumbers(kThumbnailSizes, m_width, m_tool.ThumbCX);
    QV::ComboFillNumbers(kThumbnailSizes, m_height, m_tool.ThumbCY);
    wxBitmap picture;
    // Without the list, or with one too short for this index, the bitmap stays invalid and the
    // formats are listed without a picture.
    if (wxImageList* images = QV::GetCommandImageList(); images != nullptr && kFormatImage < images->GetImageCount())
        picture = images->GetBitmap(kFormatImage);
    // Entry n of the combo box is m_formats[n]. The other methods index the vector with the
    // selection, so the box must stay unsorted and both must be filled together.
    m_formats = m_tool.GetThumbnailFormats();
    for (QV::IImageLoaderFactory* format : m_formats)
        m_format->Append(format->GetTitle(), picture, static_cast<void*>(format));
    // A negative answer, for a format that is not in the list, becomes 0 and selects the first
    // entry. An empty list is left without a selection.
    if (!m_formats.empty())
        m_format->SetSelection(std::max(m_tool.FindThumbnailFormat(m_formats), 0));
    UpdateOptionsButton();
}

void CToolWebThumbnails::UpdateOptionsButton()
{
    const int selected = m_format->GetSelection();
    // The test for a selection comes first, so the vector is not indexed with -1 when nothing is
    // chosen. Only a format with the options flag enables the button.
    m_options->Enable(selected >= 0 && (m_formats[static_cast<std::size_t>(selected)]->GetFlags() &
                                        QV::IImageLoaderFactory::FlagOptions) != 0);
}

// Stores the chosen format in the tool. With no selection the tool keeps the format it has.
void CToolWebThumbnails::Commit()
{
    const int selected = m_format->GetSelection();
    if (selected >= 0)
        m_tool.SetThumbnailFormat(m_formats[static_cast<std::size_t>(selected)]);
}

void CToolWebThumbnails::OnFormatOptions()
{
    // The tool must know the format now in the box before it is asked for a loader, or the options
    // shown would be those of the earlier choice.
    Commit();
    if (QV::IImageLoader* loader = m_tool.GetThumbnailLoader())
        loader->ShowOptionsDialog(QV::Image());
}

// Both sides must pass the tool's own test. The boxes accept typed text, so the listed sizes alone
// do not limit them. Nothing is stored here; that is left to OnKillActive.
bool CToolWebThumbnails::OnWizardNext()
{
    if (CToolWeb::IsThumbnailSide(QV::GetComboNumber(m_width)) &&
        CToolWeb::IsThumbnailSide(QV::GetComboNumber(m_height)))
        return true;
    QV::CMessageBox().ShowText(CToolWeb::ThumbnailSizeRefusal(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Stores the sizes and the format. It makes no range test and does not hold the user on the page,
// since refusing is OnWizardNext's part.
bool CToolWebThumbnails::OnKillActive()
{
    m_tool.ThumbCY = QV::GetComboNumber(m_height);
    m_tool.ThumbCX = QV::GetComboNumber(m_width);
    Commit();
    return true;
}

// File Output

CToolWebOutput::CToolWebOutput(wxWizard* sheet, CToolWeb& tool, const QV::ToolSheetInfo& info)
    : CToolPropertyPage(sheet, tool, info, Header::Shown), m_tool(tool)
{
    wxSizer* body = GetBody();
    AddText(this, body, "Please select the folder you wish files to be output to.");
    m_folder = new wxTextCtrl(this, IDC_FOLDER);
    m_select = new wxButton(this, IDC_SELECT, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_folder, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    row->Add(m_select, 0, wxALIGN_CENTRE_VERTICAL);
    body->Add(row, 0, wxEXPAND | wxBOTTOM, 12);
    AddText(this, body, "Please enter a default index file name for your web page:");
    m_outputFile = new wxTextCtrl(this, IDC_OUTPUT_FILE);
    body->Add(m_outputFile, 0, wxEXPAND | wxBOTTOM, 12);
    AddText(this, body, "Some templates will have a HOME link. Please enter a URL for this link:");
    m_home = new wxTextCtrl(this, IDC_HOME);
    body->Add(m_home, 0, wxEXPAND | wxBOTTOM, 12);
    auto* advanced = new wxButton(this, IDC_ADVANCED, "Advanced Options...");
    body->Add(advanced, 0, wxALIGN_CENTRE_HORIZONTAL);
    // The menu only yields a command; OnSelectCommand carries it out and can also be called
    // without the menu.
    m_select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectCommand(QV::TrackOutputFolderMenu(*m_select)); });
    advanced->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdvanced(); });
}

void CToolWebOutput::OnInitDialog()
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the page does not look like
    // typing.
    m_folder->ChangeValue(m_tool.OutputFolder);
    m_outputFile->ChangeValue(m_tool.OutputFile);
    m_home->ChangeValue(m_tool.Home);
}

void CToolWebOutput::OnSelectCommand(int command)
{
    // The command works on the edit control. The tool's OutputFolder follows when OnKillActive
    // reads the edit.
    QV::ApplyOutputFolderCommand(command, *m_folder, m_tool.GetFolderState(), m_picker);
}

// Options accepted in this dialog go straight into the tool, without waiting for this page's
// OnKillActive.
void CToolWebOutput::OnAdvanced()
{
    CToolWebOutputAdv dialog(m_tool);
    dialog.DoModal(wxGetTopLevelParent(this));
}

// Only the folder is checked before going on; the index name and the home address are taken as
// typed.
bool CToolWebOutput::OnWizardNext() { return QV::AcceptOutputFolder(m_folder->GetValue().ToStdWstring()); }

bool CToolWebOutput::OnKillActive()
{
    m_tool.OutputFolder = m_folder->GetValue().ToStdWstring();
    m_tool.OutputFile = m_outputFile->GetValue().ToStdWstring();
    m_tool.Home = m_home->GetValue().ToStdWstring();
    // Comes last, when the tool already holds the three new values.
    m_tool.ComposeAboutText();
    return true;
}

// Advanced Web Options

wxCheckBox* CToolWebOutputAdv::AddCheck(wxWindow* parent, wxSizer* sizer, int id, const wxString& text, bool value)
{
    auto* check = new wxCheckBox(parent, id, BrokenIntoLines(text));
    check->SetValue(value);
    sizer->Add(check, 0, wxALL, Gap(QV::Spacing::Related));
    return check;
}

int CToolWebOutputAdv::DoModal(wxWindow* parent)
{
    // When the window cannot be made, the answer is the same as for Cancel and the tool is
    // untouched.
    if (!Create(parent, IDD, "Advanced Web Options"))
        return IDCANCEL;
    const int margin = Gap(QV::Spacing::Margin);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* files = new wxStaticBoxSizer(wxVERTICAL, this, "Files and Paths");
    // The controls of a group are made as children of its static box, not of the dialog; the same
    // holds for the two groups below.
    wxWindow* filesBox = files->GetStaticBox();
    auto* extension = new wxBoxSizer(wxHORIZONTAL);
    extension->Add(new wxStaticText(filesBox, wxID_ANY, "Default extension for generated web pages:"), 0,
                   wxALIGN_CENTRE_VERTICAL | wxRIGHT, Gap(QV::Spacing::Related));
    m_fileExt = new wxTextCtrl(filesBox, IDC_FILE_EXT, m_tool.FileExt);
    extension->Add(m_fileExt, 0, wxALIGN_CENTRE_VERTICAL);
    files->Add(extension, 0, wxALL, Gap(QV::Spacing::Related));
    m_auxFolder = AddCheck(filesBox, files, IDC_AUX_FOLDER,
                           "Place thumbnail files in a subfolder. The folder name will be based on the index name.",
                           m_tool.AuxFolder);
    m_lowerCase = AddCheck(filesBox, files, IDC_LOWER_CASE,
                           "Change all image file names to lower case? This can be useful if your web server is based "
                           "on a case sensitive (unix) system.",
                           m_tool.LowerCase);
    m_removeIllegal = AddCheck(filesBox, files, IDC_REMOVE_ILLEGAL,
                               "Remove spaces, quotes and slashes from file names? This can be useful for some servers "
                               "or FTP clients that do not allow these possibly illegal characters.",
                               m_tool.RemoveIllegal);
    sizer->Add(files, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);

    auto* features = new wxStaticBoxSizer(wxVERTICAL, this, "Gallery Features");
    wxWindow* featuresBox = features->GetStaticBox();
    m_disableRightClick = AddCheck(featuresBox, features, IDC_DISABLE_RIGHT_CLICK,
                                   "Disable right click on images in the gallery.", m_tool.DisableRightClick);
    m_autoRun = AddCheck(featuresBox, features, IDC_AUTO_RUN,
                         "Add CD auto-run files to gallery. This is useful if you plan to put this gallery onto CD.",
                         m_tool.AutoRun);
    m_sharpen = AddCheck(featuresBox, features, IDC_SHARPEN, "Sharpen thumbnails", m_tool.Sharpen);
    sizer->Add(features, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);

    auto* sort = new wxStaticBoxSizer(wxHORIZONTAL, this, "Sort");
    wxWindow* sortBox = sort->GetStaticBox();
    sort->Add(new wxStaticText(sortBox, wxID_ANY, "Sort by:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL,
              Gap(QV::Spacing::Related));
    m_sortBy = new wxChoice(sortBox, IDC_SORT_BY);
    // The entries are kept because OnOK turns the selected position back into a key through them.
    // The choice is unsorted, so its positions match the vector's.
    m_entries = CToolWeb::GetSortEntries();
    for (const QV::SortChoiceEntry& entry : m_entries)
        m_sortBy->Append(entry.text);
    // The tool holds the order as an unsigned DWORD. The cast brings back a negative key:
    // 0xFFFFFFFF, which OnOK stores when nothing is chosen, becomes -1 again. An order that is not
    // found leaves the choice without a selection.
    const int current = QV::FindSortChoice(m_entries, static_cast<int32_t>(m_tool.SortOrder));
    m_sortBy->SetSelection(current < 0 ? wxNOT_FOUND : current);
    sort->Add(m_sortBy, 1, wxALIGN_CENTRE_VERTICAL | wxALL, Gap(QV::Spacing::Related));
    m_ascending = new wxCheckBox(sortBox, IDC_ASCENDING, "Sort ascending. ");
    m_ascending->SetValue(m_tool.Assending);
    sort->Add(m_ascending, 0, wxALIGN_CENTRE_VERTICAL | wxALL, Gap(QV::Spacing::Related));
    sizer->Add(sort, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);

    sizer->Add(QV::MakeOkCancelRow(*this, {QV::kHelpButton}), 0, wxALIGN_RIGHT | wxALL, margin);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    // Ends the dialog without touching the tool, because the controls' values are copied only in
    // OnOK.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); }, IDCANCEL);
    // Help leaves the dialog open and its values as they are.
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { g_Application.ShowHelp(kHelpContextId); }, IDHELP);
    CentreOnParent();
    return ShowModal();
}

// Copies every control into the tool and then closes. The values are read while the controls still
// exist, before EndModal.
void CToolWebOutputAdv::OnOK()
{
    m_tool.AuxFolder = m_auxFolder->GetValue();
    m_tool.LowerCase = m_lowerCase->GetValue();
    m_tool.RemoveIllegal = m_removeIllegal->GetValue();
    m_tool.DisableRightClick = m_disableRightClick->GetValue();
    m_tool.AutoRun = m_autoRun->GetValue();
    m_tool.Sharpen = m_sharpen->GetValue();
    m_tool.Assending = m_ascending->GetValue();
    // The typed extension goes through PageExtension first, so the tool holds that function's
    // answer and not the raw text.
    m_tool.FileExt = CToolWeb::PageExtension(m_fileExt->GetValue().ToStdWstring());
    // No order chosen is stored as the list's answer for no selection.
    const int selected = m_sortBy->GetSelection();
    // The test for no selection keeps the vector from being indexed with -1. As a DWORD that -1 is
    // 0xFFFFFFFF, which DoModal casts back.
    m_tool.SortOrder = static_cast<DWORD>(selected == wxNOT_FOUND ? -1 : m_entries[static_cast<std::size_t>(selected)].key);
    EndModal(IDOK);
}

// Runs the wizard over a tool the caller owns and answers the sheet's result. The pages are added
// in the order the user meets them: input files, thumbnails, output. Each page keeps a reference
// to the tool, so the tool must outlive the sheet.
int DoModalWeb(CToolWeb& tool, wxWindow* parent)
{
    return QV::DoModal(tool, parent, [&tool](QV::CToolWizardSheet& sheet) {
        sheet.AddFilesInputPage();
        sheet.AddPage(new CToolWebThumbnails(&sheet, tool, sheet.GetInfo()));
        sheet.AddPage(new CToolWebOutput(&sheet, tool, sheet.GetInfo()));
    });
}

void RunWebGalleryWizard(wxWindow* parent, FolderState& folderState, const ImageLoaderRegistry& registry,
                         QV::ThumbnailCache* cache, const CWebSettings& settings)
{
    // A local is enough because the wizard is modal: the pages that refer to the tool are done
    // with it when DoModalWeb returns. Its result is not passed on.
    CToolWeb tool(folderState, registry, cache, settings);
    DoModalWeb(tool, parent);
}
