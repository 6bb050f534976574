/*
 * Connects a combo box and an options button to the ImageLoaderChoice that knows the formats.
 * Entries are appended in the order of the choice's own list, so the combo's index can be passed
 * to it unchanged, and each action reads that index anew. Filling the combo ends in
 * OnLoaderChanged, the path a user's selection takes too.
 */
#include "ui/wx/dialogs/image_loader_dlg_impl.h"

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "base/wx/command_image_list.h"
#include "base/wx/dialog.h"

namespace QV {

CImageLoaderDlgBase::CImageLoaderDlgBase(const ImageLoaderRegistry& registry, std::wstring section)
    : m_choice(registry, std::move(section))
{
}

wxSizer* CImageLoaderDlgBase::CreateLoaderControls(wxWindow* parent)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_combo = new wxBitmapComboBox(parent, IDC_LOADER, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                                   wxCB_READONLY);
    row->Add(m_combo, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, QV::SpacingPixels(*parent, QV::Spacing::Related));
    m_options = new wxButton(parent, IDC_FORMAT_OPTIONS, "Format Options...");
    row->Add(m_options, 0, wxALIGN_CENTER_VERTICAL);
    parent->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnLoaderChanged(); }, IDC_LOADER);
    parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFormatOptions(); }, IDC_FORMAT_OPTIONS);
    return row;
}

void CImageLoaderDlgBase::InitLoaderChoiceIn(wxWindow& host)
{
    if (m_combo == nullptr)
        CreateLoaderControls(&host);
    // Cleared first, so a second call does not list the formats twice.
    m_combo->Clear();
    m_choice.ReadSavedKey();
    m_choice.FillLoaderList();
    wxBitmap picture;
    // Picture 74 needs a list of at least 75 images; otherwise the entries go in with an empty
    // bitmap.
    if (wxImageList* images = GetCommandImageList(); images != nullptr && kFormatImage < images->GetImageCount())
        picture = images->GetBitmap(kFormatImage);
    for (const ImageLoaderChoice::Entry& entry : m_choice.GetEntries())
        m_combo->Append(entry.text, picture, static_cast<void*>(entry.factory));
    if (!m_choice.GetEntries().empty())
        m_combo->SetSelection(m_choice.GetSelectedIndex());
    // SetSelection sends no event, so the first choice is announced by hand; this sets the
    // button's state and reaches the host's hook.
    OnLoaderChanged();
}

// -1 stands for no combo as well as for nothing selected.
int CImageLoaderDlgBase::CurrentIndex() const { return m_combo != nullptr ? m_combo->GetSelection() : -1; }

void CImageLoaderDlgBase::OnLoaderChanged()
{
    const int index = CurrentIndex();
    if (m_options != nullptr)
        m_options->Enable(m_choice.HasOptions(index));
    m_choice.EnsureLoader(index);
    OnLoaderChoiceChanged();
}

void CImageLoaderDlgBase::EnsureLoader() { m_choice.EnsureLoader(CurrentIndex()); }

void CImageLoaderDlgBase::OnFormatOptions() { m_choice.ShowFormatOptions(CurrentIndex()); }

bool CImageLoaderDlgBase::SaveLoaderChoice()
{
    m_choice.SaveLoaderChoice(CurrentIndex());
    return true;
}

} // namespace QV
