// The upload flows of the photo-service object (declared with FlickrThread):
// both run on the user-interface thread, not on the worker.
#include <optional>
#include <string>
#include <string_view>

#include "base/message_box.h"
#include "browser/image_state.h"
#include "flickr/flickr_methods.h"
#include "flickr/flickr_params.h"
#include "flickr/flickr_service_settings.h"
#include "flickr/flickr_thread.h"
#include "flickr/flickr_upload.h"
#include "flickr/flickr_upload_windows.h"
#include "flickr/flickr_uploader.h"
#include "formats/load_any.h"
#include "formats/property_server_iptc.h"
#include "base/wait_cursor.h"

namespace {

// Authorisation (in the windows' browser), upload status and photo sets, then
// the saved options; nothing when a step failed (its message was shown). The
// record is made once the authorisation is settled, so that it carries the
// token a first authorisation has just stored.
std::optional<FlickrUploadSettings> PrepareUpload(IFlickrUploadWindows& windows, std::wstring& uploadStatus)
{
    const auto browser = [&windows](std::wstring_view address) { return windows.OpenInBrowser(std::wstring(address)); };
    if (!CheckToken(browser) || !GetUploadStatus(uploadStatus))
        return std::nullopt;
    std::optional<FlickrUploadSettings> settings(std::in_place);
    settings->Load();
    PhotoSetResponse sets;
    GetPhotoSets(sets);
    // The user's Cancel ends the flow; a refused list leaves it empty.
    if (sets.cancelled)
        return std::nullopt;
    settings->PhotoSets = sets.sets;
    return settings;
}

} // namespace

std::wstring UploaderEditAddress(const std::wstring& photoIds)
{
    std::wstring ids;
    std::size_t start = 0;
    while (start < photoIds.size()) {
        std::size_t end = photoIds.find(L',', start);
        if (end == std::wstring::npos)
            end = photoIds.size();
        if (!ids.empty())
            ids += L',';
        ids += PercentEncode(photoIds.substr(start, end - start));
        start = end + 1;
    }
    return GetFlickrServiceSettings().WebAddress + L"/tools/uploader_edit.gne?ids=" + ids;
}

void FlickrThread::UploadCurrentImage(ImageState& imageState, IFlickrUploadWindows& windows)
{
    std::wstring uploadStatus;
    std::optional<FlickrUploadSettings> prepared = PrepareUpload(windows, uploadStatus);
    if (!prepared || !windows.RunUploadDialog(*prepared, uploadStatus, imageState))
        return;
    const FlickrUploadSettings& settings = *prepared;
    settings.Save();
    const auto progress = windows.ShowProgress();
    const QV::CWaitCursor wait;

    // A copy whose own metadata carries the dialog's texts, so that the sent
    // JPEG has them; the open image changes only once the upload succeeded.
    QV::Image copy = imageState.GetImage().Clone();
    {
        CPropertyServerIPTC server(copy);
        server.SetHeadline(settings.Title);
        server.SetSubject(settings.Tags);
        server.SetDescription(settings.Description);
        server.CopyToImage(copy);
    }
    CLoadAny loader(m_registry);
    std::wstring photoId;
    if (!UploadImage(loader, copy, settings, photoId, progress->GetStatus()))
        return;
    StoreFlickrId(copy, photoId);
    imageState.SetImage(copy, L"Flicker PhotoId");
    windows.OpenInBrowser(UploaderEditAddress(photoId));
}

void FlickrThread::UploadSelectedImages(QV::Folder& folder, IFlickrUploadWindows& windows)
{
    std::wstring uploadStatus;
    std::optional<FlickrUploadSettings> prepared = PrepareUpload(windows, uploadStatus);
    if (!prepared || !windows.RunMultiUploadDialog(*prepared, uploadStatus))
        return;
    const FlickrUploadSettings& settings = *prepared;
    settings.Save();
    FlickrUploader uploader(m_registry, settings);
    {
        const auto progress = windows.ShowProgress();
        const QV::CWaitCursor wait;
        // Completed or cancelled, the photos sent so far are the user's to edit.
        uploader.UploadSelected(folder, progress->GetStatus());
    }
    if (!uploader.GetLosses().empty()) {
        std::wstring lost;
        for (const std::wstring& line : uploader.GetLosses())
            lost += (lost.empty() ? L"" : L"\n") + line;
        QV::CMessageBox().ShowText(lost, MB_ICONASTERISK | MB_OK);
    }
    windows.OpenInBrowser(UploaderEditAddress(uploader.GetPhotoIds()));
}
