/*
 * Turns, mirrors, crops and converts images page by page and builds their histograms, mostly by
 * moving lines of 32-bit values between surface locks. GetLine is used where stored values must
 * survive, RenderLine where colours are needed. Rotate composes animation frames, takes the
 * nearest quarter turn from Turn and leaves the remaining angle to RotateShear, whose three passes
 * go through SkewLine. Cancelling is looked at between pages or passes, so a false result can
 * leave finished pages in dst.
 */
#include "imaging/pixel_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/referenced.h"
#include "base/status.h"
#include "imaging/draw_target.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_budget.h"

namespace QV {
namespace {

// A temporary buffer of 32-bit values, counted while it exists.
class CountedBuffer {
public:
    explicit CountedBuffer(std::size_t n) : m_values(AllocDwordBuffer(n)) {}
    ~CountedBuffer() { FreeCounted(m_values); }
    CountedBuffer(const CountedBuffer&) = delete;
    CountedBuffer& operator=(const CountedBuffer&) = delete;
    uint32_t* get() const { return m_values; }

private:
    uint32_t* m_values;
};

// Frame delay and colours of the source page, then its flags as a whole.
void CopyPageAttributes(const Page& from, const Page& to)
{
    to->FrameDelay = from->FrameDelay;
    to->TransparentColor = from->TransparentColor;
    to->BackgroundColor = from->BackgroundColor;
    to->Flags = from->Flags;
}

void CopyPalette(const Page& from, const Page& to)
{
    // The byte count comes from the target, so both pages need formats with the same palette size;
    // a format without a palette copies nothing.
    std::memcpy(to.GetPalette(), from.GetPalette(), 4 * static_cast<std::size_t>(to.GetPaletteSize()));
}

enum class QuarterTurn { Right, Left, Half };

bool Turn(const Image& src, Image& dst, QuarterTurn turn, IStatus& status)
{
    const std::vector<Page> pages = src.Pages;
    for (const Page& source : pages) {
        if (status.IsCancelled())
            return false;
        RECT rect = source.GetRect();
        // The page's place is transposed with its sides: left 10, top 20, right 110, bottom 70
        // becomes 20, 10, 70, 110, a page of 50 x 100.
        if (turn != QuarterTurn::Half)
            rect = RECT{rect.top, rect.left, rect.bottom, rect.right};
        const Page page = dst.CreatePage(rect, source.GetFormat());
        CopyPalette(source, page);
        const RefPtr<IImageSurfaceLock> in = CImageLockBase::Create(source);
        const RefPtr<IImageSurfaceLock> out = CImageLockBase::Create(page);
        const int w = source.GetWidth();
        const int h = source.GetHeight();
        if (in && out) {
            const CountedBuffer buffer(static_cast<std::size_t>(w) + 1);
            uint32_t* row = buffer.get();
            for (int y = 0; y < h; ++y) {
                in->GetLine(row, y, 0, w);
                switch (turn) {
                case QuarterTurn::Right:
                    // The top row becomes the right column: on a page of 4 x 3, (0, 0) goes to (2,
                    // 0) and (3, 0) to (2, 3).
                    for (int x = 0; x < w; ++x)
                        out->SetPixel(h - 1 - y, x, &row[x]);
                    break;
                case QuarterTurn::Left:
                    for (int x = 0; x < w; ++x)
                        out->SetPixel(y, w - 1 - x, &row[x]);
                    break;
                case QuarterTurn::Half:
                    std::reverse(row, row + w);
                    out->SetLine(row, h - 1 - y, 0, w);
                    break;
                }
                status.Progress(y, h);
            }
        }
        CopyPageAttributes(source, page);
    }
    dst.NormaliseOrigin();
    src.CopyExtraInfo(dst);
    return true;
}

// Blends values with alpha over the canvas ("over", rounded): opaque values
// replace it, clear ones leave it as it is.
void BlendOver(uint32_t* canvas, const uint32_t* values, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t s = values[i];
        const uint32_t a = s >> 24;
        if (a == 255) {
            canvas[i] = s;
            continue;
        }
        if (a == 0)
            continue;
        const uint32_t d = canvas[i];
        uint32_t result = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t dc = (d >> shift) & 0xFF;
            const uint32_t sc = (s >> shift) & 0xFF;
            // Adding 127 rounds the division to the nearest: a channel of 255 at alpha 128 over 0
            // gives (32640 + 127) / 255 = 128.
            result |= ((dc * (255 - a) + sc * a + 127) / 255) << shift;
        }
        result |= (a + ((d >> 24) * (255 - a) + 127) / 255) << 24;
        canvas[i] = result;
    }
}

