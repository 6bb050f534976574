#include "imaging/filters/filter_crop.h"

#include "base/property_archive.h"
#include "imaging/draw_target.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/filters/filter_support.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"

namespace {

constexpr UINT kCropTitleId = 355;

} // namespace

std::wstring CFilterCrop::GetTitle() { return QV::Filters::GetFilterTitle(kCropTitleId); }

void CFilterCrop::Read(QV::IPropertyArchive& archive) { archive.ReadBool(L"LossLess", LossLess); }

void CFilterCrop::Write(QV::IPropertyArchive& archive) const { archive.WriteBool(L"LossLess", LossLess); }

bool CFilterCrop::DisplaySettingsDialog(const QV::Image& image)
{
    const auto dialog = QV::GetFilterSettingsDialogs().Crop;
    return dialog != nullptr && dialog(*this, image);
}

bool CFilterCrop::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    source.CopyExtraInfo(result);
    if (LossLess && source.HasMetaData(QV::MetaDataJpegFile)) {
        const RECT area = QV::IntersectRects(source.GetBoundingRect(), rect);
        const QV::LosslessJpegCropper crop = QV::GetLosslessJpegCropper();
        if (!QV::IsRectEmpty(area) && crop != nullptr) {
            // Decoded apart, so that a crop failing half-way leaves none of its
            // pages in the result the pixel crop then fills.
            QV::Image cropped = result;
            bool done = false;
            {
                QV::ImageStream<QV::IImageStream, 1> sink(cropped);
                done = crop(source, area, sink, QV::Filters::StatusOrNull(status));
            }
            if (done) {
                result = cropped;
                return true;
            }
        }
    }
    // A rectangle that misses every page would leave an image without pages
    // in place of the user's.
    return QV::Image::Crop(source, result, rect) && !result.Pages.empty();
}
