/*
 * Runs the loop behind the picture of interest and the photo downloads started by commands. Run
 * waits for the stop event, a wake or the period, picks a list entry and passes it through
 * ShowNext and LoadThumbnail to SetPicture, which stores it in m_picture and posts the change. The
 * post is shared with the thread that calls Stop and is guarded by m_postLock. The downloads do
 * not touch the loop's list; they fetch the photo's information first and then its image.
 */
#include "flickr/flickr_thread.h"

#include <chrono>
#include <cstdlib>

#include "base/application_settings.h"
#include "base/copy_stream.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "flickr/flickr_methods.h"
#include "flickr/internet_stream.h"
#include "flickr/photo_download.h"
#include "flickr/service_call.h"
#include "formats/load_any.h"
#include "platform/internet_state.h"

namespace {

constexpr const wchar_t* kNotConnected = L"The computer was not connected to the internet when Quorvandale started.";

FlickrThread::Environment ProgramEnvironment()
{
    FlickrThread::Environment environment;
    environment.isConnected = &QV::Platform::InternetGetConnectedState;
    environment.isEnabled = [] { return g_Application.SettingValue(&ApplicationSettings::ShowFlickrPicOfInterest); };
    environment.random = [] {
        // Seeded from the clock as the walk starts, so that each run starts
        // somewhere else.
        static const bool seeded = [] {
            std::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
            return true;
        }();
        (void)seeded;
        // RAND_MAX differs between libraries; the remainder keeps the value within the 0 to 32767
        // that StartIndex divides by.
        return std::rand() % 32768;
    };
    return environment;
}

} // namespace

FlickrThread::FlickrThread(const ImageLoaderRegistry& registry, std::shared_ptr<const void> keepAlive,
                           PostChange postChange)
    : FlickrThread(registry, std::move(keepAlive), std::move(postChange), ProgramEnvironment())
{
}

FlickrThread::FlickrThread(const ImageLoaderRegistry& registry, std::shared_ptr<const void> keepAlive,
                           PostChange postChange, Environment environment)
    : m_registry(registry), m_keepAlive(std::move(keepAlive)), m_environment(std::move(environment)),
      m_postChange(std::move(postChange))
{
}

void FlickrThread::SetPostChange(PostChange postChange)
{
    // Waits for a post in progress, so once this returns the old post is no longer running and
    // will not be called again.
    std::lock_guard lock(m_postLock);
    m_postChange = std::move(postChange);
}

bool FlickrThread::Stop(uint32_t milliseconds)
{
    // The request is set before the wake, so that the woken loop finds it and ends instead of
    // showing one more picture.
    RequestStop();
    SetPostChange(nullptr);
    m_wake.Set();
    return WaitForEnd(milliseconds);
}

// For 64 photos, 0 gives 0, 16384 gives 32 and 32767 gives 63. An empty list gives 0, which is no
// valid index; ShowNext checks for that.
std::size_t FlickrThread::StartIndex(std::size_t count, int random)
{
    // Over 32768 values, so that the largest one still falls on the last photo.
    return count * static_cast<std::size_t>(random) / 32768;
}

void FlickrThread::Run()
{
    g_Application.Log(L"Flickr thread started");
    if (!m_environment.isConnected()) {
        // Stored without a post, so no change event is fired for it.
        m_picture.SetProblem(kNotConnected);
        return;
    }
    // Lives across the steps: the photos are kept once fetched, and index remembers the one shown
    // last.
    InterestingImageResponse list;
    while (!IsStopRequested()) {
        const uint32_t woken = QV::Platform::Event::WaitForAny({&g_StopEvent, &m_wake}, m_environment.period);
        if (woken == QV::Platform::WAIT_OBJECT_0)
            break;
        // Stop signals m_wake, the same event as Wake, so the result of the wait cannot tell them
        // apart; the request flag can.
        if (IsStopRequested())
            break;
        // Goes on for a wake (second in the list) or an elapsed period; any other result starts a
        // new wait.
        if (woken != QV::Platform::WAIT_OBJECT_0 + 1 && woken != QV::Platform::WAIT_TIMEOUT)
            continue;
        // Asked after the wait, so a change of the option takes effect at the next step without a
        // restart, and a wake does nothing while it is off.
        if (!m_environment.isEnabled())
            continue;
        if (list.photos.empty()) {
            // Clears the status of an earlier attempt, which Call would not reset by itself.
            list = InterestingImageResponse();
            GetInterestingList(list);
            if (!list.ok) {
                ShowProblem(RequestFailedText(list.Reason()));
                // The list is still empty, so the next step fetches again, after another wait
                // rather than at once.
                continue;
            }
            list.index = static_cast<int>(StartIndex(list.photos.size(), m_environment.random()));
        } else {
            // Wraps around: with 64 photos, index 63 is followed by 0.
            list.index = static_cast<int>((static_cast<std::size_t>(list.index) + 1) % list.photos.size());
        }
        ShowNext(list);
    }
}

