/*
 * Applies the fixed pixel rules of the filters that have no settings. An Apply first copies the
 * source's descriptive data to the result. The page loops here then make one result page per
 * source page, read each row as 32-bit values into a buffer, change it and write it out; paletted
 * pages are negated through their palette instead. The quantizer and the convolutions hand the
 * page work to shared routines. A cancelled loop returns false at once and leaves the pages made
 * so far in the result, so the result is then incomplete.
 */
#include "imaging/filters/simple_filters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/color_space.h"
#include "imaging/filters/filter_support.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/wu_quantizer.h"

using QV::Filters::CopyPageAttributes;
using QV::Filters::RowBuffer;
using QV::Filters::StatusOrNull;

namespace {

// Turns a failed lock into bad_alloc, so the loops below use the pointer without a null test.
QV::RefPtr<QV::IImageSurfaceLock> Lock(const QV::Page& page)
{
    QV::RefPtr<QV::IImageSurfaceLock> lock = QV::CImageLockBase::Create(page);
    if (!lock)
        throw std::bad_alloc();
    return lock;
}

// Channels come out as int, so three of them can be summed without wrapping at 255; 0xFF102030
// gives red 16, green 32 and blue 48.
constexpr int Red(uint32_t value) { return static_cast<int>((value >> 16) & 0xFF); }
constexpr int Green(uint32_t value) { return static_cast<int>((value >> 8) & 0xFF); }
constexpr int Blue(uint32_t value) { return static_cast<int>(value & 0xFF); }

// The ordered-dither thresholds by row (y mod 4), then column (x mod 4).
constexpr int kDitherMatrix[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// Red, green and blue replaced by 255 minus themselves; the top byte kept.
constexpr uint32_t Invert(uint32_t value) { return value ^ 0x00FFFFFFu; }

} // namespace

std::wstring CFilterContrastStretch::GetTitle() { return QV::Filters::GetFilterTitle(349); }
std::wstring CFilterDither::GetTitle() { return QV::Filters::GetFilterTitle(350); }
std::wstring CFilterNegate::GetTitle() { return QV::Filters::GetFilterTitle(578); }
std::wstring CFilterQuantize::GetTitle() { return QV::Filters::GetFilterTitle(352); }
std::wstring CFilterGreyScale::GetTitle() { return QV::Filters::GetFilterTitle(358); }
std::wstring CFilterEmbos::GetTitle() { return QV::Filters::GetFilterTitle(359); }
std::wstring CFilterBlur::GetTitle() { return QV::Filters::GetFilterTitle(360); }
std::wstring CFilterSoften::GetTitle() { return QV::Filters::GetFilterTitle(361); }
std::wstring CFilterSharpen::GetTitle() { return QV::Filters::GetFilterTitle(362); }
std::wstring CFilterEdge::GetTitle() { return QV::Filters::GetFilterTitle(363); }
std::wstring CFilterFrame::GetTitle() { return QV::Filters::GetFilterTitle(304); }

bool CFilterContrastStretch::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    // Without a caller's status the null status takes the calls, so the loops need no test of
    // their own.
    QV::IStatus& progress = StatusOrNull(status);
    source.CopyExtraInfo(result);
    // CreatePage appends to result.Pages, so walking a copy of the list keeps the loop valid even
    // if source and result are the same image.
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const QV::Page page = result.CreatePage(from.GetRect(), QV::PixelFormat32);
        const QV::RefPtr<QV::IImageSurfaceLock> in = Lock(from);
        const QV::RefPtr<QV::IImageSurfaceLock> out = Lock(page);
        const int w = from.GetWidth();
        const int h = from.GetHeight();
        const RowBuffer buffer(static_cast<std::size_t>(w));
        uint32_t* row = buffer.get();
        // The range always includes the middle value.
        int minS = 128, maxS = 128, minL = 128, maxL = 128;
        // The limits must be known for the whole page before its first row can be rewritten, hence
        // two passes. Each renders the rows anew, so only one row is held in the buffer.
        for (int y = 0; y < h; ++y) {
            in->RenderLine(row, y, 0, w);
            for (int x = 0; x < w; ++x) {
                int hue = 0, s = 0, l = 0;
                QV::RgbToHls(Red(row[x]), Green(row[x]), Blue(row[x]), hue, s, l);
                minS = std::min(minS, s);
                maxS = std::max(maxS, s);
                minL = std::min(minL, l);
                maxL = std::max(maxL, l);
            }
            // The passes share one scale: with h = 100 the first reports 1 to 100 of 200 and the
            // second 101 to 200. The next page starts over.
            progress.Progress(y + 1, 2 * h);
            if (progress.IsCancelled())
                return false;
        }
        for (int y = 0; y < h; ++y) {
            in->RenderLine(row, y, 0, w);
            for (int x = 0; x < w; ++x) {
                int hue = 0, s = 0, l = 0;
                QV::RgbToHls(Red(row[x]), Green(row[x]), Blue(row[x]), hue, s, l);
                // The limits are equal only when every value is 128; the value then stays and no
                // division by zero arises. Otherwise a range of 28 to 228 turns 78 into 50 * 255 /
                // 200 = 63.75, which MulDiv rounds to 64.
                if (maxS != minS)
                    s = MulDiv(s - minS, 255, maxS - minS);
                // With 128 always inside the range, a wholly black page has the limits 0 and 128
                // and stays black instead of losing its level.
                if (maxL != minL)
                    l = MulDiv(l - minL, 255, maxL - minL);
                int r = 0, g = 0, b = 0;
                QV::HlsToRgb(hue, s, l, r, g, b);
                // The channels are or'ed in unmasked, so each must lie in 0 to 255 or it would
                // spill into its neighbour.
                row[x] = (row[x] & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                         static_cast<uint32_t>(b);
            }
            out->SetLine(row, y, 0, w);
            progress.Progress(h + y + 1, 2 * h);
            if (progress.IsCancelled())
                return false;
        }
        CopyPageAttributes(from, page);
    }
    return true;
}

