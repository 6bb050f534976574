/*
 * Resizes every page of an image, either quickly through the stretch blitter (Image::Scale) or
 * with a chosen filter kernel (Image::Resample). The filtered path turns the kernel into weight
 * lists for columns and rows, then runs two passes for each page: source rows are first narrowed
 * or widened into an intermediate image, and output rows are then mixed from that. The second pass
 * may start only when the first has ended, since an output row can draw on many intermediate rows.
 * Within a pass, rows are shared among threads, which meet only in a small record of finished rows
 * and a stop flag; progress and cancellation stay with the calling thread.
 */
#include "imaging/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "base/status.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/stretch_blit.h"
#include "platform/processor.h"
#include "platform/work_shares.h"

namespace QV {
namespace {

constexpr double kPi = 3.141592653589793;

// The range is half open so that a sample midway between two source pixels takes just one of them:
// at centre 0.5, pixel 0 is at distance 0.5 and gets 0, pixel 1 is at -0.5 and gets 1.
double Box(double x, double) { return x >= -0.5 && x < 0.5 ? 1.0 : 0.0; }

double Triangle(double x, double)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Falls from 1 to 0 with a level slope at both ends, passing 0.5 at distance 0.5: (1 - 3) * 0.25 +
// 1.
double Hermite(double x, double)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

// A bare cosine window with no range test: it reaches 0 at distance 1 and rises again beyond, so
// it relies on BuildContributors asking only within the support of 1.
double Hanning(double x, double) { return 0.5 + 0.5 * std::cos(kPi * x); }

double Hamming(double x, double) { return 0.54 + 0.46 * std::cos(kPi * x); }

double BlackmanWindow(double x) { return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2.0 * kPi * x); }

double Blackman(double x, double) { return BlackmanWindow(x); }

// Never reaches zero: at its support of 1.25 it is still about 0.035, against 0.798 at the centre,
// and the support cuts it off there. The weights need not add up to 1, as BuildContributors
// normalises them.
double Gaussian(double x, double) { return std::exp(-2.0 * x * x) * std::sqrt(2.0 / kPi); }

// Two parabolas that meet at distance 0.5, where both give 0.5, and end at 0 at distance 1.5.
double Quadratic(double x, double)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5) {
        const double t = x - 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}

// A sample exactly on a source pixel still mixes in its neighbours, with weights 1/6, 4/6 and 1/6,
// so this kernel softens the picture even where nothing moves.
double CubicBSpline(double x, double)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (3.0 * x * x * x - 6.0 * x * x + 4.0) / 6.0;
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

// Is 1 at distance 0 and 0 at distances 1 and 2, so a sample that falls on a source pixel keeps it
// unchanged when enlarging. Between 1 and 2 it is negative (-0.0625 at 1.5), which is why the sums
// need clamping.
double CatmullRom(double x, double)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (3.0 * x * x * x - 5.0 * x * x + 2.0) / 2.0;
    if (x < 2.0)
        return (-x * x * x + 5.0 * x * x - 8.0 * x + 4.0) / 2.0;
    return 0.0;
}

// Both pieces give 1/18 at distance 1, so the curve has no step there. The centre is 8/9 rather
// than 1, and the outer piece dips below zero.
double Mitchell(double x, double)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (7.0 / 6.0) * x * x * x - 2.0 * x * x + 8.0 / 9.0;
    if (x < 2.0)
        return -(7.0 / 18.0) * x * x * x + 2.0 * x * x - (10.0 / 3.0) * x + 16.0 / 9.0;
    return 0.0;
}

