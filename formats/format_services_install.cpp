/*
 * Adapts the format library to the callback signatures that the imaging code calls.
 * InstallFormatServices hands over functions that need no stored state, since ReadImage receives
 * its registry as an argument. The file callback receives only a path and an image, so
 * ImageFileLoaderInstallation captures a registry for it.
 */
#include "formats/format_services_install.h"

#include "base/status.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/load_any.h"
#include "formats/metafile/metafile_player.h"
#include "formats/property_server_iptc.h"
#include "imaging/format_services.h"
#include "imaging/image_reader.h"
#include "imaging/render.h"

namespace QV {

namespace {

ImageDescriptionTexts ReadImageDescription(const MetaData& iptc, const MetaData& xmp)
{
    const CPropertyServerIPTC server(iptc, xmp);
    // The initialisers are positional: their order must follow the members of
    // ImageDescriptionTexts.
    return {server.GetHeadline(), server.GetSubject(), server.GetDescription(), server.GetFlickrId(),
            server.GetTitle()};
}

bool ReadImage(ImageLoaderRegistry& registry, const std::wstring& name, IStreamIn& stream, Image& image,
               IStatus& status)
{
    CLoadAny loadAny(registry);
    return loadAny.ReadImage(name, stream, image, status);
}

} // namespace

void InstallFormatServices()
{
    InstallImageDescriptionReader(ReadImageDescription);
    SetReadImageFunction(ReadImage);
    InstallLosslessJpegTransformer(TransformKeptJpeg);
    InstallLosslessJpegCropper(CropKeptJpeg);
    InstallKeptJpegRewriter(RewriteKeptJpeg);
    // Static because the renderer is given its address, which a local object would leave dangling
    // after this function returns.
    static CMetaFilePlayer metaFilePlayer;
    CRender::SetMetaFilePlayer(&metaFilePlayer);
}

// The file callback has no status parameter, so g_NullStatus is passed in its place.
ImageFileLoaderInstallation::ImageFileLoaderInstallation(const ImageLoaderRegistry& registry)
    : m_installed(LoadImageFileSeam(), [&registry](const std::wstring& path, Image& image) {
          CLoadAny loadAny(registry);
          return loadAny.LoadImageFile(path, image, g_NullStatus);
      })
{
}

} // namespace QV
