// "Email Files": whether the files go as one zip, and whether images are
// shrunk to a longest side; remembered in section "Email" on OK and Cancel.
// The e-mail command runs it, then mails the selection with CEmail.
#pragma once

#include "base/wx/dialog.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;

class CEmailDlg : public QV::CDialog {
public:
    enum { IDD = 2007, IDOK = ::IDOK, IDCANCEL = ::IDCANCEL, IDC_SIZE = 1042, IDC_ZIP = 1333, IDC_SHRINK = 1334 };

    // IDOK or IDCANCEL; both read and store the options.
    int DoModal(wxWindow* parent);

    int Size = 1024;
    bool Zip = false;
    bool Shrink = false;

private:
    void OnShrink(wxCommandEvent& event);
    void OnEnd(wxCommandEvent& event);

    wxCheckBox* m_zip = nullptr;
    wxCheckBox* m_shrink = nullptr;
    wxChoice* m_size = nullptr;
};

class ImageLoaderRegistry;
namespace QV {
class Folder;
} // namespace QV

// The e-mail command over the folder's selection: the dialog (Size 1024, no
// zip, no shrink before the stored options), then under a progress dialog
// every selected item into the mail, then the hand-over to the user's mail
// client. "Failed To Load Mapi Client." without a client; "Mapi Send Failed"
// when the job was cancelled or failed, and the client is still offered what
// was attached until then; "Mapi Send Failed" again for a failed hand-over,
// followed by the reason the mail route gives (no mail program set up, say).
// True when the client has the message.
bool SendSelectedByEmail(const ImageLoaderRegistry& registry, QV::Folder& folder, wxWindow* parent);