// Draws a page unscaled onto the canvas (32-bit rows of canvasWidth values) at
// (x, y). Pages with alpha blend over what the canvas holds; a page with a
// transparent colour leaves the canvas where its pixels have that colour.
void DrawFrame(uint32_t* canvas, int canvasWidth, int x, int y, const Page& page, uint32_t* row)
{
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (!lock)
        return;
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    const PixelFormat format = page.GetFormat();
    const bool keyed = (page->Flags & PageFlagTransparentColor) != 0 && !HasAlpha(format);
    // TransparentColor has red in its low byte while rendered values have blue there, so a red of
    // 0x0000FF must become 0xFF0000 before it is compared.
    const uint32_t key = SwapRedBlue(page->TransparentColor) & 0xFFFFFFu;
    for (int r = 0; r < h; ++r) {
        // Nothing is clipped here, so the page must lie wholly on the canvas. CoalesceFrames
        // passes places relative to the image's bounding rectangle.
        uint32_t* target = canvas + static_cast<std::size_t>(y + r) * static_cast<std::size_t>(canvasWidth) + x;
        if (HasAlpha(format)) {
            lock->GetLine(row, r, 0, w);
            if (format == PixelFormat8Alpha) {
                // GetLine gives palette indices for this format; the palette entry brings the
                // colour and, in its top byte, the alpha that BlendOver needs.
                const uint32_t* palette = page.GetPalette();
                for (int i = 0; i < w; ++i)
                    row[i] = palette[row[i] & 0xFF];
            }
            BlendOver(target, row, w);
            continue;
        }
        lock->RenderLine(row, r, 0, w);
        if (keyed) {
            for (int i = 0; i < w; ++i)
                if ((row[i] & 0xFFFFFFu) != key)
                    target[i] = row[i];
        } else {
            std::memcpy(target, row, 4 * static_cast<std::size_t>(w));
        }
    }
}

} // namespace

