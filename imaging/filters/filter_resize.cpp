/*
 * Works out a target size in pixels from the typed size, its unit and the resolution, then hands
 * the scaling to the image class. GetTargetSize is the centre: Apply calls it with the full
 * image's size, and GetLeastSourceSize calls it for both orientations. The fields may hold
 * unbounded values, so they are brought into range where they are used. Once the pixels are made,
 * DescribeResult adds the descriptive part and the resolution.
 */
#include "imaging/filters/filter_resize.h"

#include <algorithm>
#include <cstdint>

#include "base/property_archive.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/filters/filter_support.h"
#include "imaging/image.h"

namespace {

constexpr UINT kResizeTitleId = 357;

int EffectivePelsPerMeter(int value) { return value > 0 ? value : CFilterResize::kDefaultPelsPerMeter; }

// a × b / c for positive values, rounded to nearest as MulDiv rounds, in 64
// bits: a ratio of the source's sides can carry a side far past 32 bits.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) { return (a * b + c / 2) / c; }

int ClampSide(int64_t side) { return static_cast<int>(std::clamp<int64_t>(side, 1, CFilterResize::kMaxSide)); }

} // namespace

std::wstring CFilterResize::GetTitle() { return QV::Filters::GetFilterTitle(kResizeTitleId); }

void CFilterResize::Read(QV::IPropertyArchive& archive)
{
    archive.ReadInt(L"Width", Width);
    archive.ReadInt(L"Height", Height);
    archive.ReadBool(L"KeepAspect", KeepAspect);
    archive.ReadBool(L"ScaleDown", ScaleDown);
    archive.ReadInt(L"Filter", Filter);
    archive.ReadInt(L"Type", Type);
    // The resolutions are stored as DWORD and pass through locals, so that a failed read leaves
    // the member as it is.
    DWORD x = static_cast<DWORD>(XPelsPerMeter);
    DWORD y = static_cast<DWORD>(YPelsPerMeter);
    if (archive.ReadDword(L"XPelsPerMeter", x))
        XPelsPerMeter = static_cast<int>(x);
    if (archive.ReadDword(L"YPelsPerMeter", y))
        YPelsPerMeter = static_cast<int>(y);
    Filter = std::clamp(Filter, 0, kMethodCount - 1);
}

void CFilterResize::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteInt(L"Width", Width);
    archive.WriteInt(L"Height", Height);
    archive.WriteBool(L"KeepAspect", KeepAspect);
    archive.WriteBool(L"ScaleDown", ScaleDown);
    archive.WriteInt(L"Filter", Filter);
    archive.WriteInt(L"Type", Type);
    archive.WriteDword(L"XPelsPerMeter", static_cast<DWORD>(XPelsPerMeter));
    archive.WriteDword(L"YPelsPerMeter", static_cast<DWORD>(YPelsPerMeter));
}

bool CFilterResize::DisplaySettingsDialog(const QV::Image& image)
{
    // An image without pages leaves the size fields as they were.
    if (!image.Pages.empty()) {
        const RECT bounds = image.GetBoundingRect();
        hasImageSize = true;
        imageWidth = bounds.right - bounds.left;
        imageHeight = bounds.bottom - bounds.top;
    }
    const auto dialog = QV::GetFilterSettingsDialogs().Resize;
    return dialog != nullptr && dialog(*this, image);
}

SIZE CFilterResize::GetTargetSize(int sourceWidth, int sourceHeight) const
{
    const int64_t w = std::clamp(Width, 1, kMaxSide);
    const int64_t h = std::clamp(Height, 1, kMaxSide);
    int64_t tw = w;
    int64_t th = h;
    // A Type that is neither inches nor centimetres counts as pixels.
    if (Type == kInches || Type == kCentimetres) {
        // Whole pixels per inch or per centimetre, times the units.
        const int per = Type == kInches ? 3937 : 10000;
        // The default 2835 gives 72 per inch, so 10 inches make 720 pixels; per centimetre, 28.35
        // rounds to 28 and 20 centimetres make 560.
        tw = int64_t{MulDiv(EffectivePelsPerMeter(XPelsPerMeter), 100, per)} * w;
        th = int64_t{MulDiv(EffectivePelsPerMeter(YPelsPerMeter), 100, per)} * h;
    }
    // Bounded before the fitting, so that the products below start from sides of at most 65535.
    tw = ClampSide(tw);
    th = ClampSide(th);
    if (KeepAspect && sourceWidth > 0 && sourceHeight > 0) {
        // The two scale factors, in 1/32768; the smaller one decides, and a tie keeps the width.
        // For 640 × 480, a 4000 × 2000 source has ry 7864 and rx 5243, so the width stays and the
        // height becomes 320. A 2000 × 4000 source gives 240 × 480.
        const int64_t ry = MulDiv64(th, 32768, sourceHeight);
        const int64_t rx = MulDiv64(tw, 32768, sourceWidth);
        if (ry < rx)
            tw = MulDiv64(th, sourceWidth, sourceHeight);
        else
            th = MulDiv64(tw, sourceHeight, sourceWidth);
    }
    // Fitting a very thin source can round a side to 0: 10000 × 1 fitted to a width of 640 gives
    // height 0, raised here to 1.
    return SIZE{ClampSide(tw), ClampSide(th)};
}

SIZE CFilterResize::GetLeastSourceSize(SIZE fullSize) const
{
    const SIZE asIs = GetTargetSize(fullSize.cx, fullSize.cy);
    const SIZE turned = GetTargetSize(fullSize.cy, fullSize.cx);
    // After a quarter turn the source's width serves as the height, hence cx against cy. With 640
    // × 480 typed and KeepAspect off, both targets are 640 × 480 and the answer is 640 × 640.
    return SIZE{std::max(asIs.cx, turned.cy), std::max(asIs.cy, turned.cx)};
}

bool CFilterResize::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    const RECT bounds = source.GetBoundingRect();
    return Apply(source, SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top}, result, status);
}

bool CFilterResize::Apply(const QV::Image& source, SIZE fullSize, QV::Image& result, QV::IStatus* status) const
{
    // Taken from fullSize, not from the source's own bounds, so that a reduced source does not
    // change the target through its rounded proportions.
    const SIZE target = GetTargetSize(fullSize.cx, fullSize.cy);
    // Clamped again because Filter is a public member and can be set without Read.
    const int method = std::clamp(Filter, 0, kMethodCount - 1);
    const bool done = method == 0 ? QV::Image::Scale(source, result, target.cx, target.cy)
                                  : QV::Image::Resample(target, method - 1, source, result,
                                                        QV::Filters::StatusOrNull(status));
    // Runs after a cancelled resampling too.
    DescribeResult(source, result);
    return done;
}

void CFilterResize::DescribeResult(const QV::Image& source, QV::Image& result) const
{
    source.CopyExtraInfo(result);
    // Set after the copy, so that no resolution carried over from the source replaces it; with the
    // fields at 0 the result gets 2835.
    result.Properties.XPelsPerMeter = EffectivePelsPerMeter(XPelsPerMeter);
    result.Properties.YPelsPerMeter = EffectivePelsPerMeter(YPelsPerMeter);
}
