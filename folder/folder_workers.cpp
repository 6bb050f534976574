/*
 * Builds the state both folder workers share, starts and stops them, and passes search requests to
 * the thumbnail worker. Each worker is handed the shared pointer as well as references into what
 * it owns. Starting and stopping happen at most once each, since neither flag is ever cleared.
 */
#include "folder/folder_workers.h"

#include <stdexcept>
#include <utility>

#include "base/process_globals.h"

FolderWorkers::FolderWorkers(IWorkerPosts& owner)
    : FolderWorkers(owner, std::make_unique<ImageLoaderRegistry>(), QV::ThumbnailCache::GetDatabasePath())
{
}

FolderWorkers::Shared::Shared(std::unique_ptr<ImageLoaderRegistry> registry, const std::wstring& cachePath,
                              std::shared_ptr<IWorkerPosts> posts)
    : posts(std::move(posts)), registry(std::move(registry)), thumbnailCache(cachePath)
{
}

// m_shared is declared before the workers because Posts() and their arguments read it.
FolderWorkers::FolderWorkers(IWorkerPosts& owner, std::unique_ptr<ImageLoaderRegistry> registry,
                             const std::wstring& cachePath, std::shared_ptr<IWorkerPosts> posts)
    : m_owner(owner),
      m_shared(std::make_shared<Shared>(std::move(registry), cachePath, std::move(posts))),
      m_decodeThumbs(new QV::RefObj<DecodeThumbsThread>(Posts(), m_shared->folderState, *m_shared->registry,
                                                        m_shared->thumbnailCache, m_shared)),
      m_folderWatch(new QV::RefObj<WaitForFolderToChangeThread>(Posts(), m_shared->folderState, m_shared))
{
    m_shared->folderState.AttachWorkers(this);
}

FolderWorkers::~FolderWorkers()
{
    // The folder document may outlive this object with a worker that overran
    // its wait; it must not reach back here.
    m_shared->folderState.AttachWorkers(nullptr);
    StopWorkers();
}

void FolderWorkers::StartWorkers()
{
    if (m_workersStarted)
        throw std::logic_error("FolderWorkers::StartWorkers called twice");
    m_workersStarted = true;
    m_shared->thumbnailCache.StartWriter();
    m_decodeThumbs->Start();
    m_folderWatch->Start();
}

bool FolderWorkers::StopWorkers(uint32_t wait)
{
    if (!m_workersStarted || m_workersStopped)
        return true;
    // Set before the waits: after a stop that timed out with false, a second call, the
    // destructor's included, returns true without waiting.
    m_workersStopped = true;
    g_StopEvent.Set();
    m_decodeThumbs->RequestStop();
    // A pass in progress (the legacy cache import too) ends after its item.
    m_decodeThumbs->Cancel();
    // Both workers are told to stop before either wait, so they wind down together; at 30000 ms
    // each, the waits total about 60 seconds at most.
    m_folderWatch->RequestStop();
    const bool decoderEnded = m_decodeThumbs->WaitForEnd(wait);
    const bool watcherEnded = m_folderWatch->WaitForEnd(wait);
    m_shared->thumbnailCache.StopWriter();
    m_shared->thumbnailCache.Close();
    return decoderEnded && watcherEnded;
}

void FolderWorkers::StartDecodeThumbs(DWORD mode, const QV::SearchCriteria& criteria)
{
    m_shared->folderState.searchActive = true;
    m_shared->folderState.searching = true;
    // The flags and the job are in place before Wake, so the woken worker finds them.
    m_decodeThumbs->SetJob(mode, criteria);
    m_decodeThumbs->Wake();
}

void FolderWorkers::StopDecodeThumbs()
{
    m_decodeThumbs->Cancel();
    // searching is left as it was, so IsSearchRunning can still answer true.
    m_shared->folderState.searchActive = false;
}
