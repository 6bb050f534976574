/*
 * Shrinks pages while their rows arrive. CreatePage fits a page into the box, SetLine converts
 * each source row to 32 bits and adds it to a grid of averaging cells, and WriteRows resolves
 * finished cell rows into the target page; a page that already fits is copied unscaled. Complete
 * writes what is still pending, and runs at Finish, at the next CreatePage and in the destructor.
 * The sink built on this also gathers the date and texts that decide whether decoding goes on, and
 * CreateThumbnail feeds an image already in memory through the same path.
 */
#include "imaging/image_stream_thumbnail.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/referenced.h"
#include "base/search_criteria.h"
#include "imaging/format_services.h"
#include "imaging/image.h"
#include "imaging/pixel_budget.h"

namespace QV {
namespace {

// A factor of 2048 halves a length.
constexpr int kFactorOne = 4096;  // fixed-point 1 of the scaling factor

} // namespace

// Allocates one cell for each pixel of the box, the most a scaled page can need, so the grid
// serves page after page. Box edges below 1 are raised to 1.
ThumbnailScaler::ThumbnailScaler(Image& target, int cx, int cy, bool fine)
    : m_target(target), m_cx(std::max(cx, 1)), m_cy(std::max(cy, 1)), m_fine(fine)
{
    const std::size_t cells = static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy);
    // Checked by division, since the byte count itself could wrap and give too small a block.
    if (cells > SIZE_MAX / sizeof(AveragingCell))
        throw std::bad_alloc();
    m_cells = static_cast<AveragingCell*>(AllocCounted(cells * sizeof(AveragingCell)));
    std::memset(static_cast<void*>(m_cells), 0, cells * sizeof(AveragingCell));
    try {
        m_targetRow = AllocDwordBuffer(static_cast<std::size_t>(m_cx));
        // Zeroed once, so that the padding at the end of 16-bit rows is always 0.
        std::memset(m_targetRow, 0, 4 * static_cast<std::size_t>(m_cx));
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the cells are
        // released here.
        FreeBuffers();
        throw;
    }
}

ThumbnailScaler::~ThumbnailScaler()
{
    // A destructor is noexcept by default: an exception leaving it would end the program.
    try {
        Complete();
    } catch (const std::bad_alloc&) {
        // No memory for the last target page or the turned copy: the image
        // keeps what was written so far.
    }
    FreeBuffers();
}

void ThumbnailScaler::FreeBuffers()
{
    if (m_cells != nullptr)
        FreeCounted(m_cells);
    if (m_sourceRow != nullptr)
        FreeCounted(m_sourceRow);
    if (m_targetRow != nullptr)
        FreeCounted(m_targetRow);
}

// Writes the target rows still held in the cells, then lets the target turn itself upright.
// Calling it again is harmless: WriteRows finds no row beyond the last one written. A scaled page
// that got no source rows still gets its target page here.
void ThumbnailScaler::Complete()
{
    if (m_accumulating)
        WriteRows(m_currentTargetRow);
    m_target.ApplyOrientation();
}

void ThumbnailScaler::Finish()
{
    Complete();
}

void ThumbnailScaler::CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder)
{
    // The rows of the page before must be written first, because the fields they depend on are
    // overwritten below.
    Complete();
    // WriteRows makes a new target page only when this one is null.
    m_page = Page();
    m_sourceRect = rect;
    m_sourceFormat = format;
    // As a page of its own would: a grey picture's loader sets no palette
    // (8- and 16-bit grey PNGs), and one left over from the page before must
    // not colour this one.
    FillDefaultPalette(format, m_palette);
    m_rowsInOrder = rowsInOrder;
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Pages are only made smaller. One that fits the box, or is empty, goes to the target
    // unchanged.
    m_scaling = w > 0 && h > 0 && (w > m_cx || h > m_cy);
    // Stays false until the buffers are ready, so that after a failed allocation Complete writes
    // no rows.
    m_accumulating = false;
    if (!m_scaling) {
        m_page = m_target.CreatePage(rect, format);
        return;
    }

    // The smaller ratio keeps both edges inside the box. For 4000 x 3000 in 200 x 200 the ratios
    // are 205 and 273; 205 gives 200 x 150.
    const int factor = std::min(MulDiv(m_cy, kFactorOne, h), MulDiv(m_cx, kFactorOne, w));
    // Kept within the box so that the target rows fit the accumulator, and at
    // least one pixel each way.
    const int targetWidth = std::clamp(MulDiv(w, factor, kFactorOne), 1, m_cx);
    // Rounding needs both limits: a length of 39900 in a box of 200 has factor 21 and would come
    // to 205, while 10 rows at factor 82 would come to 0.
    const int targetHeight = std::clamp(MulDiv(h, factor, kFactorOne), 1, m_cy);
    // The position shrinks by the same factor as the size.
    const int left = MulDiv(rect.left, factor, kFactorOne);
    const int top = MulDiv(rect.top, factor, kFactorOne);
    m_targetRect = RECT{left, top, left + targetWidth, top + targetHeight};

    if (w > m_sourceRowCapacity) {
        if (m_sourceRow != nullptr)
            FreeCounted(m_sourceRow);
        m_sourceRowCapacity = 0;
        m_sourceRow = AllocDwordBuffer(static_cast<std::size_t>(w));
        m_sourceRowCapacity = w;
    }
    // The sums of the page before would otherwise mix into this one.
    std::memset(static_cast<void*>(m_cells), 0,
                static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy) * sizeof(AveragingCell));
    // No row yet; WriteRows increments before it writes, so it starts at row 0.
    m_lastWrittenRow = -1;
    m_currentTargetRow = -1;
    m_accumulating = true;
}

