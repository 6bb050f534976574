#include "imaging/format_services.h"

#include <atomic>

namespace QV {
namespace {

std::atomic<LosslessJpegTransformer> g_transformer{nullptr};
std::atomic<LosslessJpegCropper> g_cropper{nullptr};
std::atomic<ImageDescriptionReader> g_descriptionReader{nullptr};

} // namespace

void InstallLosslessJpegTransformer(LosslessJpegTransformer transformer) { g_transformer = transformer; }
LosslessJpegTransformer GetLosslessJpegTransformer() { return g_transformer; }
void InstallLosslessJpegCropper(LosslessJpegCropper cropper) { g_cropper = cropper; }
LosslessJpegCropper GetLosslessJpegCropper() { return g_cropper; }
void InstallImageDescriptionReader(ImageDescriptionReader reader) { g_descriptionReader = reader; }
ImageDescriptionReader GetImageDescriptionReader() { return g_descriptionReader; }

} // namespace QV
