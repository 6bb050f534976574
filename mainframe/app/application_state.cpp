/*
 * Wires the document's parts together. The block shared with the workers comes first, the folder
 * workers post through its relay, and the image state and the fetch thread take the registry from
 * the folder workers. The destructor stops the fetch thread before any member goes.
 */
#include "mainframe/app/application_state.h"

#include <utility>

#include "formats/image_loader_registry.h"

ApplicationState* g_ApplicationState = nullptr;

ApplicationState::ApplicationState(Coupling& owner)
    : ApplicationState(owner, std::make_unique<ImageLoaderRegistry>(), QV::ThumbnailCache::GetDatabasePath())
{
}

// The pointer handed to the folder workers aims at the relay but counts the whole shared block, so
// it keeps the loading flag alive too.
ApplicationState::ApplicationState(Coupling& owner, std::unique_ptr<ImageLoaderRegistry> registry,
                                   const std::wstring& cachePath)
    : m_commands(owner),
      m_workerShared(std::make_shared<WorkerShared>(owner)),
      m_folder(owner, std::move(registry), cachePath,
               std::shared_ptr<IWorkerPosts>(m_workerShared, &m_workerShared->relay)),
      m_imageState(owner, owner, m_workerShared->relay, m_folder.GetFolderState(), m_folder.GetImageLoaderRegistry()),
      m_locationList(owner),
      m_flickrThread(new QV::RefObj<FlickrThread>(m_folder.GetImageLoaderRegistry(), GetWorkerKeepAlive(), nullptr))
{
}

ApplicationState::~ApplicationState()
{
    // No fetch may outlive the state: a thread that overran the wait still
    // posts nothing and holds the registry through its keep-alive.
    StopFlickrThread(kFlickrStopWait);
}

void ApplicationState::StartFlickrThread(FlickrThread::PostChange postChange)
{
    // Set before the start, so that the thread finds it from its first step.
    m_flickrThread->SetPostChange(std::move(postChange));
    m_flickrThread->Start();
}

bool ApplicationState::StopFlickrThread(uint32_t milliseconds)
{
    return m_flickrThread->Stop(milliseconds);
}

std::shared_ptr<const void> ApplicationState::GetWorkerKeepAlive() const
{
    using Both = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
    // The last copy dropped releases both the shared block and the folder's part.
    return std::make_shared<Both>(m_workerShared, m_folder.GetKeepAlive());
}
