#include "ui/wx/dialogs/flickr_download_dlg.h"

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
    QV::OpenFlickrPhotoPage(ImageId);
}
