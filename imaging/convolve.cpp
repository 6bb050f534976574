// The 3 × 3 convolution behind the emboss, blur, soften, sharpen and edge
// filters: Page::Convolve for one page, Image::Convolve for every page.
#include <algorithm>
#include <new>

#include "base/status.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"

namespace QV {
namespace {

uint32_t ByteOf(uint32_t value, int byte) { return (value >> (8 * byte)) & 0xFF; }

} // namespace

bool Page::Convolve(const Page& source, Image& dst, const ConvolutionKernel& kernel, int32_t divisor, int32_t bias,
                    IStatus& status)
{
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    Page page = dst.CreatePage(source.GetRect(), PixelFormat24);
    const RefPtr<IImageSurfaceLock> input = CImageLockBase::Create(source);
    const RefPtr<IImageSurfaceLock> output = CImageLockBase::Create(page);
    if (input.IsNull() || output.IsNull())
        throw std::bad_alloc();

    const std::size_t rowValues = static_cast<std::size_t>(std::max(width, 0));
    DwordBuffer above(rowValues), middle(rowValues), below(rowValues), result(rowValues);
    auto copyRow = [&](int y) {
        input->RenderLine(result.get(), y, 0, width);
        output->SetLine(result.get(), y, 0, width);
    };

    bool cancelled = false;
    int next = 0;  // the first row not yet written
    if (height > 0 && width > 0) {
        copyRow(0);
        next = 1;
        // Each source row is rendered once: the three rows slide down a row
        // at a time, the new one rendered into the buffer the top one frees.
        uint32_t* rows[3] = {above.get(), middle.get(), below.get()};
        if (height > 2) {
            input->RenderLine(rows[0], 0, 0, width);
            input->RenderLine(rows[1], 1, 0, width);
        }
        for (int m = 1; m < height - 1 && !cancelled; ++m) {
            input->RenderLine(rows[2], m + 1, 0, width);
            // The border columns keep their source values.
            std::copy_n(rows[1], width, result.get());
            for (int x = 1; x < width - 1; ++x) {
                uint32_t value = 0;
                for (int byte = 0; byte < 4; ++byte) {
                    // 32-bit sums that wrap as the processor's do, whatever the weights.
                    uint32_t wrapped = 0;
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            wrapped += static_cast<uint32_t>(kernel[3 * r + c]) * ByteOf(rows[r][x - 1 + c], byte);
                    const auto sum = static_cast<int32_t>(wrapped);
                    const int64_t level = int64_t{divisor >= 2 ? sum / divisor : sum} + bias;
                    value |= static_cast<uint32_t>(std::clamp<int64_t>(level, 0, 255)) << (8 * byte);
                }
                result[x] = value;
            }
            output->SetLine(result.get(), m, 0, width);
            std::rotate(rows, rows + 1, rows + 3);
            next = m + 1;
            status.Progress(m, height);
            cancelled = status.IsCancelled();
        }
        for (int y = next; y < height; ++y)
            copyRow(y);
    }

    page->FrameDelay = source->FrameDelay;
    page->TransparentColor = source->TransparentColor;
    page->BackgroundColor = source->BackgroundColor;
    page->Flags = source->Flags;
    return !cancelled;
}

bool Image::Convolve(const Image& src, Image& dst, const ConvolutionKernel& kernel, int32_t divisor, int32_t bias,
                     IStatus& status)
{
    for (const Page& page : src.Pages)
        if (!Page::Convolve(page, dst, kernel, divisor, bias, status))
            return false;
    dst.NormaliseOrigin();
    return true;
}

} // namespace QV
