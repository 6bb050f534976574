// A photo of the service saved as a JPEG file into a folder: its full image is
// fetched, the service's title, tags and description are written into its
// descriptive texts where they say more than the file's own (a longer or
// equally long text replaces the file's, a shorter one leaves it), its photo
// id always, and the file takes the name of the address's last segment. Runs
// on the user-interface thread under the caller's progress dialog; no failure
// shows a message.
#pragma once

#include <string>

#include "base/status.h"

class ImageLoaderRegistry;

// What a download writes into the photo's texts.
struct PhotoDownloadTexts {
    std::wstring photoId;
    std::wstring title;
    // Joined by ';', as the service's answer gives them.
    std::wstring tags;
    std::wstring description;
};

// The file name a download from `address` takes: the last segment of its path,
// with its escapes decoded. Empty when that is not a plain file name that
// stays inside a folder (empty, "." or "..", or holding a folder separator,
// a drive or stream colon or a character no file name may hold).
std::wstring DownloadFileName(const std::wstring& address);

// Downloads the image at `address` into `folder` (reporting progress through
// `status`, whose Cancel ends the transfer: what arrived is still decoded) and
// writes it with the texts through a temporary file that replaces a file of
// the same name. The path written, or empty when the address cannot be
// opened, the bytes are no image, the name is not plain, the folder is empty
// or the file cannot be written.
std::wstring DownloadPhoto(const ImageLoaderRegistry& registry, const std::wstring& folder, const std::wstring& address,
                           const PhotoDownloadTexts& texts, QV::IStatus& status);