void ThumbnailScaler::SetPalette(const uint32_t* palette)
{
    if (!m_scaling) {
        if (!m_page.IsNull())
            std::memcpy(m_page.GetPalette(), palette, 4 * static_cast<std::size_t>(m_page.GetPaletteSize()));
        return;
    }
    // Kept for SetLine, which looks the colours up while converting; a palette that comes after
    // the rows has no effect on them.
    std::memcpy(m_palette, palette, 4 * static_cast<std::size_t>(GetPaletteSize(m_sourceFormat)));
}

void ThumbnailScaler::SetLine(int y, const uint8_t* row)
{
    if (!m_scaling) {
        if (!m_page.IsNull() && y >= 0 && y < m_page.GetHeight())
            std::memcpy(m_page.GetRow(y), row, static_cast<std::size_t>(m_page.GetStride()));
        return;
    }
    const int w = m_sourceRect.right - m_sourceRect.left;
    const int h = m_sourceRect.bottom - m_sourceRect.top;
    if (!m_accumulating || y < 0 || y >= h)
        return;

    const bool alphaAware = m_fine || HasAlpha(m_sourceFormat);
    // Points at the 32-bit pixels to add: the converted copy, or the caller's own row where that
    // can be read as it is.
    const uint32_t* values = m_sourceRow;
    switch (m_sourceFormat) {
    case PixelFormat1:
        PaletteRow1(m_sourceRow, row, w, m_palette);
        break;
    case PixelFormat2:
        PaletteRow2(m_sourceRow, row, w, m_palette);
        break;
    case PixelFormat4:
        PaletteRow4(m_sourceRow, row, w, m_palette);
        break;
    case PixelFormat8:
        PaletteRow8(m_sourceRow, row, w, m_palette);
        break;
    case PixelFormat8Alpha:
        PaletteRow8Alpha(m_sourceRow, row, w, m_palette);
        break;
    case PixelFormat8GrayScale:
        GreyRow8(m_sourceRow, row, w, 0);
        break;
    case PixelFormat555:
        Row555ToArgb(m_sourceRow, row, w, 0);
        break;
    case PixelFormat565:
        Row565ToArgb(m_sourceRow, row, w, 0);
        break;
    case PixelFormat24:
        Row24ToArgb(m_sourceRow, row, w, 0);
        break;
    case PixelFormat32:
    case PixelFormat32Alpha:
        // A copy is needed when the alpha bytes are to be filled in below, as the caller's row
        // must not be changed, and when the row is not aligned for 32-bit reads.
        if ((alphaAware && m_sourceFormat == PixelFormat32) ||
            reinterpret_cast<uintptr_t>(row) % alignof(uint32_t) != 0)
            std::memcpy(m_sourceRow, row, 4 * static_cast<std::size_t>(w));
        else
            values = reinterpret_cast<const uint32_t*>(row);
        break;
    default:
        return;  // a format without rows to read
    }
    if (alphaAware && !HasAlpha(m_sourceFormat)) {
        // Grey rows and 32-bit rows without alpha come with a top byte of 0
        // (or whatever the unused byte holds), which would count as transparent.
        for (int x = 0; x < w; ++x)
            m_sourceRow[x] |= 0xFF000000u;
    }

    const int targetWidth = m_targetRect.right - m_targetRect.left;
    const int targetHeight = m_targetRect.bottom - m_targetRect.top;
    // Maps the source row to its target row, in 64 bits because the product can pass 32. With 5
    // rows going to 2, y = 3 gives 6: target row 1, remainder 1, so not exact. As y < h, the
    // result stays below targetHeight.
    const int64_t scaled = static_cast<int64_t>(y) * targetHeight;
    const int t = static_cast<int>(scaled / h);
    const bool exact = scaled % h == 0;
    // Cell rows lie targetWidth apart, not m_cx; WriteRows steps by the page width, which is the
    // same number.
    AccumulateRow(values, m_cells + static_cast<std::size_t>(t) * static_cast<std::size_t>(targetWidth), targetWidth,
                  w, alphaAware, exact);
    m_currentTargetRow = t;
    // With rows in order, the first one for target row t means that row t - 1 gets no more. Out of
    // order, earlier cells may still grow, so writing waits for Complete.
    if (m_rowsInOrder && m_lastWrittenRow < t - 1)
        WriteRows(t - 1);
}

