/*
 * Publishes the service settings and then hands the user interface its photo-service operations,
 * so that these find the settings in place.
 */
#include "flickr/flickr_services_install.h"

#include "flickr/flickr_methods.h"
#include "flickr/flickr_service_settings.h"
#include "flickr/response.h"
#include "ui/flickr_services.h"

namespace QV {

void InstallFlickrClient(void (*downloadPhoto)(const std::wstring& photoId))
{
    SetFlickrServiceSettings(FlickrServiceSettings::Load());
    FlickrServices services;
    // The lambda supplies the default browser opener, which a plain function pointer could not
    // carry.
    services.OpenFlickrPhotoPage = [](const std::wstring& photoId) { ::OpenFlickrPhotoPage(photoId); };
    services.DownloadFlickrPhoto = downloadPhoto;
    services.PhotoPageAddress = &GetPhotoPageAddress;
    InstallFlickrServices(services);
}

} // namespace QV
