// The main window's document: one object, built by the main frame and owned by
// it for the whole run, through which the views, controls, commands, worker
// threads and automation objects reach what they share: the open image, the
// open folder with its thumbnail cache and format registry, the folder history
// and the recent locations. The frame publishes it in g_ApplicationState. It
// adds no lock: its members carry their own.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/delegate.h"
#include "base/referenced.h"
#include "browser/image_state.h"
#include "folder/folder_history.h"
#include "folder/folder_state.h"
#include "folder/folder_workers.h"
#include "flickr/flickr_thread.h"
#include "folder/location_list.h"
#include "mainframe/frame/worker_post_relay.h"

class Coupling;
class ImageLoaderRegistry;

class ApplicationState {
public:
    // `owner` is the main frame, through which the members report back. The
    // registry holds every built-in format; the thumbnail cache lives at
    // ThumbnailCache::GetDatabasePath.
    explicit ApplicationState(Coupling& owner);
    // The same over a registry and a cache file of the caller's choice.
    ApplicationState(Coupling& owner, std::unique_ptr<ImageLoaderRegistry> registry, const std::wstring& cachePath);
    ApplicationState(const ApplicationState&) = delete;
    ApplicationState& operator=(const ApplicationState&) = delete;

    // The frame's commands role, for views that switch full screen or show a popup.
    ICommandHost& GetCommandHost() const { return m_commands; }
    ImageState& GetImageState() { return m_imageState; }
    FolderState& GetFolderState() { return m_folder.GetFolderState(); }
    FolderHistory& GetFolderHistory() { return m_folderHistory; }
    LocationList& GetLocationList() { return m_locationList; }
    QV::ThumbnailCache& GetThumbnailCache() { return m_folder.GetThumbnailCache(); }
    const ImageLoaderRegistry& GetImageLoaderRegistry() const { return m_folder.GetImageLoaderRegistry(); }
    // The folder document's workers (the thumbnail decoder, the folder watcher).
    FolderWorkers& GetFolderWorkers() { return m_folder; }

    // A search was handed to the thumbnail worker and has not ended yet.
    bool IsSearchRunning() const { return m_folder.IsSearchRunning(); }
    // The "Decode And Scale" worker is loading an image.
    bool IsImageLoading() const { return m_workerShared->imageLoading.load(); }
    std::atomic<bool>& GetImageLoadingFlag() { return m_workerShared->imageLoading; }

    // The workers' way to the owner, and what keeps it, the flag above, the
    // folder document, the registry and the cache alive for a worker that
    // outlives this object.
    IWorkerPosts& GetWorkerPosts() { return m_workerShared->relay; }
    std::shared_ptr<const void> GetWorkerKeepAlive() const;
    // As the owner closes: no worker call reaches it any more.
    void DetachWorkers() { m_workerShared->relay.Detach(); }

    // The photo service's picture of interest and the thread that fetches
    // it. The owner starts the thread with its other workers, giving it the
    // way to fire the change event on the user-interface thread.
    FlickrThread& GetFlickrThread() { return *m_flickrThread; }
    PictureOfInterest& GetPictureOfInterest() { return m_flickrThread->GetPictureOfInterest(); }
    void StartFlickrThread(FlickrThread::PostChange postChange);
    // Stops it and waits at most `milliseconds`; nothing is posted afterwards.
    // True when it has ended (or never started).
    bool StopFlickrThread(uint32_t milliseconds);
    // The longest wait for the thread as the state goes.
    static constexpr uint32_t kFlickrStopWait = 30000;
    ~ApplicationState();

    // Fired by the commands that toggle a shared display setting and when the
    // Ctrl key goes down or up; observers re-read the settings.
    Delegate::Event m_changeEvent;

private:
    struct WorkerShared {
        explicit WorkerShared(Coupling& owner) : relay(owner) {}
        WorkerPostRelay relay;
        std::atomic<bool> imageLoading{false};
    };

    ICommandHost& m_commands;
    std::shared_ptr<WorkerShared> m_workerShared;
    // Declared before the image state, which keeps a reference to the registry.
    FolderWorkers m_folder;
    ImageState m_imageState;
    FolderHistory m_folderHistory;
    LocationList m_locationList;
    // Last: it reads the registry, which the keep-alive holds for a thread
    // that overran its stop wait.
    QV::RefPtr<QV::RefObj<FlickrThread>> m_flickrThread;
};

// The main frame's application state while the frame exists, else null. For
// code that has no frame reference; UI thread only.
extern ApplicationState* g_ApplicationState;