// Resolves the cell rows after the last written one up to and including `last`. The target page is
// made on the first call: 32-bit with alpha if the source has it, 32-bit if fine, else 16-bit,
// which takes half the memory.
void ThumbnailScaler::WriteRows(int last)
{
    if (m_page.IsNull()) {
        const PixelFormat format = HasAlpha(m_sourceFormat) ? PixelFormat32Alpha
                                   : m_fine                 ? PixelFormat32
                                                            : PixelFormat555;
        m_page = m_target.CreatePage(m_targetRect, format);
    }
    const int targetWidth = m_page.GetWidth();
    const std::size_t rowBytes = static_cast<std::size_t>(m_page.GetStride());
    while (m_lastWrittenRow < last) {
        ++m_lastWrittenRow;
        const AveragingCell* cells =
            m_cells + static_cast<std::size_t>(m_lastWrittenRow) * static_cast<std::size_t>(targetWidth);
        // One buffer serves both formats: it has 4 bytes for each pixel, and a 16-bit row uses 2
        // plus padding.
        if (m_page.GetFormat() == PixelFormat555)
            ResolveCells555(cells, reinterpret_cast<uint16_t*>(m_targetRow), targetWidth);
        else
            ResolveCells32(cells, m_targetRow, targetWidth);
        std::memcpy(m_page.GetRow(m_lastWrittenRow), m_targetRow, rowBytes);
    }
}

void ThumbnailScaler::AddPageFlags(uint32_t flags)
{
    // Page facts are kept for unscaled pages only; while scaling, the target page may not exist
    // yet.
    if (!m_scaling && !m_page.IsNull())
        m_page->Flags |= flags;
}

void ThumbnailScaler::AddImageFlags(uint32_t flags)
{
    // Image flags, too, are dropped once a page is being scaled, so they have to come before it.
    if (!m_scaling)
        m_target.Flags |= flags;
}

void ThumbnailScaler::SetFrameDelay(int delay)
{
    if (m_scaling || m_page.IsNull())
        return;
    m_page->FrameDelay = static_cast<uint32_t>(delay);
    m_page->Flags |= PageFlagFrameDelay;
}

void ThumbnailScaler::SetDisposalMethod(int method)
{
    if (m_scaling || m_page.IsNull())
        return;
    // Replaces the method bits alone; the mask keeps a too large method from spilling into other
    // flags.
    m_page->Flags = (m_page->Flags & ~PageFlagDisposalMask) |
                    ((static_cast<uint32_t>(method) << PageFlagDisposalShift) & PageFlagDisposalMask);
}

void ThumbnailScaler::SetBackgroundColor(COLORREF color)
{
    if (m_scaling || m_page.IsNull())
        return;
    m_page->BackgroundColor = color;
    m_page->Flags |= PageFlagBackgroundColor;
}

void ThumbnailScaler::SetTransparentColor(COLORREF color)
{
    if (m_scaling || m_page.IsNull())
        return;
    m_page->TransparentColor = color;
    m_page->Flags |= PageFlagTransparentColor;
}

// Not fine: scaled pages without alpha come out as 16-bit.
ImageStreamThumbnail<IImageStream>::ImageStreamThumbnail(Image& target, SearchCriteria& criteria, int cx, int cy)
    : ThumbnailScaler(target, cx, cy, false), m_criteria(criteria)
{
}