bool CFilterDither::Apply(const QV::Image& source, QV::Image& result, QV::IStatus*) const
{
    source.CopyExtraInfo(result);
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const QV::Page page = result.CreatePage(from.GetRect(), QV::PixelFormat1);
        // The rows written below carry the indices 0 and 1 rather than colours, so this order must
        // agree with the choice made in the loop.
        page.GetPalette()[0] = 0xFFFFFF;  // white
        page.GetPalette()[1] = 0;         // black
        const QV::RefPtr<QV::IImageSurfaceLock> in = Lock(from);
        const QV::RefPtr<QV::IImageSurfaceLock> out = Lock(page);
        const int w = from.GetWidth();
        const RowBuffer buffer(static_cast<std::size_t>(w));
        uint32_t* row = buffer.get();
        for (int y = 0; y < from.GetHeight(); ++y) {
            in->RenderLine(row, y, 0, w);
            for (int x = 0; x < w; ++x) {
                const int grey = (Red(row[x]) + Green(row[x]) + Blue(row[x])) / 3;
                // Maps grey to 0 to 16, the number of white cells in a 4 × 4 tile. Grey 128 gives
                // 2048 / 255 = 8, so the thresholds 0 to 7 turn white; 0 turns none white and 255
                // gives 16, above every threshold.
                const int v = grey * 16 / 255;
                row[x] = kDitherMatrix[y % 4][x % 4] < v ? 0 : 1;
            }
            out->SetLine(row, y, 0, w);
        }
        CopyPageAttributes(from, page);
    }
    result.NormaliseOrigin();
    return true;
}

bool CFilterNegate::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    QV::IStatus& progress = StatusOrNull(status);
    source.CopyExtraInfo(result);
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const QV::Page page = result.CreatePage(from.GetRect(), from.GetFormat());
        const int w = from.GetWidth();
        const int h = from.GetHeight();
        if (QV::IsPalettedFormat(from.GetFormat())) {
            const uint32_t* palette = from.GetPalette();
            // The pixels are indices, so inverting the entries they point to recolours the page
            // without touching a pixel.
            std::transform(palette, palette + from.GetPaletteSize(), page.GetPalette(), Invert);
            // The copy in one block relies on both pages having the same format and width, and so
            // the same stride.
            std::memcpy(page.GetBits(), from.GetBits(), static_cast<std::size_t>(from.GetStride()) * h);
        } else {
            const QV::RefPtr<QV::IImageSurfaceLock> in = Lock(from);
            const QV::RefPtr<QV::IImageSurfaceLock> out = Lock(page);
            const RowBuffer buffer(static_cast<std::size_t>(w));
            uint32_t* row = buffer.get();
            for (int y = 0; y < h; ++y) {
                // Read as stored: rows rendered for display lose their alpha,
                // which would leave a page with alpha wholly transparent.
                in->GetLine(row, y, 0, w);
                // Works in place: 0x80102030 becomes 0x80EFDFCF.
                std::transform(row, row + w, row, Invert);
                out->SetLine(row, y, 0, w);
                progress.Progress(y, h);
                if (progress.IsCancelled())
                    return false;
            }
        }
        CopyPageAttributes(from, page);
    }
    return true;
}

bool CFilterQuantize::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    source.CopyExtraInfo(result);
    // The status is passed on as it came, so the quantizer receives null when the caller gave
    // none.
    return QV::WuQuantizer::QuantizeImage(source, result, status);
}

