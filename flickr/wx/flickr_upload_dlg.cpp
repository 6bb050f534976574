/*
 * Lays out two modal dialogs with sizers and moves an upload's options between their controls and
 * the settings object given by the caller. Each DoModal has CreateDialog build the window and its
 * groups, binds OK and Cancel, fills the controls through InitControls, sets their enabling
 * through UpdateControls and then shows the dialog. The close handlers copy the controls back and
 * end the modal loop with the pressed button's id, which DoModal returns. The control pointers are
 * null until CreateDialog has succeeded, so filling, updating and reading must come after it.
 */
#include "flickr/wx/flickr_upload_dlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/wx/combo_helpers.h"
#include "base/wx/dialog_buttons.h"
#include "browser/image_state.h"
#include "ui/dialogs/dialog_item_int.h"

namespace {

// Pixels, for the title and the description; the tags box has no width of its own and is stretched
// to the group by wxEXPAND.
constexpr int kEditWidth = 320;

} // namespace

// The settings are kept by reference and written on closing, so they must outlive the dialog; the
// status text is copied.
CFlickrDlgBase::CFlickrDlgBase(FlickrUploadSettings& settings, const std::wstring& statusText)
    : m_settings(settings), m_statusText(statusText)
{
}

bool CFlickrDlgBase::CreateDialog(wxWindow* parent, int id, const std::function<wxSizer*()>& makeDetails,
                                  const wchar_t* settingsCaption)
{
    // The window must exist before any group is made, because the groups' boxes take it as their
    // parent. On failure no control exists, and both DoModal methods return before touching one.
    if (!Create(parent, id, "Flickr Upload"))
        return false;
    // Runs before the settings group is made: Tab follows the order of creation, so the image's
    // fields come before the settings.
    wxSizer* details = makeDetails ? makeDetails() : nullptr;
    const int margin = Gap(QV::Spacing::Margin);
    const int related = Gap(QV::Spacing::Related);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* account = new wxStaticBoxSizer(wxVERTICAL, this, "Your Flickr details");
    account->Add(new wxStaticText(account->GetStaticBox(), IDC_STATUS, m_statusText), 0, wxEXPAND | wxALL, related);
    sizer->Add(account, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    // The only group with a proportion of 1, so spare height goes to it and the others keep
    // theirs.
    if (details != nullptr)
        sizer->Add(details, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(MakeSettingsGroup(settingsCaption), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(QV::MakeOkCancelRow(*this), 0, wxALIGN_RIGHT | wxALL, margin);
    SetSizerAndFit(sizer);

    // A radio button sends its event only when it becomes chosen, so both are bound: choosing
    // Public is reported by Public, not by Private.
    for (const int control : {IDC_PRIVATE, IDC_PUBLIC})
        Bind(wxEVT_RADIOBUTTON, &CFlickrDlgBase::OnUpdateControls, this, control);
    Bind(wxEVT_CHECKBOX, &CFlickrDlgBase::OnUpdateControls, this, IDC_RESIZE);
    return true;
}

wxSizer* CFlickrDlgBase::MakeSettingsGroup(const wchar_t* caption)
{
    const int related = Gap(QV::Spacing::Related);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, caption);
    // The controls are children of the box, not of the dialog. Their command events travel up
    // through the parents, so the handlers bound on the dialog by id still get them.
    wxWindow* box = group->GetStaticBox();

    auto* set = new wxBoxSizer(wxHORIZONTAL);
    set->Add(new wxStaticText(box, wxID_ANY, "Add these photos to a set:"), 0, wxALIGN_CENTER_VERTICAL);
    m_photoSet = new wxChoice(box, IDC_PHOTO_SET);
    set->Add(m_photoSet, 1, wxLEFT, related);
    group->Add(set, 0, wxEXPAND | wxALL, related);

    group->Add(new wxStaticText(box, IDC_PRIVACY, "Privacy"), 0, wxLEFT | wxRIGHT, related);
    // wxRB_GROUP starts a radio group; Public, made below without the style, joins it, which makes
    // the two exclude each other.
    m_private = new wxRadioButton(box, IDC_PRIVATE, "Private", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    group->Add(m_private, 0, wxLEFT | wxRIGHT | wxTOP, related);
    // The two audiences belong to Private: indented below it.
    m_friends = new wxCheckBox(box, IDC_FRIENDS, "Friends can see");
    group->Add(m_friends, 0, wxLEFT, 4 * related);
    m_family = new wxCheckBox(box, IDC_FAMILY, "Family can see");
    group->Add(m_family, 0, wxLEFT, 4 * related);
    m_public = new wxRadioButton(box, IDC_PUBLIC, "Public");
    group->Add(m_public, 0, wxLEFT | wxRIGHT | wxTOP, related);

    m_resize = new wxCheckBox(box, IDC_RESIZE, "Resize the longest side to:");
    group->Add(m_resize, 0, wxLEFT | wxRIGHT | wxTOP, related);
    m_resizeSize = new wxChoice(box, IDC_RESIZE_SIZE);
    group->Add(m_resizeSize, 0, wxLEFT | wxBOTTOM, 4 * related);
    return group;
}

void CFlickrDlgBase::InitControls()
{
    m_resize->SetValue(m_settings.Resize);
    QV::ComboFillNumbers(kFlickrUploadSizes, m_resizeSize, m_settings.ResizeSize);
    // One of two radio buttons is always set: setting one clears the other.
    (m_settings.Private ? m_private : m_public)->SetValue(true);
    m_friends->SetValue(m_settings.Friends);
    m_family->SetValue(m_settings.Family);
    int selected = 0;
    // Each entry's number is stored in the pointer itself, not behind it: 3 goes in as the pointer
    // value 3 and ReadControls casts it back to 3. The list frees nothing for such untyped data.
    for (const PhotoSetEntry& entry : PhotoSetEntries(m_settings, selected))
        m_photoSet->Append(entry.text, reinterpret_cast<void*>(static_cast<intptr_t>(entry.data)));
    m_photoSet->SetSelection(selected);
}

// Disabling leaves the check marks as they are, so Friends and Family come back unchanged when the
// user returns to Private, and ReadControls stores them under Public too.
void CFlickrDlgBase::UpdateControls()
{
    m_resizeSize->Enable(m_resize->GetValue());
    const bool audiences = m_private->GetValue();
    m_friends->Enable(audiences);
    m_family->Enable(audiences);
}

void CFlickrDlgBase::OnUpdateControls(wxCommandEvent&) { UpdateControls(); }

void CFlickrDlgBase::ReadControls()
{
    m_settings.Resize = m_resize->GetValue();
    m_settings.ResizeSize = QV::DialogItemInt(m_resizeSize->GetStringSelection().ToStdWstring());
    m_settings.Private = m_private->GetValue();
    m_settings.Friends = m_friends->GetValue();
    m_settings.Family = m_family->GetValue();
    m_settings.Public = m_public->GetValue();
    // The lookup takes the number stored with the entry, not its position in the list. With
    // nothing selected there is no entry to ask, so -1 is passed instead.
    const int selected = m_photoSet->GetSelection();
    const int data = selected == wxNOT_FOUND
                         ? -1
                         : static_cast<int>(reinterpret_cast<intptr_t>(m_photoSet->GetClientData(selected)));
    m_settings.PhotoSetId = PhotoSetIdAt(m_settings, data);
}

// The image state is held by reference and read both on opening and on closing, so it must live
// until DoModal returns.
CFlickrUploadDlg::CFlickrUploadDlg(FlickrUploadSettings& settings, const std::wstring& statusText,
                                   const ImageState& imageState)
    : CFlickrDlgBase(settings, statusText), m_imageState(imageState)
{
}

int CFlickrUploadDlg::DoModal(wxWindow* parent)
{
    if (!CreateDialog(parent, IDD, [this] { return MakeImageGroup(); }, L"Advanced Settings"))
        return IDCANCEL;
    // Both buttons share one handler, which does not skip the event, so the window library's
    // default handling of them does not follow.
    Bind(wxEVT_BUTTON, &CFlickrUploadDlg::OnCloseCmd, this, IDOK);
    Bind(wxEVT_BUTTON, &CFlickrUploadDlg::OnCloseCmd, this, IDCANCEL);
    OnInitDialog();
    return ShowModal();
}

wxSizer* CFlickrUploadDlg::MakeImageGroup()
{
    const int related = Gap(QV::Spacing::Related);
    auto* image = new wxStaticBoxSizer(wxVERTICAL, this, "Image details");
    wxWindow* box = image->GetStaticBox();
    image->Add(new wxStaticText(box, wxID_ANY, "File Title/Headline:"), 0, wxLEFT | wxRIGHT | wxTOP, related);
    m_title = new wxTextCtrl(box, IDC_TITLE, wxEmptyString, wxDefaultPosition, wxSize(kEditWidth, -1));
    image->Add(m_title, 0, wxEXPAND | wxLEFT | wxRIGHT, related);
    image->Add(new wxStaticText(box, wxID_ANY, "Tags/Keywords: (Use ';' to separate)"), 0,
               wxLEFT | wxRIGHT | wxTOP, related);
    m_tags = new wxTextCtrl(box, IDC_TAGS);
    image->Add(m_tags, 0, wxEXPAND | wxLEFT | wxRIGHT, related);
    image->Add(new wxStaticText(box, wxID_ANY, "Description/Caption/Abstract:"), 0, wxLEFT | wxRIGHT | wxTOP,
               related);
    // Five character heights tall at first, for example 80 pixels with a height of 16; the
    // proportion of 1 below lets it grow with the group.
    m_description = new wxTextCtrl(box, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition,
                                   wxSize(kEditWidth, 5 * GetCharHeight()), wxTE_MULTILINE);
    image->Add(m_description, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, related);
    return image;
}

void CFlickrUploadDlg::OnInitDialog()
{
    // ChangeValue sends no text event, unlike SetValue, so filling the fields does not look like
    // typing.
    m_title->ChangeValue(m_imageState.GetTitle());
    m_tags->ChangeValue(m_imageState.GetTags());
    m_description->ChangeValue(m_imageState.GetDescription());
    m_spellEdit.SubclassWindow(m_description);
    m_settings.FilePath = m_imageState.GetFilePath();
    InitControls();
    // Setting the boxes from code sends no events, so the enabling has to be brought in line by
    // hand once the values are in.
    UpdateControls();
    CentreOnParent();
}

void CFlickrUploadDlg::OnCloseCmd(wxCommandEvent& event)
{
    m_settings.Title = m_title->GetValue().ToStdWstring();
    m_settings.Description = m_description->GetValue().ToStdWstring();
    m_settings.Tags = m_tags->GetValue().ToStdWstring();
    m_settings.FilePath = m_imageState.GetFilePath();
    ReadControls();
    // Comes last, after all controls are read; the button's id becomes the result of ShowModal.
    EndModal(event.GetId());
}

int CFlickrMultiUploadDlg::DoModal(wxWindow* parent)
{
    // Without a maker for the details, the settings group directly follows the account group.
    if (!CreateDialog(parent, IDD, nullptr, L"Settings"))
        return IDCANCEL;
    Bind(wxEVT_BUTTON, &CFlickrMultiUploadDlg::OnCloseCmd, this, IDOK);
    Bind(wxEVT_BUTTON, &CFlickrMultiUploadDlg::OnCloseCmd, this, IDCANCEL);
    InitControls();
    UpdateControls();
    CentreOnParent();
    return ShowModal();
}

void CFlickrMultiUploadDlg::OnCloseCmd(wxCommandEvent& event)
{
    ReadControls();
    EndModal(event.GetId());
}
