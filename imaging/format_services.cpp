/*
 * Holds three independent process-wide slots for function pointers. Each Install and Get pair
 * forwards to its own slot, so replacing or removing one service leaves the other two as they
 * were. The slots are private to these functions, which are the only way in.
 */
#include "imaging/format_services.h"

#include "platform/seam.h"

namespace QV {
namespace {

Seam<LosslessJpegTransformer> g_transformer{"LosslessJpegTransformer"};
Seam<LosslessJpegCropper> g_cropper{"LosslessJpegCropper"};
Seam<ImageDescriptionReader> g_descriptionReader{"ImageDescriptionReader"};

} // namespace

void InstallLosslessJpegTransformer(LosslessJpegTransformer transformer) { g_transformer.Install(transformer); }
LosslessJpegTransformer GetLosslessJpegTransformer() { return g_transformer.Get(); }
void InstallLosslessJpegCropper(LosslessJpegCropper cropper) { g_cropper.Install(cropper); }
LosslessJpegCropper GetLosslessJpegCropper() { return g_cropper.Get(); }
void InstallImageDescriptionReader(ImageDescriptionReader reader) { g_descriptionReader.Install(reader); }
ImageDescriptionReader GetImageDescriptionReader() { return g_descriptionReader.Get(); }

} // namespace QV
