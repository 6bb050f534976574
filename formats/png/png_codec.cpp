#include "formats/png/png_codec.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "base/referenced.h"
#include "formats/image_loader.h"
#include "platform/text.h"

namespace QV {
namespace {

constexpr UINT kDecodeFailedId = 439;  // "Failed to decode image file"
constexpr UINT kEncodeFailedId = 442;  // "Failed to encode image"
// The largest piece handed to a stream at once.
constexpr std::size_t kChunkBytes = std::size_t{1} << 30;
// The least a reader may allocate at once, whatever the stream's size: rows
// of a million 64-bit pixels, and libpng's 8 MB for an unpacked chunk.
constexpr std::size_t kReadLeastBlockBytes = std::size_t{16} << 20;

std::size_t MostReadBlock(IStreamIn& stream)
{
    ULONGLONG size = 0;
    stream.GetSize(size);
    return static_cast<std::size_t>(std::max<ULONGLONG>(size, kReadLeastBlockBytes));
}

} // namespace

void PngCodec::OnError(png_structp png, png_const_charp message)
{
    auto* codec = static_cast<PngCodec*>(png_get_error_ptr(png));
    std::strncpy(codec->m_message, message != nullptr ? message : "", sizeof codec->m_message - 1);
    png_longjmp(png, 1);
}

void PngCodec::OnWarning(png_structp png, png_const_charp message)
{
    // libpng words every CRC complaint so ("tEXt: CRC error"); its other
    // warnings (a profile it finds fault with, say) are no damage.
    auto* codec = static_cast<PngCodec*>(png_get_error_ptr(png));
    if (message != nullptr && codec->m_crcWarning.empty() && std::strstr(message, "CRC error") != nullptr)
        codec->m_crcWarning = message;
}

png_voidp PngCodec::OnAlloc(png_structp png, png_alloc_size_t size)
{
    const auto* codec = static_cast<const PngCodec*>(png_get_mem_ptr(png));
    if (codec->m_mostBytes != 0 && size > codec->m_mostBytes)
        return nullptr;
    try {
        return AllocCounted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void PngCodec::OnFree(png_structp, png_voidp block) { FreeCountedBlock(block); }

PngRead::PngRead(IStreamIn& stream)
    : m_stream(stream), m_shortRead(Platform::WideToUtf8(LoadFormatString(kDecodeFailedId)))
{
    m_mostBytes = MostReadBlock(stream);
    m_png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, static_cast<PngCodec*>(this), OnError, OnWarning,
                                     static_cast<PngCodec*>(this), OnAlloc, OnFree);
    if (m_png == nullptr)
        throw std::bad_alloc();
    m_info = png_create_info_struct(m_png);
    if (m_info == nullptr) {
        png_destroy_read_struct(&m_png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    png_set_read_fn(m_png, this, OnRead);
    // libpng's own limit of a million rows or columns would refuse a sound
    // panorama and answer a crafted header without naming its size: the
    // program's pixel budget decides instead, once the header is read.
    png_set_user_limits(m_png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
}

PngRead::~PngRead() { png_destroy_read_struct(&m_png, &m_info, &m_endInfo); }

png_infop PngRead::EndInfo()
{
    if (m_endInfo == nullptr) {
        m_endInfo = png_create_info_struct(m_png);
        if (m_endInfo == nullptr)
            throw std::bad_alloc();
    }
    return m_endInfo;
}

void PngRead::OnRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* self = static_cast<PngRead*>(png_get_io_ptr(png));
    std::size_t done = 0;
    try {
        while (done < length) {
            const auto count = static_cast<DWORD>(std::min(length - done, kChunkBytes));
            DWORD read = 0;
            if (!self->m_stream.Read(data + done, count, &read) || read == 0)
                break;
            done += read;
        }
    } catch (const std::exception&) {
        // A stream that throws (a compressed file with bad data) ends the read
        // as a short read does: the exception must not unwind through libpng.
    }
    if (done < length)
        png_error(png, self->m_shortRead.c_str());
}

PngWrite::PngWrite(IStreamOut& stream)
    : m_stream(stream), m_shortWrite(Platform::WideToUtf8(LoadFormatString(kEncodeFailedId)))
{
    m_png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, static_cast<PngCodec*>(this), OnError, OnWarning,
                                      static_cast<PngCodec*>(this), OnAlloc, OnFree);
    if (m_png == nullptr)
        throw std::bad_alloc();
    m_info = png_create_info_struct(m_png);
    if (m_info == nullptr) {
        png_destroy_write_struct(&m_png, nullptr);
        throw std::bad_alloc();
    }
    png_set_write_fn(m_png, this, OnWrite, OnFlush);
}

PngWrite::~PngWrite() { png_destroy_write_struct(&m_png, &m_info); }

void PngWrite::OnWrite(png_structp png, png_bytep data, std::size_t length)
{
    auto* self = static_cast<PngWrite*>(png_get_io_ptr(png));
    std::size_t done = 0;
    try {
        while (done < length) {
            const auto count = static_cast<DWORD>(std::min(length - done, kChunkBytes));
            DWORD written = 0;
            if (!self->m_stream.Write(data + done, count, &written) || written == 0)
                break;
            done += written;
        }
    } catch (const std::exception&) {
        // As for reading: the failure goes to libpng as a short write.
    }
    if (done < length)
        png_error(png, self->m_shortWrite.c_str());
}

// libpng's own flush would take the stream for a C FILE.
void PngWrite::OnFlush(png_structp) {}

} // namespace QV
