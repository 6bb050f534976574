// A page of an image: a counted reference to one page record, a 48-byte header
// (rectangle, format, animation and colour values) followed by the palette and
// the pixel rows, bottom-up and padded to 4 bytes. Copying a page shares the
// record; the last release frees it. Made by QV::Image; read by every pixel routine.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "imaging/pixel_format.h"
#include "platform/win_types.h"

namespace QV {

class Image;
class ImageArchive;
class IStatus;
class RenderSurface;
class IImageSurfaceLock;

// Page flags.
constexpr uint32_t PageFlagBackgroundColor = 2;
constexpr uint32_t PageFlagTransparentColor = 4;
constexpr uint32_t PageFlagFrameDelay = 8;
constexpr uint32_t PageFlagDisposalMask = 0x700;  // disposal method 0-7 of an animation frame
constexpr int PageFlagDisposalShift = 8;

// The header in front of a page body.
struct tagPAGEDATA {
    uint32_t Bytes;  // whole block, header included
    std::atomic<int32_t> RefCount;
    uint32_t Heap;   // which heap the block came from; one heap here, always 0
    uint32_t Flags;
    uint32_t FrameDelay;
    COLORREF BackgroundColor;  // 0x00BBGGRR
    COLORREF TransparentColor;
    LONG Left;
    LONG Top;
    LONG Right;
    LONG Bottom;
    PixelFormat Format;
};
static_assert(sizeof(tagPAGEDATA) == 48);

// A BITMAPINFO with room for the largest colour table: 256 palette entries, or
// the three colour masks of BI_BITFIELDS.
struct PageBitmapInfo {
    BITMAPINFOHEADER bmiHeader;
    DWORD bmiColors[256];
};

// Nine weights in row order: the row above (left, centre, right), the pixel's
// own row, the row below.
using ConvolutionKernel = std::array<int32_t, 9>;

class Page {
public:
    static constexpr std::size_t kHeaderBytes = sizeof(tagPAGEDATA);

    Page() = default;
    Page(const Page& other);
    Page(Page&& other) noexcept;
    ~Page() { Free(); }
    Page& operator=(const Page& other);
    Page& operator=(Page&& other) noexcept;

    // A new record of the header and bodyBytes more, all zero, counted in
    // QV::ImageHeapBytes. Throws std::bad_alloc when the block cannot be made
    // or its size does not fit in 32 bits.
    static Page Allocate(std::size_t bodyBytes);

    void Free();
    bool IsNull() const { return m_record == nullptr; }
    explicit operator bool() const { return m_record != nullptr; }
    bool SharesRecordWith(const Page& other) const { return m_record == other.m_record; }
    int32_t RefCount() const { return m_record == nullptr ? 0 : m_record->RefCount.load(); }

    // The header fields; the page must not be null.
    tagPAGEDATA* operator->() const { return m_record; }

    int GetWidth() const { return m_record->Right - m_record->Left; }
    int GetHeight() const { return m_record->Bottom - m_record->Top; }
    RECT GetRect() const { return {m_record->Left, m_record->Top, m_record->Right, m_record->Bottom}; }
    PixelFormat GetFormat() const { return m_record->Format; }
    int64_t GetStride() const { return CalcStride(m_record->Format, GetWidth()); }

    // Everything after the header: the palette, then the rows.
    uint8_t* GetBody() const { return reinterpret_cast<uint8_t*>(m_record) + kHeaderBytes; }
    std::size_t GetBodySize() const { return m_record->Bytes - kHeaderBytes; }
    uint32_t* GetPalette() const { return reinterpret_cast<uint32_t*>(GetBody()); }
    int GetPaletteSize() const { return QV::GetPaletteSize(m_record->Format); }
    // The first byte after the palette: the bottom row.
    uint8_t* GetBits() const { return GetBody() + 4 * GetPaletteSize(); }
    // Row y counted from the top of the page (rows are stored bottom-up).
    uint8_t* GetRow(int y) const { return GetBits() + GetStride() * (GetHeight() - 1 - y); }

    // The header and colour table for handing the page's rows to a DIB consumer.
    PageBitmapInfo GetBitmapInfo() const;

    // The whole page scaled into the destination rectangle of the surface
    // (its logical coordinates), clipped to it, as the renderer scales pages.
    void Render(RenderSurface& surface, const RECT& destination) const;
    // A one-pixel outline of the rectangle (page coordinates) through the
    // page's lock; the parts off the page are skipped.
    static void DrawOutline(uint32_t value, const RECT& rect, const Page& page, IImageSurfaceLock& lock);
    // One line of a shear: the source's row (rendered) or column (as stored)
    // moved by offset and a weight/256 of a pixel into the same row or column
    // of the target, the rest of the target line black. The buffers hold a
    // source line and a target line.
    static void SkewRow(IImageSurfaceLock& source, IImageSurfaceLock& target, int row, int offset, int weight,
                        uint32_t* sourceLine, uint32_t* targetLine);
    static void SkewColumn(IImageSurfaceLock& source, IImageSurfaceLock& target, int column, int offset,
                           int weight, uint32_t* sourceLine, uint32_t* targetLine);

    // True when the header describes a page that its body can hold: a known
    // format, a rectangle whose width and height are 1 to INT32_MAX (or both
    // 0, an empty page), and a body of
    // at least the palette plus stride × height bytes. Pages made from outside data
    // (an archive, a clipboard block) are checked with it before any lock reads
    // them; false for a null page.
    bool IsBodyConsistent() const;

    // The header's integers and a copy of the body into the archive's current
    // node. Defined with the archive (imaging/image_archive.cpp).
    void Serialize(ImageArchive& archive) const;

    // Appends to dst a 24-bit page of the source's rectangle: each interior
    // pixel is the kernel's weighted sum of its 3 × 3 neighbourhood per byte,
    // divided when the divisor is 2 or more, plus the bias, clamped to
    // 0..255; the border rows and columns keep their rendered source values.
    // False when the status asked to cancel (the rows not reached are copied).
    static bool Convolve(const Page& source, Image& dst, const ConvolutionKernel& kernel, int32_t divisor,
                         int32_t bias, IStatus& status);

private:
    explicit Page(tagPAGEDATA* record) : m_record(record) {}
    static void AddRef(tagPAGEDATA* record);
    static void ReleaseRecord(tagPAGEDATA* record);

    tagPAGEDATA* m_record = nullptr;
};

} // namespace QV
