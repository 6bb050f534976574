// The picture of interest: a worker thread that fetches the service's list of
// interesting photos once, then, once a minute or when woken, and only while
// the user's "ShowFlickrPicOfInterest" option is on, downloads the thumbnail
// of the next photo of the list and hands it to the picture panel. The list is
// walked from a random start and wraps around; an empty answer is fetched
// again at the next step, and a failed one also hands the panel its reason.
// Without a network at its start the thread ends and shows nothing for the
// rest of the run; the picture's problem says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/delegate.h"
#include "base/status.h"
#include "base/stream.h"
#include "base/thread.h"
#include "flickr/response.h"
#include "platform/event.h"
#include "ui/flickr_services.h"

class IFlickrUploadWindows;
class ImageLoaderRegistry;
class ImageState;
namespace QV {
class Folder;
}

class FlickrThread : public QV::Thread {
public:
    // What the thread asks of the program around it; the defaults are the
    // program's own, tests put their own in.
    struct Environment {
        // Whether the computer is on line, asked once as the thread starts.
        std::function<bool()> isConnected;
        // The user's option, asked before each step.
        std::function<bool()> isEnabled;
        // A value from 0 to 32767 for the walk's start.
        std::function<int()> random;
        // The longest wait between two pictures.
        uint32_t period = 60000;
    };
    // Hands the change event to the user-interface thread, which fires it.
    using PostChange = std::function<void(Delegate::Event& change)>;

    // The registry outlives the thread, or `keepAlive` holds it until the
    // thread object goes. Call Start once the object is held.
    FlickrThread(const ImageLoaderRegistry& registry, std::shared_ptr<const void> keepAlive, PostChange postChange);
    FlickrThread(const ImageLoaderRegistry& registry, std::shared_ptr<const void> keepAlive, PostChange postChange,
                 Environment environment);

    // Replaces what the thread asks of the program; before Start only.
    void SetEnvironment(Environment environment) { m_environment = std::move(environment); }
    // Replaces the post (before Start, or to take it away).
    void SetPostChange(PostChange postChange);
    // Shows the next picture now (when the option is on).
    void Wake() { m_wake.Set(); }
    // Asks the thread to end and waits for it at most `milliseconds`; from
    // then on it posts no change, even when it overran the wait. True when it
    // has ended or never started.
    bool Stop(uint32_t milliseconds);

    // The downloads of the photo-service commands, on the user-interface
    // thread: the photo's information (with its secret when one is given),
    // then its full image into `folder` (DownloadPhoto), both fetched off the
    // user-interface thread under the caller's progress dialog, whose Cancel
    // ends them at once. A failed call or download shows the error box with
    // the reason (none for the user's cancel); nothing is written then. The
    // path written, or empty.
    std::wstring DownloadPhotoById(const std::wstring& photoId, const std::wstring& folder, QV::IStatus& status);
    std::wstring DownloadCurrentPhoto(const std::wstring& photoId, const std::wstring& secret,
                                      const std::wstring& folder, QV::IStatus& status);
    // Whether the computer is on line, as the thread asks it.
    bool IsConnected() const { return m_environment.isConnected(); }

    // The current photo and its thumbnail, and the event the panel follows.
    PictureOfInterest& GetPictureOfInterest() { return m_picture; }

    // The uploads, on the user-interface thread: after the authorisation
    // check, the account's upload status and its photo sets, the upload
    // dialog runs; on OK its options are saved and the image, or each image
    // selected in the folder, is sent under a progress dialog, and the
    // service's page for editing the new photos opens. The single upload
    // makes the open image, with its texts and the photo id, an undoable
    // change; the multi-upload writes the id into each file it can write.
    void UploadCurrentImage(ImageState& imageState, IFlickrUploadWindows& windows);
    void UploadSelectedImages(QV::Folder& folder, IFlickrUploadWindows& windows);

    // Where a walk over `count` photos starts for a random value from 0 to
    // 32767: always below `count`.
    static std::size_t StartIndex(std::size_t count, int random);

protected:
    void Run() override;

private:
    void ShowNext(const InterestingImageResponse& list);
    QV::Image LoadThumbnail(const FlickrPhoto& photo);
    void SetPicture(const FlickrPhoto& photo, const QV::Image& picture);
    // The panel shows why no picture came.
    void ShowProblem(const std::wstring& problem);
    void PostPictureChange();

    // Signalled at first, so that the first picture comes without a wait.
    QV::Platform::Event m_wake{false, true};
    const ImageLoaderRegistry& m_registry;
    std::shared_ptr<const void> m_keepAlive;
    Environment m_environment;
    PictureOfInterest m_picture;
    // Guards the post, which Stop takes away.
    std::mutex m_postLock;
    PostChange m_postChange;
};
