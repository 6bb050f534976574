// The two "Flickr Upload" dialogs: the account's upload status, and the
// options of an upload (photo set, privacy, down-scaling); the dialog of the
// open image adds its title, tags and a spell-checked description. Both read
// their controls into the settings as they close, by OK or Cancel; the flows
// keep them only after OK. Run by the upload flows (FlickrUploadWindowsWx).
#pragma once

#include <functional>
#include <string>

#include "base/wx/dialog.h"
#include "flickr/flickr_upload.h"
#include "ui/wx/controls/spell_edit.h"

class ImageState;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// What both dialogs share: the status text and the settings' controls.
class CFlickrDlgBase : public QV::CDialog {
public:
    enum {
        IDC_STATUS = 1086,
        IDC_PHOTO_SET = 1052,
        IDC_PRIVACY = 1023,
        IDC_PRIVATE = 1010,
        IDC_FRIENDS = 1011,
        IDC_FAMILY = 1012,
        IDC_PUBLIC = 1009,
        IDC_RESIZE = 1087,
        IDC_RESIZE_SIZE = 1042,
    };

    CFlickrDlgBase(FlickrUploadSettings& settings, const std::wstring& statusText);

    // The check boxes, size list and set list from the settings.
    void InitControls();
    // The size list only with the resize box checked, the two check boxes only
    // with Private chosen.
    void UpdateControls();
    // The controls into the settings.
    void ReadControls();

protected:
    // Makes the dialog with the status group, the group `makeDetails` makes
    // on it (when given) and the settings group under `settingsCaption`,
    // then the buttons.
    bool CreateDialog(wxWindow* parent, int id, const std::function<wxSizer*()>& makeDetails,
                      const wchar_t* settingsCaption);
    void OnUpdateControls(wxCommandEvent& event);

    FlickrUploadSettings& m_settings;
    std::wstring m_statusText;

private:
    wxSizer* MakeSettingsGroup(const wchar_t* caption);

    wxChoice* m_photoSet = nullptr;
    wxRadioButton* m_private = nullptr;
    wxCheckBox* m_friends = nullptr;
    wxCheckBox* m_family = nullptr;
    wxRadioButton* m_public = nullptr;
    wxCheckBox* m_resize = nullptr;
    wxChoice* m_resizeSize = nullptr;
};

// The open image's upload (dialog 185).
class CFlickrUploadDlg : public CFlickrDlgBase {
public:
    enum { IDD = 185, IDC_TITLE = 1096, IDC_TAGS = 1107, IDC_DESCRIPTION = 1048 };

    CFlickrUploadDlg(FlickrUploadSettings& settings, const std::wstring& statusText, const ImageState& imageState);

    // IDOK or IDCANCEL (also when the dialog cannot be made).
    int DoModal(wxWindow* parent);

    QV::CSpellEdit& GetSpellEdit() { return m_spellEdit; }

private:
    wxSizer* MakeImageGroup();
    void OnInitDialog();
    void OnCloseCmd(wxCommandEvent& event);

    const ImageState& m_imageState;
    wxTextCtrl* m_title = nullptr;
    wxTextCtrl* m_tags = nullptr;
    wxTextCtrl* m_description = nullptr;
    QV::CSpellEdit m_spellEdit;
};

// The upload of the selected images (dialog 2016).
class CFlickrMultiUploadDlg : public CFlickrDlgBase {
public:
    enum { IDD = 2016 };

    using CFlickrDlgBase::CFlickrDlgBase;

    int DoModal(wxWindow* parent);

private:
    void OnCloseCmd(wxCommandEvent& event);
};