double Sinc(double x)
{
    // The quotient would be 0/0 here; 1 is its limit.
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double Lanczos3(double x, double) { return x >= -3.0 && x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0; }

// J1(πx) / (2x): the first Bessel function makes a jinc.
double Bessel(double x)
{
    // The limit at zero: J1(z) is close to z/2 for small z, so J1(πx) / (2x) tends to π/4.
    if (x == 0.0)
        return kPi / 4.0;
    return ::j1(kPi * x) / (2.0 * x);
}

// Dividing by the support stretches the window so that it reaches 0 just at the edge of the range
// (0.42 - 0.5 + 0.08), which ends the endless ripple of the Bessel function without a step.
double BlackmanBessel(double x, double support) { return BlackmanWindow(x / support) * Bessel(x); }

double BlackmanSinc(double x, double support) { return BlackmanWindow(x / support) * Sinc(x); }

// The position in this table is the kernel index callers pass, so entries must not be reordered.
// The second value is the half width searched for contributors, in source pixels when enlarging
// and in output pixels when shrinking.
constexpr ResampleKernel kKernels[kResampleKernelCount] = {
    {Box, 0.0},          {Box, 1.0},          {Box, 0.5},       {Triangle, 1.0},
    {Hermite, 1.0},      {Hanning, 1.0},      {Hamming, 1.0},   {Blackman, 1.0},
    {Gaussian, 1.25},    {Quadratic, 1.5},    {CubicBSpline, 2.0}, {CatmullRom, 2.0},
    {Mitchell, 2.0},     {Lanczos3, 3.0},     {BlackmanBessel, 3.2383}, {BlackmanSinc, 4.0},
};

} // namespace

const ResampleKernel& GetResampleKernel(int index)
{
    return kKernels[index >= 0 && index < kResampleKernelCount ? index : 0];
}

// Collects a list of variable length for each output sample, scales its weights to a total of
// 65536, then copies all lists into flat arrays of one common width. Triangle from 8 to 4 samples:
// output 1 has centre 2 and reach 2, so pixels 0 to 4 are asked and get 0, 16384, 32768, 16384 and
// 0.
ContributorTable BuildContributors(int sourceSize, int outputSize, double scale, const ResampleKernel& kernel,
                                   int32_t indexStride)
{
    struct Entry {
        int32_t index;
        int32_t weight;
    };
    std::vector<std::vector<Entry>> lists(static_cast<std::size_t>(outputSize));
    const double support = kernel.Support;
    // Enlargements of two times or more start one sample early.
    const int shift = (outputSize / sourceSize) >> 1;
    // Starts at 1 because no list ends up empty; rounding up to even later makes the smallest
    // width 2.
    std::size_t width = 1;
    for (int k = 0; k < outputSize; ++k) {
        const int i = k - shift;
        // The first centres can lie before the picture: at four times the size the shift is 4 >> 1
        // = 2, so samples 0, 1 and 2 have centres -0.5, -0.25 and 0.
        const double centre = i * (1.0 / scale);
        const bool shrinking = scale < 1.0;
        // Shrinking widens the kernel by the reduction, so that source pixels between two output
        // centres contribute instead of being skipped.
        const double reach = shrinking ? support / scale : support;
        const double first = std::ceil(centre - reach);
        const double last = std::floor(centre + reach);
        std::vector<Entry>& list = lists[static_cast<std::size_t>(k)];
        int64_t sum = 0;
        for (double j = first; j <= last; j += 1.0) {
            const double raw = shrinking ? kernel.Function((centre - j) * scale, support) * scale
                                         : kernel.Function(centre - j, support);
            const auto weight = static_cast<int32_t>(std::trunc(raw * 65536.0 + 0.5));
            // Positions past an edge are kept and pointed at the edge pixel, as if it were
            // repeated outwards. The same index may therefore occur several times in a list, each
            // time with its own weight.
            const auto index = static_cast<int32_t>(std::clamp(j, 0.0, static_cast<double>(sourceSize - 1)));
            list.push_back({index, weight});
            sum += weight;
        }
        // An empty list also ends up here, as with support 0 at centre 0.5, where first is 1 and
        // last is 0. Every list thus has at least one entry, which the padding below needs, and
        // the division never meets a zero sum.
        if (sum == 0) {
            // Nothing to normalise: the nearest source pixel stands in, rather
            // than a black (or, with alpha, transparent) sample.
            const double nearest = std::floor(centre + 0.5);
            list.assign(1, {static_cast<int32_t>(std::clamp(nearest, 0.0, static_cast<double>(sourceSize - 1))), 65536});
        } else {
            // The product needs 64 bits, as 65536 * 65536 no longer fits in 32. The division drops
            // fractions, so a list can miss 65536 by a few units: three equal weights become 21845
            // each, 65535 in all.
            for (Entry& entry : list)
                entry.weight = static_cast<int32_t>(int64_t{entry.weight} * 65536 / sum);
        }
        width = std::max(width, list.size());
    }

    width += width % 2;
    ContributorTable table;
    table.Width = static_cast<int>(width);
    table.Int16Weights = true;
    table.Count.resize(lists.size());
    table.Index.assign(lists.size() * width, 0);
    table.Weight.assign(lists.size() * width, 0);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        const std::vector<Entry>& list = lists[k];
        table.Count[k] = static_cast<int32_t>(list.size());
        for (std::size_t e = 0; e < width; ++e) {
            // Padding repeats the last index with weight 0.
            const Entry& entry = list[std::min(e, list.size() - 1)];
            // With the stride applied here, the row loops add the index straight to a pointer:
            // stride 1 gives a pixel in a row, stride outputWidth the start of a row in the
            // intermediate image.
            table.Index[k * width + e] = entry.index * indexStride;
            table.Weight[k * width + e] = e < list.size() ? entry.weight : 0;
        }
        // A single weight over 32767, about half of the total, clears the flag for the whole
        // table. A sample taken from one pixel alone, with weight 65536, does so too.
        for (const Entry& entry : list)
            if (entry.weight < INT16_MIN || entry.weight > INT16_MAX)
                table.Int16Weights = false;
    }
    return table;
}

