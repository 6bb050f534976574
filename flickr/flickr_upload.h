// Sending one image to the photo service: the upload options the dialogs edit
// and the settings keep, the multipart body (signed text fields, then the
// image as JPEG, down-scaled on request), the POST and its answer, and the
// photo id written back into the image's metadata. Runs on the user-interface
// thread under a progress dialog; the body is built whole in memory first.
#pragma once

#include <string>
#include <vector>

#include "base/property_archive.h"
#include "base/status.h"
#include "base/stream.h"
#include "base/stream_blob.h"
#include "flickr/response.h"
#include "imaging/image.h"

class CLoadAny;

struct FlickrUploadSettings {
    // Filled from the account's sets before a dialog opens; never stored.
    std::vector<FlickrPhotoSet> PhotoSets;
    // The set that receives uploads; empty for none.
    std::wstring PhotoSetId;
    // The stored token as the record was made.
    std::wstring Token;
    // Per image; never stored.
    std::wstring Title;
    std::wstring Description;
    std::wstring Tags;
    std::wstring FilePath;
    bool Resize = false;
    // The longest side of a down-scaled upload, in pixels.
    int ResizeSize = 1024;
    // Private only chooses between the dialogs' two buttons; the service is
    // sent Public, Family and Friends.
    bool Private = false;
    bool Friends = false;
    bool Family = false;
    bool Public = true;

    // Takes a copy of the stored token.
    FlickrUploadSettings();

    // The section "FlickrUpload": a missing value keeps its default; all
    // seven are written.
    void Load(QV::IPropertyArchive& archive);
    void Save(QV::IPropertyArchive& archive) const;
    // The same on the settings key.
    void Load();
    void Save() const;

    // The texts of one image of a multi-upload: headline, keywords, the
    // description with every line break as CR LF, and the path; without a
    // headline the file name without folder and extension.
    void FillFromImage(const std::wstring& path, const QV::Image& image);
};

// What the upload dialogs show of the options: the sizes offered for the
// longest side (ended by -1), and the photo-set list: " None" (data -1), then
// each set's title (data: its index in the list).
inline constexpr int kFlickrUploadSizes[] = {800, 1024, 1280, 1600, 2048, -1};
struct PhotoSetEntry {
    std::wstring text;
    int data;
};
// `selected` is the entry of the set whose id is PhotoSetId (exactly), else
// " None"; a saved id of a set that is gone stays in the settings until the
// dialog is confirmed.
std::vector<PhotoSetEntry> PhotoSetEntries(const FlickrUploadSettings& settings, int& selected);
// The id of the set at the index an entry's data gives; empty for " None".
std::wstring PhotoSetIdAt(const FlickrUploadSettings& settings, int data);

// The tags as the service takes them: the pieces between ';' trimmed, empty
// ones dropped, joined by one space; a piece holding a space in double quotes.
std::wstring FormatUploadTags(const std::wstring& tags);

// The file name of the photo part, between its double quotes: a double quote,
// carriage return or line feed of the path is sent as "%22", "%0D" or "%0A",
// so that no path can end the header or add one.
std::wstring UploadPartFileName(const std::wstring& path);

// Writes the whole body into the stream, then rewinds it to its start: the
// fields api_key, auth_token, title, description and tags (the three texts
// only when not empty), is_public, is_family, is_friend, then api_sig over all
// of them; then the image as JPEG (scaled to fit ResizeSize when Resize asks
// for it and the image is larger), then the closing boundary. False when the
// image could not be written (the status has the writer's error).
bool WriteUploadBody(CLoadAny& loader, QV::StreamBlob& stream, const QV::Image& image,
                     const FlickrUploadSettings& settings, QV::IStatus& status);

// Uploads one image. True when the service took it, as a whole answer that
// says ok: `photoId` is its id, and the photo was added to the settings' set
// when there is one. The request runs off the user-interface thread, which
// keeps answering; `status`, the caller's progress window, takes its progress
// and its Cancel ends it at once. A refusal, an answer cut short, a service
// that is not set up and a failed connection or request show the error box
// with the reason; a cancel ends silently.
bool UploadImage(CLoadAny& loader, const QV::Image& image, const FlickrUploadSettings& settings,
                 std::wstring& photoId, QV::IStatus& status);

// Writes the photo id into the image's XMP and IPTC records (and its Flickr text).
void StoreFlickrId(QV::Image& image, const std::wstring& photoId);
