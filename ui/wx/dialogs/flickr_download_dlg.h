// "Download Flickr image by Id": the numeric id of a photo of the photo
// service. "&Download" (IDOK) leads the download command to fetch it into the
// open folder; "&Open" shows the photo's page in the web browser and leaves
// the dialog open. The id is remembered in the section "Flickr" when the
// dialog ends, by "&Download" or "&Cancel", once it is a number: Download and
// Open say what is wrong with another text, and Cancel forgets it.
#pragma once

#include <string>

#include "ui/wx/dialogs/remembered_texts_dlg.h"

class CFlickrDownloadDlg : public QV::CRememberedTextsDlg {
public:
    enum { IDD = 2019, IDC_OPEN = 3, IDC_IMAGE_ID = 1089 };
    static constexpr const wchar_t* kDefaultImageId = L"192063443";

    CFlickrDownloadDlg();

    // Reads the edit into the id and opens the photo's page (through the
    // photo-service client's OpenFlickrPhotoPage); stores nothing.
    void OnOpen(wxCommandEvent& event);

    std::wstring ImageId = kDefaultImageId;

protected:
    // The id without the blanks around it; why it is no photo id.
    std::wstring CheckTexts() override;
};