namespace ResampleRows {

namespace {

// Negative kernel lobes can push a sum below 0 or above 255 << 16. The sums are signed and shifted
// with their sign, so the clamp sees the true overshoot instead of a wrapped byte.
uint32_t ResolveSums(int32_t blue, int32_t green, int32_t red, int32_t top)
{
    return PackClamped(blue >> 16, green >> 16, red >> 16, top >> 16);
}

} // namespace

// Runs over the padded width rather than the real count: padding entries have a valid index and
// weight 0, so they read a pixel but add nothing.
void HorizontalScalar(const uint32_t* source, const ContributorTable& table, uint32_t* output)
{
    const int width = table.Width;
    for (int k = 0; k < table.Lists(); ++k) {
        const int32_t* indices = table.IndicesOf(k);
        const int32_t* weights = table.WeightsOf(k);
        int32_t blue = 0, green = 0, red = 0, top = 0;
        for (int e = 0; e < width; ++e) {
            const uint32_t value = source[indices[e]];
            const int32_t weight = weights[e];
            blue += weight * static_cast<int32_t>(value & 0xFF);
            green += weight * static_cast<int32_t>((value >> 8) & 0xFF);
            red += weight * static_cast<int32_t>((value >> 16) & 0xFF);
            top += weight * static_cast<int32_t>(value >> 24);
        }
        output[k] = ResolveSums(blue, green, red, top);
    }
}

// Each offset is the start of an intermediate row, and adding x picks the same column in each of
// them. Only the real entries are visited, as the caller passes the list's own count.
void VerticalScalar(const uint32_t* intermediate, const int32_t* offsets, const int32_t* weights, int count,
                    uint32_t* output, int width)
{
    for (int x = 0; x < width; ++x) {
        int32_t blue = 0, green = 0, red = 0, top = 0;
        for (int e = 0; e < count; ++e) {
            const uint32_t value = intermediate[offsets[e] + x];
            const int32_t weight = weights[e];
            blue += weight * static_cast<int32_t>(value & 0xFF);
            green += weight * static_cast<int32_t>((value >> 8) & 0xFF);
            red += weight * static_cast<int32_t>((value >> 16) & 0xFF);
            top += weight * static_cast<int32_t>(value >> 24);
        }
        output[x] = ResolveSums(blue, green, red, top);
    }
}

} // namespace ResampleRows

