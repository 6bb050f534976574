/*
 * Counts references to page records, describes a page as a DIB and checks a header against its
 * body. Allocate starts a record at one reference and adds its size to ImageHeapBytes; copies add
 * a reference, moves hand theirs over, and ReleaseRecord takes the size off again when the last
 * one goes. GetBitmapInfo needs a page that is not null.
 */
#include "imaging/page.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/heap_counters.h"

namespace QV {

Page::Page(const Page& other) : m_record(other.m_record) { AddRef(m_record); }

Page::Page(Page&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}

Page& Page::operator=(const Page& other)
{
    // Taking the new reference before dropping the old one keeps self-assignment from freeing the
    // record: a count of 1 goes to 2 and back to 1.
    AddRef(other.m_record);
    ReleaseRecord(std::exchange(m_record, other.m_record));
    return *this;
}

Page& Page::operator=(Page&& other) noexcept
{
    if (this != &other)
        ReleaseRecord(std::exchange(m_record, std::exchange(other.m_record, nullptr)));
    return *this;
}

Page Page::Allocate(std::size_t bodyBytes)
{
    if (bodyBytes > UINT32_MAX - kHeaderBytes)
        throw std::bad_alloc();
    // Zero-filled, so that rows a loader never delivers show as black, not as
    // whatever the heap held before.
    void* memory = std::calloc(1, kHeaderBytes + bodyBytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    // Constructs the 48 header bytes; the body keeps the zeros from calloc.
    auto* record = new (memory) tagPAGEDATA{};
    record->Bytes = static_cast<uint32_t>(kHeaderBytes + bodyBytes);
    record->RefCount = 1;
    ImageHeapBytes += static_cast<int64_t>(record->Bytes);
    return Page(record);
}

void Page::Free() { ReleaseRecord(std::exchange(m_record, nullptr)); }

void Page::AddRef(tagPAGEDATA* record)
{
    if (record != nullptr)
        record->RefCount.fetch_add(1, std::memory_order_relaxed);
}

void Page::ReleaseRecord(tagPAGEDATA* record)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes other threads' writes to the page visible before it is freed.
    if (record != nullptr && record->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ImageHeapBytes -= static_cast<int64_t>(record->Bytes);
        record->~tagPAGEDATA();
        std::free(record);
    }
}

PageBitmapInfo Page::GetBitmapInfo() const
{
    const PixelFormat format = GetFormat();
    const int paletteSize = GetPaletteSize();

    PageBitmapInfo info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = GetWidth();
    header.biHeight = GetHeight();  // positive: the rows are bottom-up
    header.biPlanes = 1;
    // Gives 15 for format 555, which setMasks below raises to the 16 bits stored per pixel.
    header.biBitCount = static_cast<WORD>(GetBitsPerPixel(format));
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(GetStride() * GetHeight());
    header.biClrUsed = static_cast<DWORD>(paletteSize);

    auto setMasks = [&](WORD bitCount, DWORD red, DWORD green, DWORD blue) {
        header.biBitCount = bitCount;
        header.biCompression = BI_BITFIELDS;
        info.bmiColors[0] = red;
        info.bmiColors[1] = green;
        info.bmiColors[2] = blue;
    };
    switch (format) {
    case PixelFormat555: setMasks(16, 0x7C00, 0x03E0, 0x001F); break;
    case PixelFormat565: setMasks(16, 0xF800, 0x07E0, 0x001F); break;
    case PixelFormat32:
    case PixelFormat32Alpha: setMasks(32, 0xFF0000, 0x00FF00, 0x0000FF); break;
    default:
        if (paletteSize > 0)
            std::memcpy(info.bmiColors, GetPalette(), 4 * static_cast<std::size_t>(paletteSize));
        break;
    }
    return info;
}

bool Page::IsBodyConsistent() const
{
    if (m_record == nullptr || !IsKnownPixelFormat(m_record->Format))
        return false;
    // Subtracted in 64 bits, since corners read from outside may lie further apart than 32 bits
    // can hold.
    const int64_t width = int64_t{m_record->Right} - m_record->Left;
    const int64_t height = int64_t{m_record->Bottom} - m_record->Top;
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    // A page without columns holds rows of zero bytes, which any body holds:
    // 2^31 - 1 of them would keep a drawing loop busy for minutes.
    if ((width == 0) != (height == 0))
        return false;
    const uint64_t paletteBytes = 4 * static_cast<uint64_t>(GetPaletteSize());
    const uint64_t body = GetBodySize();
    // Without this test the unsigned subtraction below would wrap to a huge size. An 8-bit page of
    // 5 x 3 has a stride of 8 and 1024 palette bytes, so a body of 1048 just passes: 24 / 3 is 8.
    if (body < paletteBytes)
        return false;
    const auto stride = static_cast<uint64_t>(CalcStride(m_record->Format, static_cast<int>(width)));
    // Divided rather than multiplied: stride × height may not fit in 64 bits.
    return height == 0 || stride <= (body - paletteBytes) / static_cast<uint64_t>(height);
}

} // namespace QV
