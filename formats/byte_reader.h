// Reads a stream through a buffer for the loaders that parse their format a
// few bytes at a time (PSD, WPG): bytes, numbers in either byte order, skips
// and seeks, and what remains; and the counted byte buffers they decode into. Positions count from where the stream stood
// when the reader was made. Everything past the end of the stream, and every
// failed read, throws QV::invalid_file, so callers can bound what a file
// claims by Remaining() before they allocate for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/stream.h"
#include "formats/image_loader.h"

namespace QV {

// QV::AllocZeroed's n bytes with their size: counted in QV::TempBufferBytes
// for as long as the object lives. Throws std::bad_alloc when they cannot be had.
class CountedByteBuffer {
public:
    explicit CountedByteBuffer(std::size_t n) : m_bytes(AllocZeroed(n)), m_size(n) {}

    uint8_t* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    uint8_t& operator[](std::size_t i) const { return m_bytes.get()[i]; }

private:
    CountedBytes m_bytes;
    std::size_t m_size;
};

class ByteReader {
public:
    // `format` ("PSD") starts the texts of the errors thrown, when given.
    explicit ByteReader(IStreamIn& stream, std::string_view format = {});
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    uint64_t Position() const { return m_position; }
    uint64_t Size() const { return m_size; }
    uint64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }

    uint8_t Byte();
    uint16_t Word16LE();
    uint32_t Word32LE();
    uint16_t Word16BE();
    uint32_t Word32BE();
    void Read(void* buffer, std::size_t count);
    // Moves forward; throws when that passes the end.
    void Skip(uint64_t count);
    // Moves to a position at or before the end; throws beyond it.
    void Seek(uint64_t position);

private:
    void Fill();
    [[noreturn]] void Fail(const char* what) const;

    IStreamIn& m_stream;
    std::string m_format;
    uint64_t m_origin = 0;    // the stream's position of our position 0
    uint64_t m_size = 0;      // bytes from the origin to the end of the stream
    uint64_t m_position = 0;
    CountedByteBuffer m_buffer;
    uint64_t m_bufferStart = 0;  // our position of m_buffer[0]
    std::size_t m_bufferFill = 0;
};

} // namespace QV