namespace {

// Copies what a page keeps besides its pixels.
void CopyPageAttributes(const Page& source, Page& target)
{
    target->FrameDelay = source->FrameDelay;
    target->TransparentColor = source->TransparentColor;
    target->BackgroundColor = source->BackgroundColor;
    target->Flags = source->Flags;
}

// Scales the edges, not the size, so pages that touch still touch afterwards: in bounds 10 wide
// scaled to 7, pages 0..4 and 4..10 become 0..3 and 3..7.
RECT ScaledRect(const RECT& rect, int newWidth, int newHeight, int boundsWidth, int boundsHeight)
{
    return RECT{MulDiv(rect.left, newWidth, boundsWidth), MulDiv(rect.top, newHeight, boundsHeight),
                MulDiv(rect.right, newWidth, boundsWidth), MulDiv(rect.bottom, newHeight, boundsHeight)};
}

// Progress over the whole image: each source row of the horizontal pass and
// each output row of the vertical pass is one step.
class ResampleProgress {
public:
    ResampleProgress(IStatus& status, int total) : m_status(status), m_total(total) {}
    void Step(int rows = 1)
    {
        for (int i = 0; i < rows; ++i)
            m_status.Progress(++m_done, m_total);
    }

private:
    IStatus& m_status;
    int m_total;
    // A plain counter, because only the calling thread steps it; helper threads report through
    // RowsDone.
    int m_done = 0;
};

// Each row of either pass depends only on what the pass reads, so a large
// page shares its rows among the usable cores, and the result is the same
// however they are shared. A small page stays on the calling thread, where a
// thread would cost more than it saves.
int PassParts(int64_t outputSamples)
{
    constexpr std::size_t kSamplesPerPart = std::size_t{1} << 20;
    return static_cast<int>(Platform::ThreadsFor(static_cast<std::size_t>(outputSamples), kSamplesPerPart));
}

// The rows the helper threads have done and not yet reported, which the
// calling thread reports as its own progress; and the stop it gives them.
struct RowsDone {
    // Relaxed order is enough, since the number serves only progress and no pixel is read on the
    // strength of it.
    void Add(int count) { m_count.fetch_add(count, std::memory_order_relaxed); }
    // Reads and clears in one operation, so a row added meanwhile is neither lost nor reported
    // twice.
    int Take() { return m_count.exchange(0, std::memory_order_relaxed); }
    // Set by a part that fails or by the calling thread on a cancel; the row loops test it before
    // each block or row.
    std::atomic<bool> stop{false};

private:
    std::atomic<int> m_count{0};
};

// Runs pass(first, last, mine) over [0, count) in `parts` ranges that start
// on multiples of `align`: the first range on this thread (mine true), the
// others on helper threads. A range that fails stops the others; its
// exception reaches the caller after every helper has ended.
template <typename Pass>
void RunInParts(int count, int parts, int align, RowsDone& done, const Pass& pass)
{
    Platform::RunInShares(
        static_cast<std::size_t>(count), static_cast<std::size_t>(parts),
        [&](std::size_t first, std::size_t last, std::size_t share) {
            try {
                pass(static_cast<int>(first), static_cast<int>(last), share == 0);
            } catch (...) {
                // Raised before the exception leaves, so the other parts stop at their next test
                // instead of finishing work that will be thrown away.
                done.stop = true;
                throw;
            }
        },
        static_cast<std::size_t>(align));
}

// Resamples one page; false when the status asked to cancel, the page then
// not added.
bool ResamplePage(const Page& source, const RECT& outputRect, double xScale, double yScale,
                  const ResampleKernel& kernel, Image& dst, IStatus& status, ResampleProgress& progress)
{
    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    const int outputWidth = outputRect.right - outputRect.left;
    const int outputHeight = outputRect.bottom - outputRect.top;

    if (sourceWidth <= 0 || sourceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
        // Nothing to sample from or into: an empty page keeps the place.
        Page page = dst.CreatePage(outputWidth >= 0 && outputHeight >= 0 ? outputRect
                                                                         : RECT{outputRect.left, outputRect.top,
                                                                                outputRect.left, outputRect.top},
                                   PixelFormat24);
        CopyPageAttributes(source, page);
        return true;
    }

    // The row lists address the intermediate image with 32-bit offsets.
    if (int64_t{outputWidth} * sourceHeight > INT32_MAX)
        throw std::bad_alloc();
    // The column list indexes pixels within one source row. The row list gets outputWidth as its
    // stride, because it addresses the intermediate image, which already has the output's width
    // but still the source's height.
    const ContributorTable columns = BuildContributors(sourceWidth, outputWidth, xScale, kernel, 1);
    const ContributorTable rows = BuildContributors(sourceHeight, outputHeight, yScale, kernel, outputWidth);
    if (status.IsCancelled())
        return false;

    // Every source format, alpha included, is read composited over the page's
    // background, so the result is an opaque 24-bit page.
    const std::size_t rowCount = static_cast<std::size_t>(sourceHeight);
    DwordBuffer intermediate(static_cast<std::size_t>(outputWidth) * rowCount);

    // Noted before the page is created, so that a cancel can remove just this page.
    std::size_t pageIndex = dst.Pages.size();
    Page page = dst.CreatePage(outputRect, PixelFormat24);

    const bool avx2 = Platform::ProcessorHasAvx2();
    // One part count serves both passes, based on the rows of the two together: 2000 columns with
    // 3000 source and 1500 output rows count as 9,000,000 samples.
    const int parts = PassParts(int64_t{outputWidth} * (sourceHeight + outputHeight));
    RowsDone helped;

    // The horizontal pass, source rows [first, last): four at a time with AVX2
    // (each part starts on a multiple of four, so the blocks are those of one
    // thread).
    const auto horizontal = [&](int first, int last, bool mine) {
        // Each part has its own lock and row buffers, so the threads write only to separate rows
        // of the intermediate image.
        const RefPtr<IImageSurfaceLock> sourceLock = CImageLockBase::Create(source);
        if (sourceLock.IsNull())
            throw std::bad_alloc();
        DwordBuffer sourceRows(static_cast<std::size_t>(sourceWidth) * 4);
        DwordBuffer interleaved(static_cast<std::size_t>(sourceWidth) * 4);
        uint32_t* rowsIn[4];
        uint32_t* rowsOut[4];
        for (int y = first; y < last && !helped.stop;) {
            const int block = avx2 ? std::min(4, last - y) : 1;
            // All four pointers are filled even when fewer rows remain, as the AVX2 loop expects
            // four. With 6 source rows the second block has 2 rows and the pointers name rows 4,
            // 5, 5 and 5; the repeats write equal values to the same row.
            for (int i = 0; i < 4; ++i) {
                const int row = y + std::min(i, block - 1);
                rowsIn[i] = sourceRows.get() + static_cast<std::size_t>(std::min(i, block - 1)) * sourceWidth;
                rowsOut[i] = intermediate.get() + static_cast<std::size_t>(row) * outputWidth;
            }
            for (int i = 0; i < block; ++i)
                sourceLock->RenderLine(rowsIn[i], y + i, 0, sourceWidth);
            if (avx2)
                ResampleRows::HorizontalAvx2(rowsIn, sourceWidth, columns, interleaved.get(), rowsOut);
            else
                ResampleRows::HorizontalScalar(rowsIn[0], columns, rowsOut[0]);
            // The calling thread also reports what the helpers have finished since its last block,
            // so the status object is used from one thread only.
            if (mine)
                progress.Step(block + helped.Take());
            else
                helped.Add(block);
            y += block;
        }
    };
    // The status is not asked during this pass; a cancel takes effect once the calling thread has
    // done its first output row.
    RunInParts(sourceHeight, parts, avx2 ? 4 : 1, helped, horizontal);
    // Reports helper rows finished after the calling thread's last block.
    progress.Step(helped.Take());

    // The vertical pass, output rows [first, last); only this thread asks the
    // status whether to stop, and tells the others.
    const auto vertical = [&](int first, int last, bool mine) {
        const RefPtr<IImageSurfaceLock> outputLock = CImageLockBase::Create(page);
        if (outputLock.IsNull())
            throw std::bad_alloc();
        DwordBuffer outputRow(static_cast<std::size_t>(outputWidth));
        for (int r = first; r < last && !helped.stop; ++r) {
            const int32_t* offsets = rows.IndicesOf(r);
            const int32_t* weights = rows.WeightsOf(r);
            // The real number of entries. The AVX2 loop may read one past an odd count, which
            // lands on the padding entry of weight 0.
            const int count = rows.Count[static_cast<std::size_t>(r)];
            if (avx2)
                ResampleRows::VerticalAvx2(intermediate.get(), offsets, weights, count, rows.Int16Weights,
                                           outputRow.get(), outputWidth);
            else
                ResampleRows::VerticalScalar(intermediate.get(), offsets, weights, count, outputRow.get(),
                                             outputWidth);
            outputLock->SetLine(outputRow.get(), r, 0, outputWidth);
            if (!mine) {
                helped.Add(1);
                continue;
            }
            progress.Step(1 + helped.Take());
            if (status.IsCancelled())
                helped.stop = true;
        }
    };
    RunInParts(outputHeight, parts, 1, helped, vertical);
    // Only a cancel leads here, because a failed part has already left RunInParts as an exception.
    // The helpers have ended by now, so none still writes to the page being erased.
    if (helped.stop) {
        dst.Pages.erase(dst.Pages.begin() + static_cast<std::ptrdiff_t>(pageIndex));
        return false;
    }
    progress.Step(helped.Take());
    CopyPageAttributes(source, page);
    return true;
}

} // namespace

