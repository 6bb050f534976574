// The upload flows' windows in the program: the two "Flickr Upload" dialogs
// over the active window, the progress dialog over the main window, and the
// user's web browser. The upload commands hand one to the flows.
#pragma once

#include "flickr/flickr_upload_windows.h"

class FlickrUploadWindowsWx final : public IFlickrUploadWindows {
public:
    bool RunUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus,
                         const ImageState& imageState) override;
    bool RunMultiUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus) override;
    std::unique_ptr<IImageStateWindows::Progress> ShowProgress() override;
    bool OpenInBrowser(const std::wstring& address) override;
};