bool CFilterGreyScale::Apply(const QV::Image& source, QV::Image& result, QV::IStatus*) const
{
    source.CopyExtraInfo(result);
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const QV::Page page = result.CreatePage(from.GetRect(), QV::PixelFormat8GrayScale);
        const QV::RefPtr<QV::IImageSurfaceLock> in = Lock(from);
        const int w = from.GetWidth();
        const RowBuffer buffer(static_cast<std::size_t>(w));
        uint32_t* row = buffer.get();
        for (int y = 0; y < from.GetHeight(); ++y) {
            in->RenderLine(row, y, 0, w);
            // Writes the bytes straight into the page row, so no lock on the result page is
            // needed. The sum is at most 765, whose third is 255, so the cast loses nothing;
            // fractions are cut, as in (10 + 20 + 31) / 3 = 20.
            uint8_t* grey = page.GetRow(y);
            for (int x = 0; x < w; ++x)
                grey[x] = static_cast<uint8_t>((Red(row[x]) + Green(row[x]) + Blue(row[x])) / 3);
        }
        CopyPageAttributes(from, page);
    }
    result.NormaliseOrigin();
    return true;
}

bool CFilterFrame::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    QV::IStatus& progress = StatusOrNull(status);
    source.CopyExtraInfo(result);
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const RECT r = from.GetRect();
        const int w = from.GetWidth();
        const int h = from.GetHeight();
        // Left and top stay while right and bottom grow by two, so a 100 × 50 page becomes 102 ×
        // 52.
        const QV::Page page = result.CreatePage(RECT{r.left, r.top, r.right + 2, r.bottom + 2}, QV::PixelFormat24);
        const QV::RefPtr<QV::IImageSurfaceLock> in = Lock(from);
        const QV::RefPtr<QV::IImageSurfaceLock> out = Lock(page);
        // Uses page-local coordinates, unlike the rectangle given to CreatePage, which carries the
        // page's offset.
        QV::Page::DrawOutline(0, RECT{0, 0, w + 2, h + 2}, page, *out);
        const RowBuffer buffer(static_cast<std::size_t>(w));
        uint32_t* row = buffer.get();
        for (int y = 0; y < h; ++y) {
            in->RenderLine(row, y, 0, w);
            // The shift by one row and one column keeps the picture inside the outline: for a 100
            // × 50 source it fills columns 1 to 100 and rows 1 to 50.
            out->SetLine(row, y + 1, 1, w);
            progress.Progress(y, h);
            if (progress.IsCancelled())
                return false;
        }
        CopyPageAttributes(from, page);
    }
    // Runs once after the last page, because the shift is taken from the bounds of all pages
    // together.
    result.NormaliseOrigin();
    return true;
}

namespace {

// The 3 × 3 weights in row order, the divisor and the bias of each convolution.
struct Convolution {
    QV::ConvolutionKernel kernel;
    // In the table below this equals the sum of the nine weights, which is 0 for the two kernels
    // whose weights cancel. Where it is not 0, dividing by it keeps a flat area at its own level.
    int32_t divisor;
    int32_t bias;
};

// Takes the difference of two opposite corners. Over a flat area that is 0, which leaves the bias
// of 127 to set the level.
constexpr Convolution kEmboss{{-1, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 127};
// Plain mean of the nine pixels: a lone 90 among zeros spreads as 10 to each.
constexpr Convolution kBlur{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0};
// The centre has half the total weight, so a lone 160 among zeros keeps 80 and gives each
// neighbour 10.
constexpr Convolution kSoften{{1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0};
// Enlarges the distance from the neighbours: 107 amid 100s gives (1605 - 800) / 7 = 115.
constexpr Convolution kSharpen{{-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0};
// Flat areas sum to 0 and only differences remain: 110 amid 100s gives 880 - 800 = 80.
constexpr Convolution kEdge{{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0, 0};

// Image::Convolve takes a status reference, so a null pointer is replaced here once for all five
// filters.
bool Convolve(const QV::Image& source, QV::Image& result, const Convolution& convolution, QV::IStatus* status)
{
    source.CopyExtraInfo(result);
    return QV::Image::Convolve(source, result, convolution.kernel, convolution.divisor, convolution.bias,
                               StatusOrNull(status));
}

} // namespace

bool CFilterEmbos::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return Convolve(source, result, kEmboss, status);
}

bool CFilterBlur::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return Convolve(source, result, kBlur, status);
}

bool CFilterSoften::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return Convolve(source, result, kSoften, status);
}

bool CFilterSharpen::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return Convolve(source, result, kSharpen, status);
}

bool CFilterEdge::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    return Convolve(source, result, kEdge, status);
}
