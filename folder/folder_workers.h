// The folder side of the main window's document: the folder document, the
// thumbnail cache, the image-format registry and the two folder workers that
// use them. The application state holds one; the main frame starts its workers
// once its window stands (StartWorkers), stops them as it closes (StopWorkers)
// and destroys it after that. A worker that overruns its wait keeps what it
// uses alive. It adds no lock: its members carry their own.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/coupling.h"
#include "base/referenced.h"
#include "base/search_criteria.h"
#include "folder/decode_thumbs_thread.h"
#include "folder/folder_state.h"
#include "folder/folder_worker_control.h"
#include "folder/thumbnail_cache.h"
#include "folder/wait_for_folder_to_change_thread.h"
#include "formats/format_services_install.h"
#include "formats/image_loader_registry.h"
#include "platform/win_types.h"

class FolderWorkers final : public IFolderWorkerControl {
public:
    // How long the closing main window waits for each folder worker.
    static constexpr uint32_t kWorkerStopWait = 30000;

    // The workers report back through `owner` (the main window's posts). The
    // format registry holds every built-in format (so FreeImage has started)
    // and the thumbnail cache lives at ThumbnailCache::GetDatabasePath. The
    // registry becomes the file loader of the image sinks.
    explicit FolderWorkers(IWorkerPosts& owner);
    // The same over a registry and a cache file of the caller's choice. The
    // workers post through `posts` when given (it lives as long as they do),
    // else through the owner.
    FolderWorkers(IWorkerPosts& owner, std::unique_ptr<ImageLoaderRegistry> registry, const std::wstring& cachePath,
                  std::shared_ptr<IWorkerPosts> posts = {});
    // Detaches the workers from the folder document, stops them when they
    // still run, and takes the registry out of the seams.
    ~FolderWorkers();
    FolderWorkers(const FolderWorkers&) = delete;
    FolderWorkers& operator=(const FolderWorkers&) = delete;

    FolderState& GetFolderState() { return m_shared->folderState; }
    QV::ThumbnailCache& GetThumbnailCache() { return m_shared->thumbnailCache; }
    const ImageLoaderRegistry& GetImageLoaderRegistry() const { return *m_shared->registry; }
    DecodeThumbsThread& GetDecodeThumbsThread() { return *m_decodeThumbs; }
    WaitForFolderToChangeThread& GetFolderWatch() { return *m_folderWatch; }
    // Keeps the folder document, the registry, the cache and the posts alive:
    // for another worker over them.
    std::shared_ptr<const void> GetKeepAlive() const { return m_shared; }

    // Once the main window stands: the thumbnail cache's writer, the thumbnail
    // worker and the folder watcher start. Throws std::logic_error when called twice.
    void StartWorkers();
    // As the main window closes: sets the process's stop event and the workers'
    // stop flags, waits up to kWorkerStopWait for each folder worker, then stops
    // the cache writer and closes the cache. True when both workers ended in
    // time. Nothing (true) when the workers were not started or stopped already.
    // A worker that missed its wait keeps the folder document, the registry and
    // the cache alive until it ends (the cache closed under it only fails its
    // calls).
    bool StopWorkers() { return StopWorkers(kWorkerStopWait); }
    // The same with another wait for each folder worker (milliseconds).
    bool StopWorkers(uint32_t wait);

    // The folder document's control of its workers, attached to it while
    // this object lives. A search: sets searchActive and searching, hands the
    // job to the worker and wakes it.
    void StartDecodeThumbs(DWORD mode, const QV::SearchCriteria& criteria) override;
    // The worker leaves its pass; the search is no longer wanted.
    void StopDecodeThumbs() override;
    void WakeDecodeThumbs() override { m_decodeThumbs->Wake(); }
    void WakeFolderWatch() override { m_folderWatch->Wake(); }
    void WakeShownFileWatch() override { m_folderWatch->WakeForShownFile(); }

    // A search was handed to the thumbnail worker and has not ended yet.
    bool IsSearchRunning() const { return m_shared->folderState.searching.load(); }

private:
    // What the workers use, shared with them: it outlives this object for as
    // long as a worker still runs.
    struct Shared {
        Shared(std::unique_ptr<ImageLoaderRegistry> registry, const std::wstring& cachePath,
               std::shared_ptr<IWorkerPosts> posts);
        std::shared_ptr<IWorkerPosts> posts;
        std::unique_ptr<ImageLoaderRegistry> registry;
        QV::ThumbnailCache thumbnailCache;
        FolderState folderState;
    };

    IWorkerPosts* Posts() const { return m_shared->posts ? m_shared->posts.get() : &m_owner; }

    IWorkerPosts& m_owner;
    std::shared_ptr<Shared> m_shared;
    QV::RefPtr<QV::RefObj<DecodeThumbsThread>> m_decodeThumbs;
    QV::RefPtr<QV::RefObj<WaitForFolderToChangeThread>> m_folderWatch;
    bool m_workersStarted = false;
    bool m_workersStopped = false;
    // Files the user-interface thread reads (the clipboard's image given as a
    // file) go through this registry while these workers live.
    QV::ImageFileLoaderInstallation m_fileLoader{*m_shared->registry};
};
