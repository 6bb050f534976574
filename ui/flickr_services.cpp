/*
 * Keeps a photo, its picture and a problem text under one mutex, and forwards photo operations to
 * functions installed at run time. Every forwarder fetches the installed record, tests the one
 * pointer it needs and calls it. InstallFlickrServices therefore has to run before they can do
 * anything.
 */
#include "ui/flickr_services.h"

#include <algorithm>

#include "base/message_box.h"
#include "platform/seam.h"

void PictureOfInterest::SetPicture(const FlickrPhoto& photo, const QV::Image& picture)
{
    std::lock_guard lock(m_lock);
    m_photo = photo;
    m_picture = picture;
    m_problem.clear();
}

void PictureOfInterest::SetProblem(const std::wstring& problem)
{
    // The photo and picture stay as they were, so an earlier picture can stand beside a problem.
    std::lock_guard lock(m_lock);
    m_problem = problem;
}

std::wstring PictureOfInterest::GetProblem() const
{
    std::lock_guard lock(m_lock);
    return m_problem;
}

FlickrPhoto PictureOfInterest::GetPhoto() const
{
    std::lock_guard lock(m_lock);
    return m_photo;
}

QV::Image PictureOfInterest::GetPicture() const
{
    // The result is copied before the lock is released, so the caller gets its own object.
    std::lock_guard lock(m_lock);
    return m_picture;
}

namespace QV {
namespace {

Seam<FlickrServices> g_services{"FlickrServices"};

// Returns false so that a caller can report and fail in one statement.
bool NotAvailable()
{
    CMessageBox().ShowText(L"The photo service is not available.", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

void InstallFlickrServices(const FlickrServices& services) { g_services.Install(services); }

bool OpenFlickrPhotoPage(const std::wstring& photoId)
{
    // Testing and calling through one local copy means that a later install cannot change the
    // pointer between the two.
    const FlickrServices services = g_services.Get();
    if (services.OpenFlickrPhotoPage == nullptr)
        return NotAvailable();
    services.OpenFlickrPhotoPage(photoId);
    return true;
}

bool DownloadFlickrPhoto(const std::wstring& photoId)
{
    const FlickrServices services = g_services.Get();
    if (services.DownloadFlickrPhoto == nullptr)
        return NotAvailable();
    services.DownloadFlickrPhoto(photoId);
    // True means only that the client was called, not that the download succeeded.
    return true;
}

bool IsFlickrPhotoId(std::wstring_view text)
{
    // Far more digits than the service's ids have, far fewer than a runaway paste.
    constexpr std::size_t kMaxDigits = 20;
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && text.size() <= kMaxDigits &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring FlickrPhotoPageAddress(const FlickrPhoto& photo)
{
    const FlickrServices services = g_services.Get();
    return services.PhotoPageAddress != nullptr ? services.PhotoPageAddress(photo) : std::wstring();
}

} // namespace QV
