// What the panels, dialogs and image commands use of the photo-service client,
// which sits above them: the photo record, the picture of interest with its
// change event, two operations on a photo id and the address of a photo's
// page, which the client installs when it starts (InstallFlickrServices).
// Until it does, the operations tell the user that the photo service is not
// available, and a photo has no page.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "base/delegate.h"
#include "imaging/image.h"

// One photo of the service as its lists give it.
struct FlickrPhoto {
    std::wstring id;
    std::wstring owner;
    std::wstring secret;
    std::wstring server;
    std::wstring title;
    std::wstring farm;
    std::wstring originalformat;
    bool ispublic = false;
    bool isfriend = false;
    bool isfamily = false;
};

// The service's current interesting photo and its downloaded picture, held by
// the application state and filled by the client's worker; the main window
// fires the change event on the user-interface thread when a new one arrived.
class PictureOfInterest {
public:
    // Any thread: stores a copy of the photo and the picture (pages shared),
    // and forgets the problem.
    void SetPicture(const FlickrPhoto& photo, const QV::Image& picture);
    FlickrPhoto GetPhoto() const;
    QV::Image GetPicture() const;
    // Why no picture could be fetched, for the user (the computer was not on
    // line, the request failed and why); empty once a picture came. Any thread.
    void SetProblem(const std::wstring& problem);
    std::wstring GetProblem() const;

    // Its subscribers (Delegate::Delegate0 objects) re-read photo and picture.
    Delegate::Event m_changeEvent;

private:
    mutable std::mutex m_lock;
    FlickrPhoto m_photo;
    QV::Image m_picture;
    std::wstring m_problem;
};

namespace QV {

// Installed by the photo-service client.
struct FlickrServices {
    // Opens the photo's page of the service in the web browser.
    void (*OpenFlickrPhotoPage)(const std::wstring& photoId) = nullptr;
    // Downloads the photo into the open folder under a progress dialog; the
    // client reports its own failures.
    void (*DownloadFlickrPhoto)(const std::wstring& photoId) = nullptr;
    // The web address of the photo's page on the service.
    std::wstring (*PhotoPageAddress)(const FlickrPhoto& photo) = nullptr;

    bool IsEmpty() const { return !OpenFlickrPhotoPage && !DownloadFlickrPhoto && !PhotoPageAddress; }
};

// A default-made record removes them.
void InstallFlickrServices(const FlickrServices& services);

// The installed operations; without them a message box says that the photo
// service is not available, and the result is false.
bool OpenFlickrPhotoPage(const std::wstring& photoId);
bool DownloadFlickrPhoto(const std::wstring& photoId);
// Empty without the client.
std::wstring FlickrPhotoPageAddress(const FlickrPhoto& photo);

// Whether `text` is a photo id of the service: 1 to 20 decimal digits.
bool IsFlickrPhotoId(std::wstring_view text);

} // namespace QV
