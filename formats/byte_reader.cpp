/*
 * Serves byte, word and block reads from a 64 KiB window over the stream. Positions are relative
 * to where the stream stood at construction, and Skip and Seek change the position alone; a later
 * read that finds it outside the window calls Fill, which moves the stream if needed. Errors leave
 * through Fail as invalid_file.
 */
#include "formats/byte_reader.h"

#include <algorithm>
#include <cstring>

#include "base/exceptions.h"

namespace QV {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

} // namespace

ByteReader::ByteReader(IStreamIn& stream, std::string_view format)
    : m_stream(stream), m_format(format), m_buffer(kBufferBytes)
{
    const ULONGLONG origin = stream.Seek(FILE_CURRENT, 0);
    m_origin = origin == INVALID_SET_FILE_POINTER ? 0 : origin;
    ULONGLONG size = 0;
    stream.GetSize(size);
    m_size = size > m_origin ? size - m_origin : 0;
    m_bufferStart = 0;
}

void ByteReader::Fail(const char* what) const
{
    throw invalid_file(m_format.empty() ? std::string(what) : m_format + ": " + what);
}

void ByteReader::Fill()
{
    if (m_position >= m_size)
        Fail("the data ends early");
    const uint64_t at = m_origin + m_position;
    // A refill that continues where the last one ended needs no seek, so nothing else may move the
    // stream while the reader is in use.
    if (m_position != m_bufferStart + m_bufferFill) {
        if (at > INT64_MAX || m_stream.Seek(FILE_BEGIN, static_cast<LONGLONG>(at)) != at)
            Fail("the stream cannot seek");
    }
    m_bufferStart = m_position;
    // Emptied before the read, so that a failed one leaves no old bytes under the new start.
    m_bufferFill = 0;
    const auto want = static_cast<DWORD>(std::min<uint64_t>(m_buffer.size(), m_size - m_position));
    DWORD read = 0;
    if (!m_stream.Read(m_buffer.data(), want, &read) || read == 0)
        Fail("the stream cannot be read");
    m_bufferFill = std::min<std::size_t>(read, want);
}

uint8_t ByteReader::Byte()
{
    if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferFill)
        Fill();
    return m_buffer[static_cast<std::size_t>(m_position++ - m_bufferStart)];
}

uint16_t ByteReader::Word16LE()
{
    // A statement of its own, because the operands of | have no fixed order of evaluation.
    const uint8_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
}

uint32_t ByteReader::Word32LE()
{
    const uint16_t low = Word16LE();
    return low | uint32_t{Word16LE()} << 16;
}

uint16_t ByteReader::Word16BE()
{
    const uint8_t high = Byte();
    return static_cast<uint16_t>(high << 8 | Byte());
}

uint32_t ByteReader::Word32BE()
{
    const uint32_t high = Word16BE();
    return high << 16 | Word16BE();
}

void ByteReader::Read(void* buffer, std::size_t count)
{
    if (count > Remaining())
        Fail("the data ends early");
    auto* target = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferFill)
            Fill();
        const std::size_t offset = static_cast<std::size_t>(m_position - m_bufferStart);
        // With 100 bytes wanted and 30 left in the window, 30 are copied, then Fill runs and 70
        // follow.
        const std::size_t part = std::min(count, m_bufferFill - offset);
        std::memcpy(target, m_buffer.data() + offset, part);
        target += part;
        count -= part;
        m_position += part;
    }
}

void ByteReader::Skip(uint64_t count)
{
    if (count > Remaining())
        Fail("the data ends early");
    m_position += count;
}

void ByteReader::Seek(uint64_t position)
{
    // The end itself is allowed; a later Byte there throws from Fill.
    if (position > m_size)
        Fail("a position beyond the end");
    m_position = position;
}

} // namespace QV
