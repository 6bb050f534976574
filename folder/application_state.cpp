/*
 * Ties the image loaders, thumbnail cache and folder state to two background threads and controls
 * their lifetime. StartWorkers launches the cache writer, then both threads; StopWorkers ends the
 * threads before the writer. Searches reach the decode thread through flags in the shared folder
 * state and a queued job.
 */
#include "folder/application_state.h"

#include <stdexcept>
#include <utility>

#include "base/process_globals.h"
#include "formats/format_services_install.h"

ApplicationState::ApplicationState(Coupling& owner)
    : ApplicationState(owner, std::make_unique<ImageLoaderRegistry>(), QV::ThumbnailCache::GetDatabasePath())
{
}

ApplicationState::ApplicationState(Coupling& owner, std::unique_ptr<ImageLoaderRegistry> registry,
                                   const std::wstring& cachePath)
    : m_owner(owner),
      m_registry(std::move(registry)),
      m_thumbnailCache(cachePath),
      m_folderState(&owner),
      m_decodeThumbs(new QV::RefObj<DecodeThumbsThread>(&owner, m_folderState, *m_registry, m_thumbnailCache)),
      m_folderWatch(new QV::RefObj<WaitForFolderToChangeThread>(&owner, m_folderState))
{
    QV::InstallImageFileLoader(m_registry.get());
}

ApplicationState::~ApplicationState()
{
    StopWorkers();
    QV::InstallImageFileLoader(nullptr);
}

void ApplicationState::StartWorkers()
{
    // The flag stays set after a stop, so a restart throws too.
    if (m_workersStarted)
        throw std::logic_error("ApplicationState::StartWorkers called twice");
    m_workersStarted = true;
    m_thumbnailCache.StartWriter();
    m_decodeThumbs->Start();
    m_folderWatch->Start();
}

bool ApplicationState::StopWorkers()
{
    if (!m_workersStarted || m_workersStopped)
        return true;
    m_workersStopped = true;
    // Ends the decode thread's wait between passes.
    g_StopEvent.Set();
    m_decodeThumbs->RequestStop();
    // A pass in progress (the legacy cache import too) ends after its item.
    m_decodeThumbs->Cancel();
    m_folderWatch->RequestStop();
    const bool decoderEnded = m_decodeThumbs->WaitForEnd(kWorkerStopWait);
    const bool watcherEnded = m_folderWatch->WaitForEnd(kWorkerStopWait);
    // A pass wakes the writer as it ends, so the decoder is waited for first.
    m_thumbnailCache.StopWriter();
    m_thumbnailCache.Close();
    return decoderEnded && watcherEnded;
}

void ApplicationState::StartDecodeThumbs(DWORD mode, const QV::SearchCriteria& criteria)
{
    m_folderState.searchActive = true;
    m_folderState.searching = true;
    // Queued before the wake, or the worker could find no job and wait again.
    m_decodeThumbs->SetJob(mode, criteria);
    m_decodeThumbs->Wake();
}

void ApplicationState::StopDecodeThumbs()
{
    m_decodeThumbs->Cancel();
    // With this false, the next wake runs a thumbnail pass.
    m_folderState.searchActive = false;
}