void ImageStreamThumbnail<IImageStream>::CreatePage(const RECT& rect, PixelFormat format, bool rowsInOrder)
{
    // Judges the size of the source page, before anything is allocated for it. The edges are
    // widened first, as their difference can overflow an int.
    CheckPixelBudget(int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top, kMostThumbnailPixels);
    ThumbnailScaler::CreatePage(rect, format, rowsInOrder);
}

// Returning false spares the decoding of pixels for a picture that the search would reject. It
// judges what SetProperties and SetDescription stored, so both must come earlier.
bool ImageStreamThumbnail<IImageStream>::ContinueAfterMetaData()
{
    return m_criteria.MatchImageInfo(m_dateTaken, m_title, m_tags, m_description);
}

void ImageStreamThumbnail<IImageStream>::SetStatistics(const std::wstring& text)
{
    m_target.Statistics = text;
}

void ImageStreamThumbnail<IImageStream>::SetLoaderName(const std::wstring& text)
{
    m_target.LoaderName = text;
}

void ImageStreamThumbnail<IImageStream>::SetProperties(const ImageProperties& properties)
{
    m_dateTaken = properties.DateTaken;
    m_target.Properties = properties;
}

// A thumbnail records only that such an entry exists, not its data.
void ImageStreamThumbnail<IImageStream>::SetMetaData(const MetaData& entry)
{
    if (!entry.Data.IsEmpty())
        AddImageFlags(ImageFlagOfMetaData(entry.Kind));
}

void ImageStreamThumbnail<IImageStream>::SetDescription(const MetaData& iptc, const MetaData& xmp)
{
    if (const ImageDescriptionReader read = GetImageDescriptionReader()) {
        ImageDescriptionTexts texts = read(iptc, xmp);
        // Copied before the moves below empty the texts; the criteria need them later.
        m_title = texts.Headline;
        m_tags = texts.Keywords;
        m_description = texts.Description;
        m_target.Title = std::move(texts.Headline);
        m_target.Tags = std::move(texts.Keywords);
        m_target.Description = std::move(texts.Description);
        m_target.Flickr = std::move(texts.FlickrId);
        m_target.ObjectName = std::move(texts.Title);
    }
    // The flags are set even when no description reader is installed.
    SetMetaData(iptc);
    SetMetaData(xmp);
}

// Replays each page in the order a loader would: the page, its palette and colours, then the rows
// from the top. Properties, metadata and texts are not passed on.
void Image::CopyToStream(ThumbnailScaler& sink, const Image& source)
{
    // A list of our own: the sink may write into the source image itself.
    const std::vector<Page> pages = source.Pages;
    for (const Page& page : pages) {
        const uint32_t flags = page->Flags;
        sink.CreatePage(page.GetRect(), page.GetFormat(), true);
        if (IsPalettedFormat(page.GetFormat()))
            sink.SetPalette(page.GetPalette());
        if (flags & PageFlagTransparentColor)
            sink.SetTransparentColor(page->TransparentColor);
        if (flags & PageFlagBackgroundColor)
            sink.SetBackgroundColor(page->BackgroundColor);
        if (flags & PageFlagFrameDelay)
            sink.SetFrameDelay(static_cast<int>(page->FrameDelay));
        // Shifted down to a plain number, because the sink shifts it up again.
        sink.SetDisposalMethod(static_cast<int>((flags & PageFlagDisposalMask) >> PageFlagDisposalShift));
        const int height = page.GetHeight();
        for (int y = 0; y < height; ++y)
            sink.SetLine(y, page.GetRow(y));
        // Writes the last target row, which no later source row would push out.
        sink.Finish();
    }
}

// Makes a reduced copy that fits within the given size; a page smaller than the box is not
// enlarged. For 4000 x 3000 in 200 x 200 the width is the tighter limit, so cy becomes 200 * 3000
// / 4000 = 150. A very flat picture can round to 0, which the sink raises to 1.
Image Image::CreateThumbnail(const Image& source, int maxWidth, int maxHeight)
{
    const RECT bounds = source.GetBoundingRect();
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    int cx = maxWidth;
    int cy = maxHeight;
    // The box takes the picture's aspect ratio.
    if (MulDiv(maxHeight, 0x8000, h) < MulDiv(maxWidth, 0x8000, w))
        cx = MulDiv(maxHeight, w, h);
    else
        cy = MulDiv(maxWidth, h, w);
    Image result;
    {
        // The sink ends with this block, so its destructor is done with the result before it is
        // returned.
        ImageStreamThumbnail<ThumbnailFast> sink(result, cx, cy);
        CopyToStream(sink, source);
    }
    return result;
}

} // namespace QV