// Unlike Resample, this keeps an alpha page as a 32-bit alpha page, has no progress or cancel, and
// reports a failed lock by exception; the result is otherwise always true.
bool Image::Scale(const Image& src, Image& dst, int width, int height)
{
    const RECT bounds = src.GetBoundingRect();
    const int boundsWidth = bounds.right - bounds.left;
    const int boundsHeight = bounds.bottom - bounds.top;
    const PixelArithmetic arithmetic = CurrentPixelArithmetic();
    for (const Page& page : src.Pages) {
        RECT rect = ScaledRect(page.GetRect(), width, height, boundsWidth, boundsHeight);
        // A page that scales to nothing keeps its place without pixels.
        rect.right = std::max(rect.right, rect.left);
        rect.bottom = std::max(rect.bottom, rect.top);
        Page output = dst.CreatePage(rect, HasAlpha(page.GetFormat()) ? PixelFormat32Alpha : PixelFormat24);
        const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(output);
        if (lock.IsNull())
            throw std::bad_alloc();
        StretchBlitToPage(RECT{0, 0, page.GetWidth(), page.GetHeight()}, rect, *lock, page, arithmetic);
        CopyPageAttributes(page, output);
    }
    dst.NormaliseOrigin();
    src.CopyExtraInfo(dst);
    return true;
}

