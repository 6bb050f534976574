// A photo of the service saved as a JPEG file into a folder: its full image is
// fetched, the service's title, tags and description are written into its
// descriptive texts where they say more than the file's own (a longer or
// equally long text replaces the file's, a shorter one leaves it), its photo
// id always, and the file takes the name of the address's last segment. Runs
// on the user-interface thread under the caller's progress dialog; it asks
// before it replaces a file, and hands its failures to the caller to show.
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

// What became of a download.
struct DownloadResult {
    // The file written; empty when nothing was.
    std::wstring path;
    // Why nothing was written, the text of an error box; empty when a file
    // was written, and when the user cancelled or kept the existing file.
    std::wstring failure;
};

// Downloads the image at `address` into `folder` and writes it with the texts
// through a temporary file. The transfer runs off the user-interface thread,
// which keeps answering; `status`, the caller's progress window, takes its
// progress, and its Cancel ends it at once. Only a whole image is written: a
// transfer that failed (a chunked body cut short, a connection broken),
// broke off short of its Content-Length, ran past its limits or was
// cancelled writes nothing, nor do bytes that are no image or a picture that
// does not decode to its end, a name that is not plain or an empty folder. A file of the same name is replaced only when the
// user answers Yes to the question box (No keeps it and writes nothing).
DownloadResult DownloadPhoto(const ImageLoaderRegistry& registry, const std::wstring& folder,
                             const std::wstring& address, const PhotoDownloadTexts& texts, QV::IStatus& status);