std::wstring FlickrThread::DownloadPhotoById(const std::wstring& photoId, const std::wstring& folder,
                                             QV::IStatus& status)
{
    return DownloadCurrentPhoto(photoId, std::wstring(), folder, status);
}

std::wstring FlickrThread::DownloadCurrentPhoto(const std::wstring& photoId, const std::wstring& secret,
                                                const std::wstring& folder, QV::IStatus& status)
{
    // Under the caller's progress window rather than a window of its own.
    PhotoInfoResponse info;
    // Marks the cancel so that the error branch below returns without a box.
    if (!RunServiceCall(status, [&](QV::IStatus&) { info = GetPhotoInfo(photoId, secret); }))
        info.cancelled = true;
    if (!info.ok) {
        ShowRequestError(info);
        return std::wstring();
    }
    const DownloadResult result = DownloadPhoto(m_registry, folder, info.GetImageUrl(),
                                                {photoId, info.title, info.tags, info.description}, status);
    // The failure text alone decides on the box; an empty path without a failure text returns
    // silently.
    if (!result.failure.empty())
        QV::CMessageBox().ShowText(result.failure, MB_ICONHAND | MB_HELP);
    return result.path;
}

void FlickrThread::ShowNext(const InterestingImageResponse& list)
{
    if (list.photos.empty())
        return;
    const FlickrPhoto& photo = list.photos[static_cast<std::size_t>(list.index)];
    // A thumbnail that fails to load comes back as an empty image and is still set with its photo,
    // so the walk moves on rather than trying the same one again.
    const QV::Image picture = LoadThumbnail(photo);
    SetPicture(photo, picture);
}

QV::Image FlickrThread::LoadThumbnail(const FlickrPhoto& photo)
{
    QV::Image picture;
    InternetStreamIn stream;
    // The limit bounds what is read into memory for one thumbnail.
    if (!stream.Open(GetThumbnailUrl(photo), GetFlickrTransferLimits().thumbnail))
        return picture;
    // The decoders seek, which the network cannot: the thumbnail (a few
    // kilobytes) is read whole first.
    QV::Blob bytes;
    QV::StreamBlob buffer(&bytes);
    if (!QV::CopyStream(stream, buffer))
        return picture;
    // Copying left the position at the end of the buffer; the decoder has to start at the first
    // byte.
    buffer.Seek(FILE_BEGIN, 0);
    CLoadAny loader(m_registry);
    // Returns a new empty image on failure, since the decoder may have filled part of the picture
    // already.
    if (!loader.ReadImage(L"JPG", buffer, picture, QV::g_NullStatus))
        return QV::Image();
    return picture;
}

void FlickrThread::SetPicture(const FlickrPhoto& photo, const QV::Image& picture)
{
    // Stored before the post, so that whoever handles the event finds the new picture.
    m_picture.SetPicture(photo, picture);
    PostPictureChange();
}

void FlickrThread::ShowProblem(const std::wstring& problem)
{
    m_picture.SetProblem(problem);
    PostPictureChange();
}

void FlickrThread::PostPictureChange()
{
    // Held during the call itself, not just while reading the pointer; otherwise Stop could return
    // with a post still under way. The post must therefore not call SetPostChange or wait for a
    // thread that is in Stop.
    std::lock_guard lock(m_postLock);
    if (m_postChange)
        m_postChange(m_picture.m_changeEvent);
}