bool Image::Resample(SIZE newSize, int kernelIndex, const Image& src, Image& dst, IStatus& status)
{
    // With no pages there are no bounds to divide by; this counts as success and leaves dst as it
    // was.
    if (src.Pages.empty())
        return true;
    const RECT bounds = src.GetBoundingRect();
    const int boundsWidth = bounds.right - bounds.left;
    const int boundsHeight = bounds.bottom - bounds.top;
    const int newWidth = newSize.cx;
    const int newHeight = newSize.cy;
    // The ratio comes from the whole image, not from each page's rounded rectangle, so all pages
    // are sampled at the same scale.
    const double xScale = static_cast<double>(newWidth) / boundsWidth;
    const double yScale = static_cast<double>(newHeight) / boundsHeight;
    const ResampleKernel& kernel = GetResampleKernel(kernelIndex);

    // Counts the source rows of the first pass plus the scaled rows of the second. Heights are
    // rounded here but edges in ScaledRect, so the two can differ by a row for a page that does
    // not start at the top.
    int total = 0;
    for (const Page& page : src.Pages)
        total += page.GetHeight() + MulDiv(page.GetHeight(), newHeight, boundsHeight);
    ResampleProgress progress(status, total);

    for (const Page& page : src.Pages) {
        const RECT outputRect = ScaledRect(page.GetRect(), newWidth, newHeight, boundsWidth, boundsHeight);
        // Pages completed before a cancel stay in dst.
        if (!ResamplePage(page, outputRect, xScale, yScale, kernel, dst, status, progress))
            return false;
    }
    return true;
}

} // namespace QV
