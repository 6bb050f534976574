/*
 * Builds the state shared by the main window, whose folder part owns the image format registry
 * that the image part also uses; the short constructor supplies a new registry and the default
 * thumbnail database path.
 */
#include "mainframe/application_state.h"

#include <utility>

#include "formats/image_loader_registry.h"

ApplicationState* g_ApplicationState = nullptr;

ApplicationState::ApplicationState(Coupling& owner)
    : ApplicationState(owner, std::make_unique<ImageLoaderRegistry>(), QV::ThumbnailCache::GetDatabasePath())
{
}

ApplicationState::ApplicationState(Coupling& owner, std::unique_ptr<ImageLoaderRegistry> registry,
                                   const std::wstring& cachePath)
    : m_folder(owner, std::move(registry), cachePath),
      m_imageState(owner, m_folder.GetImageLoaderRegistry()),
      m_locationList(owner)
{
}
