// What the two upload flows need of windows: the upload dialogs, the progress
// dialog and the web browser. The photo-service window library implements it
// (flickr/wx/flickr_upload_windows_wx.h); the commands hand it to the flows,
// and tests put their own in.
#pragma once

#include <memory>
#include <string>

#include "browser/image_state_windows.h"

class ImageState;
struct FlickrUploadSettings;

class IFlickrUploadWindows {
public:
    // The dialog "Flickr Upload" for the open image over the active window,
    // showing the account's upload status; it reads the options and the
    // image's texts into the settings. True when it was closed with OK.
    virtual bool RunUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus,
                                 const ImageState& imageState) = 0;
    // The same for the selected images, without the image's texts.
    virtual bool RunMultiUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus) = 0;
    // The progress dialog titled "Uploading" over the main window while it lives.
    virtual std::unique_ptr<IImageStateWindows::Progress> ShowProgress() = 0;
    // Opens a web page in the user's browser; true when it was opened.
    virtual bool OpenInBrowser(const std::wstring& address) = 0;

protected:
    ~IFlickrUploadWindows() = default;
};

// The service's page where the user edits the photos just uploaded: the web
// address's "/tools/uploader_edit.gne?ids=" and the ids joined by ',', each
// percent-encoded, as an answer of the service gave them.
std::wstring UploaderEditAddress(const std::wstring& photoIds);