// Splits each value: weight/256 of it moves on to the next place and the rest stays. With offset 2
// and weight 64 the values 100 and 200 land as 75, 175 and 50 at places 2, 3 and 4, which keeps
// the total of 300. Whatever falls before the line or beyond m is dropped.
void SkewLine(uint32_t* destination, int m, const uint32_t* source, int n, int offset, int weight)
{
    const uint32_t w = static_cast<uint32_t>(weight) & 0xFF;
    for (int i = 0; i < std::min(offset, m); ++i)
        destination[i] = 0;
    uint32_t left = 0;
    for (int i = 0; i < n; ++i) {
        // The channel pairs cannot spill into each other, since 255 * 255 is 65025 and fits in 16
        // bits. The upper pair is shifted down before multiplying, so its products land back in
        // their own bytes without a second shift.
        const uint32_t p = source[i];
        // The leftover of every channel, two channels per multiplication.
        const uint32_t e = ((((p & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u);
        const int64_t place = int64_t{offset} + i;
        // No channel borrows or carries: each keeps p - e + left within 0..255.
        if (place >= 0 && place < m)
            destination[place] = p - e + left;
        left = e;
    }
    const int64_t end = int64_t{offset} + n;
    // The place after the last value takes its leftover, if the line is long enough. An end below
    // 0 means that not even the leftover reaches the target, which then becomes all 0.
    if (end < m) {
        if (end >= 0)
            destination[end] = left;
        for (int64_t i = std::max<int64_t>(end + 1, 0); i < m; ++i)
            destination[i] = 0;
    }
}

void Page::SkewRow(IImageSurfaceLock& source, IImageSurfaceLock& target, int row, int offset, int weight,
                   uint32_t* sourceLine, uint32_t* targetLine)
{
    const RECT from = source.GetRect();
    const RECT to = target.GetRect();
    const int n = from.right - from.left;
    const int m = to.right - to.left;
    source.RenderLine(sourceLine, row, 0, n);
    SkewLine(targetLine, m, sourceLine, n, offset, weight);
    target.SetLine(targetLine, row, 0, m);
}

// Reads stored values where SkewRow renders them, so the channels mix properly only when the
// source holds 32-bit colours, as the page from RotateShear's first pass does. The line lengths
// are the two heights.
void Page::SkewColumn(IImageSurfaceLock& source, IImageSurfaceLock& target, int column, int offset, int weight,
                      uint32_t* sourceLine, uint32_t* targetLine)
{
    const RECT from = source.GetRect();
    const RECT to = target.GetRect();
    const int n = from.bottom - from.top;
    const int m = to.bottom - to.top;
    for (int y = 0; y < n; ++y)
        sourceLine[y] = source.GetPixel(column, y);
    SkewLine(targetLine, m, sourceLine, n, offset, weight);
    for (int y = 0; y < m; ++y)
        target.SetPixel(column, y, &targetLine[y]);
}

void Page::DrawOutline(uint32_t value, const RECT& rect, const Page& page, IImageSurfaceLock& lock)
{
    const int64_t width = page.GetWidth();
    const int64_t height = page.GetHeight();
    const int64_t left = rect.left;
    const int64_t top = rect.top;
    const int64_t w = int64_t{rect.right} - rect.left;
    const int64_t h = int64_t{rect.bottom} - rect.top;
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            lock.SetPixel(static_cast<int>(x), static_cast<int>(y), &value);
    };
    // Only the stretch of each edge that can lie on the page is walked.
    for (int64_t i = std::max<int64_t>(0, -left); i < std::min(w, width - left); ++i) {
        // With left -5, width 10 and a page 100 wide, i runs from 5 to 9 and writes columns 0 to
        // 4. Right and bottom are exclusive, hence the - 1 on the far edges.
        put(left + i, top);
        put(left + i, top + h - 1);
    }
    for (int64_t i = std::max<int64_t>(0, -top); i < std::min(h, height - top); ++i) {
        put(left, top + i);
        put(left + w - 1, top + i);
    }
}

bool Image::RotateRight(const Image& src, Image& dst, IStatus& status)
{
    return Turn(src, dst, QuarterTurn::Right, status);
}

bool Image::RotateLeft(const Image& src, Image& dst, IStatus& status)
{
    return Turn(src, dst, QuarterTurn::Left, status);
}

bool Image::Rotate180(const Image& src, Image& dst, IStatus& status)
{
    return Turn(src, dst, QuarterTurn::Half, status);
}

bool Image::Rotate(const Image& src, Image& dst, float degrees, IStatus& status)
{
    // An angle that is not a number, or too large for a float to hold its
    // fraction, turns nothing.
    if (!std::isfinite(degrees))
        return false;
    float d = std::fmod(degrees, 360.0f);
    if (d < 0)
        d += 360.0f;
    if (d == 0) {
        dst = src;
        return true;
    }

    Image work = src;
    // Frames may cover just a part of the picture, and RotateShear places its result at 0, 0.
    // Composing them first gives frames that share one canvas and so still line up after the turn.
    if ((work.Flags & ImageFlagAnimated) != 0 && work.Pages.size() >= 2) {
        Image coalesced;
        if (!CoalesceFrames(work, coalesced))
            return false;
        // The full frames keep the animation's texts and metadata.
        work.CopyExtraInfo(coalesced);
        work = coalesced;
    }

    Image turned;
    bool quarter = true;
    // Taking the nearest quarter turn first leaves an angle above -45 and up to 45, which keeps
    // the shears small: 100 becomes a right turn and 10, 300 a left turn and 30.
    if (d > 45 && d <= 135) {
        quarter = RotateRight(work, turned, status);
        d -= 90;
    } else if (d > 135 && d <= 225) {
        quarter = Rotate180(work, turned, status);
        d -= 180;
    } else if (d > 225 && d <= 315) {
        quarter = RotateLeft(work, turned, status);
        d -= 270;
    } else {
        // From 315 up d is not reduced: the sine and the tangent of the half angle repeat with a
        // full turn, so 350 shears like -10.
        turned = work;
    }
    if (!quarter)
        return false;
    if (d == 0) {
        // A whole number of quarter turns needs no shear (which would add a
        // black column and row).
        dst = turned;
        return true;
    }

    const long double theta = -static_cast<long double>(d) * 0.017453292519943295L;
    const long double tanHalf = std::tan(theta / 2);
    const long double sine = std::sin(theta);
    const std::vector<Page> pages = turned.Pages;
    for (const Page& page : pages) {
        if (status.IsCancelled())
            return false;
        if (!RotateShear(dst, page, theta, tanHalf, sine, status))
            return false;
    }
    turned.CopyExtraInfo(dst);
    return true;
}

// Turns a page by three shears: rows by the tangent of half the angle, columns by the sine, then
// rows by the tangent again. Each line moves by a whole offset plus a fraction that SkewLine
// spreads over two neighbours. Page a feeds b, and b feeds the result; scratch keeps both until
// the function returns.
bool Image::RotateShear(Image& dst, const Page& page, long double theta, long double tanHalf, long double sine,
                        IStatus& status)
{
    const long double t = tanHalf;
    const long double s = sine;
    const long double c = std::cos(theta);
    const int w = page.GetWidth();
    const int h = page.GetHeight();
    const RefPtr<IImageSurfaceLock> source = CImageLockBase::Create(page);
    if (!source)
        return false;

    // Weight of the fraction of an offset, 1..255.
    auto weightOf = [](long double position, long double offset) {
        // A fraction of 0.5 gives trunc(128.5) = 128. A fraction of 0 gives 1, at which SkewLine
        // moves nothing on, because 255 * 1 / 256 is 0 in whole numbers.
        return static_cast<int>(std::trunc((position - offset) * 255 + 1)) & 0xFF;
    };

    Image scratch;
    // For 100 x 50 pixels at 30 degrees, t is about -0.268, s is -0.5 and c is 0.866, which gives
    // w1 = 113, h2 = 94 and w3 = 113.
    const int w1 = w + static_cast<int>(std::trunc(h * std::fabs(t) + 0.5L));
    const int h2 = static_cast<int>(std::trunc(w * std::fabs(s) + h * c + 0.5L)) + 1;
    const int w3 = static_cast<int>(std::trunc(w * c + h * std::fabs(s) + 0.5L)) + 1;
    const std::size_t longest = static_cast<std::size_t>(std::max({w, h, w1, h2, w3})) + 1;
    const CountedBuffer sourceLine(longest);
    const CountedBuffer targetLine(longest);

    // Pass 1: rows sheared horizontally.
    const Page a = scratch.CreatePage(RECT{0, 0, w1, h}, PixelFormat32);
    const RefPtr<IImageSurfaceLock> lockA = CImageLockBase::Create(a);
    for (int i = 0; i < h; ++i) {
        // Measured from the top for t >= 0 and from the bottom otherwise, so the shift is never
        // negative. In the 100 x 50 example row 0 moves by about 13.26, an offset of 13 and a
        // weight of 68, and the last row by 0.13.
        const long double shift = t * ((t >= 0 ? i : i - h) + 0.5L);
        const long double offset = std::floor(shift);
        Page::SkewRow(*source, *lockA, i, static_cast<int>(offset), weightOf(shift, offset), sourceLine.get(),
                      targetLine.get());
    }
    if (status.IsCancelled())
        return false;

    // Pass 2: columns sheared vertically.
    const Page b = scratch.CreatePage(RECT{0, 0, w1, h2}, PixelFormat32);
    const RefPtr<IImageSurfaceLock> lockB = CImageLockBase::Create(b);
    // For s > 0 column w - 1 stands still and each step to the right moves up by s. For s = -0.5,
    // w = 100 and w1 = 113 the first column starts at -6.5 and the last ends at 49.5.
    long double position = s > 0 ? (w - 1) * s : -s * (w - w1);
    for (int j = 0; j < w1; ++j) {
        const long double offset = std::floor(position);
        Page::SkewColumn(*lockA, *lockB, j, static_cast<int>(offset), weightOf(position, offset), sourceLine.get(),
                         targetLine.get());
        position -= s;
    }
    // Last point to cancel: the page in dst is made after it, so a cancelled page leaves no
    // unfinished one behind.
    if (status.IsCancelled())
        return false;

    // Pass 3: rows sheared horizontally into the 24-bit result.
    const Page result = dst.CreatePage(RECT{0, 0, w3, h2}, PixelFormat24);
    const RefPtr<IImageSurfaceLock> lockResult = CImageLockBase::Create(result);
    // The start depends on the largest column shift of the second pass, s * (w - 1). In the same
    // example it is -0.268 * (-93 + 49.5) = 11.66 and falls by 0.268 a row.
    position = s >= 0 ? -s * t * (w - 1) : t * ((1 - h2) - s * (w - 1));
    for (int i = 0; i < h2; ++i) {
        const long double offset = std::floor(position);
        Page::SkewRow(*lockB, *lockResult, i, static_cast<int>(offset), weightOf(position, offset), sourceLine.get(),
                      targetLine.get());
        position += t;
    }
    CopyPageAttributes(page, result);
    return true;
}

bool Image::MirrorLR(const Image& src, Image& dst)
{
    const std::vector<Page> pages = src.Pages;
    for (const Page& source : pages) {
        const Page page = dst.CreatePageLike(source);
        const RefPtr<IImageSurfaceLock> in = CImageLockBase::Create(source);
        const RefPtr<IImageSurfaceLock> out = CImageLockBase::Create(page);
        const int w = source.GetWidth();
        if (in && out && w > 0) {
            const CountedBuffer buffer(static_cast<std::size_t>(w));
            uint32_t* row = buffer.get();
            for (int y = 0; y < source.GetHeight(); ++y) {
                in->GetLine(row, y, 0, w);
                std::reverse(row, row + w);
                out->SetLine(row, y, 0, w);
            }
        }
        CopyPageAttributes(source, page);
    }
    dst.NormaliseOrigin();
    return true;
}

bool Image::MirrorTB(const Image& src, Image& dst)
{
    const std::vector<Page> pages = src.Pages;
    for (const Page& source : pages) {
        const Page page = dst.CreatePageLike(source);
        const int h = source.GetHeight();
        const std::size_t stride = static_cast<std::size_t>(source.GetStride());
        // Rows keep their inner order, so they are copied as bytes without a lock. This needs
        // equal strides, hence a target page of the source's format and width.
        for (int y = 0; y < h; ++y)
            std::memcpy(page.GetRow(y), source.GetRow(h - 1 - y), stride);
        CopyPageAttributes(source, page);
    }
    dst.NormaliseOrigin();
    return true;
}

bool Image::Crop(const Image& src, Image& dst, const RECT& rect)
{
    const std::vector<Page> pages = src.Pages;
    const RECT bounds = src.GetBoundingRect();
    const std::size_t bufferWidth = static_cast<std::size_t>(std::max<LONG>(bounds.right - bounds.left, 1));
    for (const Page& source : pages) {
        const RECT sourceRect = source.GetRect();
        const RECT area = IntersectRects(sourceRect, rect);
        // Pages that the rectangle misses are left out, so dst may gain fewer pages than src has,
        // or none, and the result is still true.
        if (IsRectEmpty(area))
            continue;
        const Page page = dst.CreatePage(area, source.GetFormat());
        CopyPalette(source, page);
        const RefPtr<IImageSurfaceLock> in = CImageLockBase::Create(source);
        const RefPtr<IImageSurfaceLock> out = CImageLockBase::Create(page);
        if (in && out) {
            const int w = area.right - area.left;
            // The area is in image coordinates, the lines in page coordinates: for a page with
            // left 10 and an area with left 30, reading starts at column 20.
            const int dx = area.left - sourceRect.left;
            const int dy = area.top - sourceRect.top;
            const CountedBuffer buffer(std::max(bufferWidth, static_cast<std::size_t>(w)));
            uint32_t* row = buffer.get();
            for (int i = 0; i < area.bottom - area.top; ++i) {
                in->GetLine(row, dy + i, dx, w);
                out->SetLine(row, i, 0, w);
            }
        }
        CopyPageAttributes(source, page);
    }
    dst.NormaliseOrigin();
    return true;
}

bool Image::CoalesceFrames(const Image& src, Image& dst)
{
    const RECT bounds = src.GetBoundingRect();
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    // Frames placed far apart make a canvas far larger than themselves; the
    // sinks refuse such files, and an image made otherwise is left uncomposed.
    if (!AnimationFitsBudget(int64_t{bounds.right} - bounds.left, int64_t{bounds.bottom} - bounds.top,
                             static_cast<int64_t>(src.Pages.size())))
        return false;
    const std::size_t pixels = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    const CountedBuffer canvas(std::max<std::size_t>(pixels, 1));
    std::memset(canvas.get(), 0, 4 * pixels);
    int widest = 1;
    for (const Page& page : src.Pages)
        widest = std::max(widest, page.GetWidth());
    const CountedBuffer row(static_cast<std::size_t>(widest));

    const std::vector<Page> pages = src.Pages;
    for (const Page& source : pages) {
        const Page frame = dst.CreatePage(bounds, PixelFormat32);
        const uint32_t flags = source->Flags;
        if (((flags & PageFlagDisposalMask) >> PageFlagDisposalShift) == 2)
            std::memset(canvas.get(), 0, 4 * pixels);
        DrawFrame(canvas.get(), w, source->Left - bounds.left, source->Top - bounds.top, source, row.get());
        // The canvas runs from the top down and page rows from the bottom up, which GetRow evens
        // out. The canvas itself is kept for the next frame to draw on.
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.GetRow(y), canvas.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                        4 * static_cast<std::size_t>(w));
        // Just the delay is carried over; the source's place and transparent colour served the
        // drawing, and the frame is now complete.
        if (flags & PageFlagFrameDelay) {
            frame->FrameDelay = source->FrameDelay;
            frame->Flags |= PageFlagFrameDelay;
        }
    }
    return true;
}

void Image::ConvertTo(Image& image, PixelFormat format)
{
    Image converted;
    for (const Page& source : image.Pages) {
        const Page page = converted.CreatePage(source.GetRect(), format);
        const RefPtr<IImageSurfaceLock> in = CImageLockBase::Create(source);
        const RefPtr<IImageSurfaceLock> out = CImageLockBase::Create(page);
        const int w = source.GetWidth();
        if (in && out) {
            const CountedBuffer row(static_cast<std::size_t>(w) + 1);
            for (int y = 0; y < source.GetHeight(); ++y) {
                in->RenderLine(row.get(), y, 0, w);
                out->SetLine(row.get(), y, 0, w);
            }
        }
        CopyPageAttributes(source, page);
    }
    // Assigned at the end, so the loop reads the old pages while the new ones grow, and an
    // exception in it leaves the image as it was.
    image = converted;
}

// Adds to the counts already in the record, so it must start from zeros for the counts to be those
// of one image. Pages without a lock are skipped.
void Image::ComputeHistograms(ImageHistograms& record, const Image& image)
{
    for (const Page& page : image.Pages) {
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
        if (!lock)
            continue;
        const int w = page.GetWidth();
        const CountedBuffer row(static_cast<std::size_t>(w) + 1);
        for (int y = 0; y < page.GetHeight(); ++y) {
            lock->RenderLine(row.get(), y, 0, w);
            for (int x = 0; x < w; ++x) {
                const uint32_t value = row.get()[x];
                ++record.Blue[value & 0xFF];
                ++record.Green[(value >> 8) & 0xFF];
                ++record.Red[(value >> 16) & 0xFF];
            }
        }
    }
    uint32_t largest = 0;
    for (int i = 0; i < 256; ++i)
        largest = std::max({largest, record.Blue[i], record.Green[i], record.Red[i]});
    record.Max = largest;
}

} // namespace QV
