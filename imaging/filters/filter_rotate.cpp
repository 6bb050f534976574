#include "imaging/filters/filter_rotate.h"

#include <optional>

#include "base/property_archive.h"
#include "base/status.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/filters/filter_support.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/image_stream.h"
#include "imaging/reduced_decode.h"

namespace {

constexpr UINT kRotateTitleId = 366;
constexpr UINT kRotateLeftTitleId = 579;
constexpr UINT kRotateRightTitleId = 580;

// Turns the source's kept JPEG file by the code into the result (which holds
// the source's descriptive part): the filter's answer when the lossless turn
// settled it (done, or cancelled), nothing when the pixels are to be turned
// instead. A failed attempt leaves the result as it was.
std::optional<bool> TransformLossless(const QV::Image& source, QV::Image& result, QV::JpegTransform code,
                                      QV::IStatus& status)
{
    const QV::LosslessJpegTransformer transform = QV::GetLosslessJpegTransformer();
    if (transform == nullptr)
        return std::nullopt;
    QV::Image turned = result;
    bool done = false;
    {
        // A picture shown reduced (beyond the pixel budget) comes back turned
        // and reduced alike, its whole file turned without loss.
        QV::FittingImageStream sink(turned);
        done = transform(source, code, sink, status);
    }
    if (done) {
        result = turned;
        return true;
    }
    if (status.IsCancelled())
        return false;
    return std::nullopt;
}

// A quarter turn, lossless whenever the source keeps its JPEG file.
bool QuarterTurn(const QV::Image& source, QV::Image& result, QV::IStatus* status, QV::JpegTransform code,
                 bool (*turnPixels)(const QV::Image&, QV::Image&, QV::IStatus&))
{
    QV::IStatus& progress = QV::Filters::StatusOrNull(status);
    source.CopyExtraInfo(result);
    if (source.HasMetaData(QV::MetaDataJpegFile))
        if (const std::optional<bool> settled = TransformLossless(source, result, code, progress))
            return *settled;
    return turnPixels(source, result, progress);
}

} // namespace

std::wstring CFilterRotate::GetTitle() { return QV::Filters::GetFilterTitle(kRotateTitleId); }
std::wstring CFilterRotateLeft::GetTitle() { return QV::Filters::GetFilterTitle(kRotateLeftTitleId); }
std::wstring CFilterRotateRight::GetTitle() { return QV::Filters::GetFilterTitle(kRotateRightTitleId); }

void CFilterRotate::Read(QV::IPropertyArchive& archive)
{
    archive.ReadBool(L"MirrorLR", MirrorLR);
    archive.ReadBool(L"MirrorTB", MirrorTB);
    archive.ReadBool(L"Rotate90", Rotate90);
    archive.ReadBool(L"Rotate180", Rotate180);
    archive.ReadBool(L"Rotate270", Rotate270);
    archive.ReadBool(L"RotateX", RotateX);
    archive.ReadBool(L"LossLess", LossLess);
    archive.ReadInt(L"Degrees", Degrees);
}

void CFilterRotate::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteBool(L"MirrorLR", MirrorLR);
    archive.WriteBool(L"MirrorTB", MirrorTB);
    archive.WriteBool(L"Rotate90", Rotate90);
    archive.WriteBool(L"Rotate180", Rotate180);
    archive.WriteBool(L"Rotate270", Rotate270);
    archive.WriteBool(L"RotateX", RotateX);
    archive.WriteBool(L"LossLess", LossLess);
    archive.WriteInt(L"Degrees", Degrees);
}

bool CFilterRotate::DisplaySettingsDialog(const QV::Image& image)
{
    const auto dialog = QV::GetFilterSettingsDialogs().Rotate;
    return dialog != nullptr && dialog(*this, image);
}

bool CFilterRotate::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    QV::IStatus& progress = QV::Filters::StatusOrNull(status);
    source.CopyExtraInfo(result);
    if (source.HasMetaData(QV::MetaDataJpegFile) && LossLess) {
        // With several choices set, the last in this order wins.
        QV::JpegTransform code = QV::JpegTransformNone;
        if (MirrorLR)
            code = QV::JpegTransformFlipH;
        if (MirrorTB)
            code = QV::JpegTransformFlipV;
        if (Rotate90)
            code = QV::JpegTransformRotate90;
        if (Rotate180)
            code = QV::JpegTransformRotate180;
        if (Rotate270)
            code = QV::JpegTransformRotate270;
        if (code != QV::JpegTransformNone)
            if (const std::optional<bool> settled = TransformLossless(source, result, code, progress))
                return *settled;
    }
    // The pixels: the first choice set in this order.
    if (MirrorLR)
        return QV::Image::MirrorLR(source, result);
    if (MirrorTB)
        return QV::Image::MirrorTB(source, result);
    if (Rotate90)
        return QV::Image::RotateRight(source, result, progress);
    if (Rotate180)
        return QV::Image::Rotate180(source, result, progress);
    if (Rotate270)
        return QV::Image::RotateLeft(source, result, progress);
    if (RotateX)
        return QV::Image::Rotate(source, result, static_cast<float>(Degrees), progress);
    result = source;
    return false;
}

bool CFilterRotateLeft::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return QuarterTurn(source, result, status, QV::JpegTransformRotate270, &QV::Image::RotateLeft);
}

bool CFilterRotateRight::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return QuarterTurn(source, result, status, QV::JpegTransformRotate90, &QV::Image::RotateRight);
}
