/*
 * Runs each upload dialog as a local object for the length of one modal call and reduces its
 * result to a yes or no; progress and browser requests are passed on to shared helpers.
 */
#include "flickr/wx/flickr_upload_windows_wx.h"

#include "base/shell_open.h"
#include "flickr/wx/flickr_upload_dlg.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kUploadingId = 604;  // "Uploading"

} // namespace

bool FlickrUploadWindowsWx::RunUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus,
                                            const ImageState& imageState)
{
    // Any result but IDOK gives false, so a dialog that could not be made counts as cancelled.
    CFlickrUploadDlg dialog(settings, uploadStatus, imageState);
    return dialog.DoModal(nullptr) == IDOK;
}

bool FlickrUploadWindowsWx::RunMultiUploadDialog(FlickrUploadSettings& settings, const std::wstring& uploadStatus)
{
    CFlickrMultiUploadDlg dialog(settings, uploadStatus);
    return dialog.DoModal(nullptr) == IDOK;
}

std::unique_ptr<IImageStateWindows::Progress> FlickrUploadWindowsWx::ShowProgress()
{
    // One string id serves both the window and its first status text.
    auto progress = GetImageStateWindows().ShowProgress(kUploadingId);
    progress->GetStatus().SetStatusText(QV::Platform::LoadString(kUploadingId));
    return progress;
}

bool FlickrUploadWindowsWx::OpenInBrowser(const std::wstring& address) { return QV::ShellOpen(address); }
