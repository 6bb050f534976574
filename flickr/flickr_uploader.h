// The upload of the open folder's selected images, one after the other on the
// user-interface thread: each image is loaded, sent with its own headline,
// keywords and description, and, once the service took it, gets the photo id
// written into its file when its format can be written. Folders among the
// selection send nothing. One object per multi-upload; it collects the ids.
#pragma once

#include <string>
#include <vector>

#include "base/referenced.h"
#include "base/status.h"
#include "flickr/flickr_upload.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/load_any.h"

class FlickrUploader {
public:
    // The registry outlives the uploader.
    FlickrUploader(const ImageLoaderRegistry& registry, const FlickrUploadSettings& settings);

    // Takes the folder's selected items (under its lock) and uploads them.
    bool UploadSelected(QV::Folder& folder, QV::IStatus& status);
    // Uploads the images among the items; after each item the progress moves
    // on, and a cancel seen then ends the run with "Canceled!" and false.
    bool UploadItems(const std::vector<QV::RefPtr<QV::FolderItem>>& items, QV::IStatus& status);
    // One image: true once it was uploaded and its file carries the id. A
    // file that cannot take the id is reported as the item's error (with the
    // reason), never thrown.
    bool UploadItem(QV::FolderItem& item, QV::IStatus& status);

    // The ids of the photos uploaded so far, joined by ",".
    const std::wstring& GetPhotoIds() const { return m_photoIds; }
    // What the files that took their id lost in being written again (the
    // finer steps of 16-bit samples), a line for each such file.
    const std::vector<std::wstring>& GetLosses() const { return m_losses; }

    // The item walk's steps: a folder among the selection uploads nothing.
    bool ProcessFile(QV::FolderItem& item, QV::IStatus& status) { return UploadItem(item, status); }
    bool ProcessFolder(QV::Folder&, QV::IStatus&) { return true; }
    bool FolderNotOpened(QV::FolderItem&, QV::IStatus&) { return true; }

private:
    // The front end that loads, encodes and writes back the images.
    CLoadAny m_loader;
    FlickrUploadSettings m_settings;
    std::wstring m_photoIds;
    std::vector<std::wstring> m_losses;
};
