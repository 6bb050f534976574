// libpng 1.6 over the program's streams: read and write structures that free
// themselves, the stream callbacks, libpng's memory counted as temporary
// buffers, and libpng's errors turned into std::runtime_error at this edge. libpng leaves an error by a long jump; it
// lands in Call, whose frame and the caller's lambda own nothing, so no C++
// object is ever skipped. The PNG loader reads, writes and re-writes with them.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <png.h>

#include "base/stream.h"

namespace QV {

// What the two structures share: the last error message, the stream and the
// texts for a short read or write.
class PngCodec {
public:
    PngCodec(const PngCodec&) = delete;
    PngCodec& operator=(const PngCodec&) = delete;

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }
    // libpng's first complaint about a chunk whose CRC is wrong, which it
    // leaves out and goes on (empty when there was none).
    const std::string& CrcWarning() const { return m_crcWarning; }

    // Runs libpng calls; an error inside them throws std::runtime_error with
    // libpng's message (or the stream's failure text). The call must hold no
    // object with a destructor.
    template <typename F>
    void Call(F&& call)
    {
        if (!Guarded(call))
            throw std::runtime_error(m_message);
    }

protected:
    PngCodec() = default;
    ~PngCodec() = default;

    static void OnError(png_structp png, png_const_charp message);
    static void OnWarning(png_structp png, png_const_charp message);
    // libpng's memory, counted in QV::TempBufferBytes; a block larger than
    // m_mostBytes (when not 0) is refused as libpng's own out-of-memory.
    static png_voidp OnAlloc(png_structp png, png_alloc_size_t size);
    static void OnFree(png_structp png, png_voidp block);

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    char m_message[256] = {};
    std::string m_crcWarning;
    std::size_t m_mostBytes = 0;

private:
    template <typename F>
    bool Guarded(F& call)
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        call();
        return true;
    }
};

// Reads from the stream's current position. Throws std::bad_alloc when libpng
// cannot make its structures. libpng takes a chunk's length on trust and
// makes its buffer before it reads the data, so no single block may be
// larger than the stream (or 16 MiB, room for the widest rows libpng
// accepts): a short file that claims a chunk of 2 GiB costs nothing.
class PngRead final : public PngCodec {
public:
    explicit PngRead(IStreamIn& stream);
    ~PngRead();

    // A second info structure for what follows the image data; made on first use.
    png_infop EndInfo();

private:
    static void OnRead(png_structp png, png_bytep data, std::size_t length);

    IStreamIn& m_stream;
    std::string m_shortRead;  // "Failed to decode image file"
    png_infop m_endInfo = nullptr;
};

// Writes to the stream's current position; libpng asks for no flush.
class PngWrite final : public PngCodec {
public:
    explicit PngWrite(IStreamOut& stream);
    ~PngWrite();

private:
    static void OnWrite(png_structp png, png_bytep data, std::size_t length);
    static void OnFlush(png_structp png);

    IStreamOut& m_stream;
    std::string m_shortWrite;  // "Failed to encode image"
};

} // namespace QV
