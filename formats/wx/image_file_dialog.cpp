#include "formats/wx/image_file_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/wx/dialog.h"
#include "formats/wx/file_chooser.h"

namespace {

// The description box: a few lines, the rest scrolls.
const wxSize kDescriptionSize(420, 90);

} // namespace

CImageFileDialog::CImageFileDialog(const ImageLoaderRegistry& registry, const std::wstring& initialName,
                                   wxWindow* parent)
    : m_model(registry, initialName)
{
    // The chooser confirms before it replaces an existing file. The panel
    // below the file list is made through the extra-control creator: the
    // newer customize hook has no multi-line read-only text, which the
    // description (paragraphs long) needs, and its controls have no ids.
    Create(QV::DialogParent(parent), "Save As", wxEmptyString, wxEmptyString,
           m_model.GetWildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    SetFilterIndex(m_model.GetFilterPosition() - 1);
    SetExtraControlCreator(&CImageFileDialog::CreatePanel);
}

CImageFileDialog::~CImageFileDialog() = default;

void CImageFileDialog::SetImage(const QV::Image& image)
{
    m_model.SetImage(image);
    SetFilterIndex(m_model.GetFilterPosition() - 1);
}

int CImageFileDialog::DoModal()
{
    const bool saved = ShowModal() == wxID_OK;
    m_filterWatch.reset();
    if (!saved)
        return IDCANCEL;
    // A chooser that hands back no local file name has chosen nothing to save to.
    const std::wstring chosen = QV::GetChooserPath(*this);
    if (chosen.empty())
        return IDCANCEL;
    m_chosenPath = m_model.CompletePath(chosen);
    return IDOK;
}

std::wstring CImageFileDialog::GetFileName() const { return m_chosenPath; }

wxWindow* CImageFileDialog::CreatePanel(wxWindow* parent)
{
    // The toolkit makes the panel when the dialog is shown, as a child of the
    // dialog it was asked for by.
    auto* dialog = dynamic_cast<CImageFileDialog*>(parent);
    return dialog != nullptr ? dialog->BuildPanel(parent) : nullptr;
}

wxWindow* CImageFileDialog::BuildPanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY);
    m_description = new wxTextCtrl(panel, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, kDescriptionSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    m_options = new wxButton(panel, IDC_OPTIONS, "Options...");
    auto* help = new wxButton(panel, IDC_HELP, "&Help");

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(m_options, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(help, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_description, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(buttons, 0, wxALIGN_TOP);
    panel->SetSizerAndFit(row);

    m_options->Bind(wxEVT_BUTTON, &CImageFileDialog::OnOptions, this);
    help->Bind(wxEVT_BUTTON, &CImageFileDialog::OnHelp, this);

    OnInitDialog();
    m_filterWatch = std::make_unique<QV::ChooserFilterWatch>(
        *this, [this] { OnTypeChange(QV::GetChooserFilterPosition(*this)); });
    return panel;
}

void CImageFileDialog::OnInitDialog()
{
    const std::wstring name = m_model.GetInitialName();
    std::wstring folder = name;
    QV::StripFileName(folder);
    if (!folder.empty())
        QV::SetChooserFolder(*this, folder);
    std::wstring fileName = name;
    QV::StripToFileName(fileName);
    QV::SetChooserName(*this, fileName);
    OnTypeChange(m_model.GetFilterPosition());
}

void CImageFileDialog::OnTypeChange(int position)
{
    const ImageFileDialogModel::TypeView view = m_model.OnTypeChange(position, QV::GetChooserName(*this));
    if (view.name)
        QV::SetChooserName(*this, *view.name);
    if (m_options != nullptr)
        m_options->Enable(view.optionsEnabled);
    if (m_description != nullptr)
        m_description->ChangeValue(view.description);
}

void CImageFileDialog::OnOptions(wxCommandEvent&) { m_model.ShowOptions(); }

void CImageFileDialog::OnHelp(wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }
