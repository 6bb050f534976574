/*
 * Finds red areas by the a* of L*a*b* and takes the red out in place. Apply copies each source
 * page into a new 32-bit page, clips the rectangle to it and offers every pixel in reading order
 * to Examine, which works on that output page through one shared row buffer. Pixels examined later
 * therefore see the corrections made for earlier ones.
 */
#include "imaging/filters/filter_red_eye.h"

#include <algorithm>
#include <new>
#include <vector>

#include "imaging/color_space.h"
#include "imaging/filters/filter_support.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"

namespace {

constexpr UINT kRedEyeTitleId = 346;

int RedOf(uint32_t value)
{
    int l = 0, a = 0, b = 0;
    QV::RgbToLab(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                 static_cast<int>(value & 0xFF), l, a, b);
    return a;
}

// a* to 0 and b* lowered by 5 where a* is above the correction threshold; L*
// and the top byte kept. Every value goes through the conversion and back.
uint32_t Correct(uint32_t value)
{
    int l = 0, a = 0, b = 0;
    QV::RgbToLab(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                 static_cast<int>(value & 0xFF), l, a, b);
    // The comparison is strict: a pixel at exactly 10, which the row scan still accepts, only goes
    // through the conversion and back.
    if (a > CFilterRedEye::kCorrect) {
        a = 0;
        b -= 5;
    }
    int red = 0, green = 0, blue = 0;
    QV::LabToRgb(l, a, b, red, green, blue);
    return (value & 0xFF000000u) | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
}

// Pixel (x, y) of the page as it stands: when it seeds a region, the region's
// pixels are corrected. `area` is the rectangle within the page.
void Examine(QV::IImageSurfaceLock& page, int x, int y, const RECT& area, uint32_t* row)
{
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
        return;
    // An a* of 22 is passed over, 23 seeds.
    if (RedOf(page.GetPixel(x, y)) <= CFilterRedEye::kSeed)
        return;
    // Both scans run through the seed alone, and the whole box they span is then corrected: a
    // column from 8 to 12 and a row from 7 to 13 make 7 × 5 = 35 pixels. The lower thresholds let
    // a region reach past the pixels that could seed one.
    int top = y;
    while (top - 1 >= area.top && RedOf(page.GetPixel(x, top - 1)) >= CFilterRedEye::kColumnScan)
        --top;
    int bottom = y;
    while (bottom + 1 < area.bottom && RedOf(page.GetPixel(x, bottom + 1)) >= CFilterRedEye::kColumnScan)
        ++bottom;
    int left = x;
    while (left - 1 >= area.left && RedOf(page.GetPixel(left - 1, y)) >= CFilterRedEye::kRowScan)
        --left;
    int right = x;
    while (right + 1 < area.right && RedOf(page.GetPixel(right + 1, y)) >= CFilterRedEye::kRowScan)
        ++right;
    const int count = right - left + 1;
    for (int r = top; r <= bottom; ++r) {
        page.RenderLine(row, r, left, count);
        std::transform(row, row + count, row, Correct);
        page.SetLine(row, r, left, count);
    }
}

} // namespace

std::wstring CFilterRedEye::GetTitle() { return QV::Filters::GetFilterTitle(kRedEyeTitleId); }

bool CFilterRedEye::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    QV::IStatus& progress = QV::Filters::StatusOrNull(status);
    source.CopyExtraInfo(result);
    // A list of its own, so that the loop does not depend on the source's page list staying
    // unchanged while the result gets its pages.
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const int w = from.GetWidth();
        const int h = from.GetHeight();
        const QV::Page page = result.CreatePage(from.GetRect(), QV::PixelFormat32);
        const QV::RefPtr<QV::IImageSurfaceLock> in = QV::CImageLockBase::Create(from);
        const QV::RefPtr<QV::IImageSurfaceLock> out = QV::CImageLockBase::Create(page);
        if (!in || !out)
            throw std::bad_alloc();
        // One page width is enough for the regions too, since the clipped area keeps their lines
        // within the page.
        const QV::Filters::RowBuffer buffer(static_cast<std::size_t>(w));
        uint32_t* row = buffer.get();
        // The whole page is copied before the first pixel is examined, because the column scan
        // reads rows below the current one.
        for (int y = 0; y < h; ++y) {
            in->RenderLine(row, y, 0, w);
            out->SetLine(row, y, 0, w);
        }
        // The scans never leave the page, whatever the rectangle holds.
        RECT area{0, 0, w, h};
        // A rectangle wholly outside the page gives an area with no pixel in it, and Examine then
        // returns at once for each.
        if (hasRect)
            area = RECT{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, w),
                        std::min<LONG>(rect.bottom, h)};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                Examine(*out, x, y, area, row);
            progress.Progress(y, 2 * h);
        }
        QV::Filters::CopyPageAttributes(from, page);
    }
    return true;
}
