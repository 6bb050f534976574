/*
 * Builds a dialog of labelled edits from a table of fields and keeps their texts in the settings.
 * Each field points to a string held elsewhere, and m_edits runs parallel to m_fields, so one
 * index joins an edit with its string. Opening copies settings to strings and strings to edits;
 * closing goes back from edits to strings, through CheckTexts, to the settings. The caller finds
 * the result in the strings.
 */
#include "ui/wx/dialogs/remembered_texts_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/property_archive_registry.h"
#include "ui/dialogs/remembered_texts.h"

namespace QV {
namespace {

// The width of the edits, in dialog units.
constexpr int kEditWidthDialogUnits = 180;

} // namespace

CRememberedTextsDlg::CRememberedTextsDlg(int templateId, const wchar_t* title, const wchar_t* section,
                                         std::vector<Field> fields, std::vector<DialogButton> buttons)
    : m_templateId(templateId), m_title(title), m_section(section), m_fields(std::move(fields)),
      m_buttons(std::move(buttons))
{
}

int CRememberedTextsDlg::DoModal(wxWindow* parent)
{
    // -1 tells a window that could not be created from an answer by the user.
    if (!Create(parent, m_templateId, m_title))
        return -1;
    BuildControls();
    OnInitDialog();
    return ShowModal();
}

void CRememberedTextsDlg::BuildControls()
{
    auto* grid = new wxFlexGridSizer(2, Gap(Spacing::Related), Gap(Spacing::Related));
    grid->AddGrowableCol(1, 1);
    // Dialog units follow the dialog's font, so the edits widen with it; the height of -1 leaves
    // that to the control.
    const wxSize editSize(ConvertDialogToPixels(wxSize(kEditWidthDialogUnits, 0)).GetWidth(), -1);
    for (const Field& field : m_fields) {
        grid->Add(new wxStaticText(this, wxID_ANY, field.Label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, field.Control, wxEmptyString, wxDefaultPosition, editSize);
        grid->Add(edit, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        m_edits.push_back(edit);
    }
    auto* row = MakeButtonRow(*this, {.closing = m_buttons});
    for (const DialogButton& button : m_buttons)
        if (button.id == IDOK || button.id == IDCANCEL)
            Bind(wxEVT_BUTTON, &CRememberedTextsDlg::OnCloseCommand, this, button.id);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 1, wxEXPAND | wxALL, Gap(Spacing::Margin));
    all->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap(Spacing::Margin));
    SetSizerAndFit(all);
}

wxTextCtrl* CRememberedTextsDlg::GetEdit(int id) const
{
    for (wxTextCtrl* edit : m_edits)
        if (edit->GetId() == id)
            return edit;
    return nullptr;
}

void CRememberedTextsDlg::OnInitDialog()
{
    CentreOnParent();
    {
        // Open only: a first use creates nothing.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        if (archive.IsOpen())
            ReadRememberedTexts(archive, m_section, Texts());
    }
    // ChangeValue sets the text without sending a text event. When the settings did not open, the
    // strings still hold their earlier values, and those are shown.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_edits[i]->ChangeValue(*m_fields[i].Text);
}

std::vector<RememberedText> CRememberedTextsDlg::Texts() const
{
    std::vector<RememberedText> texts;
    // Passes the pointers on, so the same list serves for reading into the strings and for writing
    // from them.
    for (const Field& field : m_fields)
        texts.push_back({field.Value, field.Text});
    return texts;
}

void CRememberedTextsDlg::ReadEdits()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        *m_fields[i].Text = m_edits[i]->GetValue().ToStdWstring();
}

void CRememberedTextsDlg::OnCloseCommand(wxCommandEvent& event)
{
    // Must come before CheckTexts, which judges the strings and may change them: the Flickr dialog
    // turns " 123 " into "123", and that is what gets stored.
    ReadEdits();
    if (const std::wstring problem = CheckTexts(); !problem.empty()) {
        // A refused text keeps the dialog open on OK, with the reason shown. Cancel closes without
        // a message and skips the write, so the settings keep their former values.
        if (event.GetId() == IDOK) {
            CMessageBox().ShowText(problem, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        EndModal(event.GetId());
        return;
    }
    {
        // Opened with true, unlike in OnInitDialog, because there is now something to store. If
        // the settings do not open, the dialog still ends with the user's answer.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        if (archive.IsOpen())
            WriteRememberedTexts(archive, m_section, Texts());
    }
    EndModal(event.GetId());
}

} // namespace QV
