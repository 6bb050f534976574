/*
 * Asks for one photo id and refuses text that is not an id. The base class builds the edit and the
 * buttons from the constructor's lists and handles Download and Cancel; Open is bound here and
 * runs the same CheckTexts, but leaves the dialog open.
 */
#include "ui/wx/dialogs/flickr_download_dlg.h"

#include "base/message_box.h"
#include "base/text_format.h"
#include "platform/text.h"
#include "ui/flickr_services.h"

CFlickrDownloadDlg::CFlickrDownloadDlg()
    : CRememberedTextsDlg(IDD, L"Download Flickr image by Id", L"Flickr",
                          {{IDC_IMAGE_ID, L"&Image Id:", L"DefaultImageId", &ImageId}},
                          {{IDC_OPEN, L"&Open"}, {IDOK, L"&Download"}, {IDCANCEL, L"&Cancel"}})
{
    Bind(wxEVT_BUTTON, &CFlickrDownloadDlg::OnOpen, this, IDC_OPEN);
}

void CFlickrDownloadDlg::OnOpen(wxCommandEvent&)
{
    ReadEdits();
    if (const std::wstring problem = CheckTexts(); !problem.empty()) {
        QV::CMessageBox().ShowText(problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QV::OpenFlickrPhotoPage(ImageId);
}

std::wstring CFlickrDownloadDlg::CheckTexts()
{
    // The trimmed text replaces the id itself, so the page opened and the value stored have no
    // blanks around them; the edit keeps what was typed.
    ImageId = std::wstring(QV::Platform::TrimWhiteSpace(ImageId));
    if (QV::IsFlickrPhotoId(ImageId))
        return std::wstring();
    if (ImageId.empty())
        return L"Type the id of the photo, a number such as 192063443.";
    // A long paste is shown by its start.
    constexpr std::size_t kShownLength = 40;
    const std::wstring shown = ImageId.size() > kShownLength ? ImageId.substr(0, kShownLength) + L"…" : ImageId;
    return QV::Format(L"“%s” is not a photo id: a photo id is a number, such as 192063443.", shown);
}
