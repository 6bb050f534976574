#include "base/compress_file.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>

#include "base/exceptions.h"
#include "platform/byte_order.h"

namespace QV {
namespace {

// Bad compressed data and failures of zlib: "Invalid File", with zlib's own
// message as the detail for the log.
[[noreturn]] void ThrowZlibFailure(const z_stream& stream, int result)
{
    throw invalid_file("zlib: " + std::string(stream.msg != nullptr ? stream.msg : zError(result)));
}

[[noreturn]] void ThrowStreamFailure(const char* what) { throw invalid_file(what); }

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

// The zlib format's fields that a stream of stored blocks reads with.
constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::size_t kZlibChecksumBytes = 4;
constexpr std::size_t kStoredHeaderBytes = 5;  // the block type byte, LEN and NLEN
constexpr uint8_t kZlibMethodDeflate = 8;
constexpr uint8_t kZlibPresetDictionary = 0x20;
constexpr unsigned kDeflateStoredBlock = 0;

// A header that zlib's reader (with its default window) takes.
bool IsZlibHeader(const uint8_t* header)
{
    const unsigned method = header[0] & 0x0F;
    const unsigned windowBits = (header[0] >> 4) + 8;
    return method == kZlibMethodDeflate && windowBits <= kWindowBits && (header[1] & kZlibPresetDictionary) == 0 &&
           (unsigned{header[0]} << 8 | header[1]) % 31 == 0;
}

void BeginDeflate(z_stream& stream, Bytef* buffer, int level)
{
    stream = z_stream{};
    if (const int result = deflateInit2(&stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
        result != Z_OK)
        ThrowZlibFailure(stream, result);
    stream.next_out = buffer;
    stream.avail_out = kCompressBufferSize;
}

void BeginInflate(z_stream& stream)
{
    stream = z_stream{};
    if (const int result = inflateInit(&stream); result != Z_OK)
        ThrowZlibFailure(stream, result);
}

// Hands the buffer's compressed bytes to `emit` and makes the whole buffer free again.
template <typename Emit>
void EmitBuffer(z_stream& stream, Bytef* buffer, Emit& emit)
{
    const DWORD filled = kCompressBufferSize - stream.avail_out;
    if (filled > 0)
        emit(buffer, filled);
    stream.next_out = buffer;
    stream.avail_out = kCompressBufferSize;
}

// Compresses `count` bytes; the buffer goes out only when it is full, so that
// the output is written in whole 64 KiB blocks.
template <typename Emit>
void DeflateData(z_stream& stream, Bytef* buffer, const void* data, DWORD count, Emit emit)
{
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = count;
    while (stream.avail_in > 0) {
        if (const int result = deflate(&stream, Z_NO_FLUSH); result != Z_OK)
            ThrowZlibFailure(stream, result);
        if (stream.avail_out == 0)
            EmitBuffer(stream, buffer, emit);
    }
}

// Ends the compressed data (Z_FINISH) or pushes out everything given so far
// (Z_SYNC_FLUSH), emitting the buffer after every round.
template <typename Emit>
void DeflateFlush(z_stream& stream, Bytef* buffer, int flush, Emit emit)
{
    for (;;) {
        const int result = deflate(&stream, flush);
        // A sync flush with nothing new to flush reports Z_BUF_ERROR: not a failure.
        const bool ok = result == Z_OK || (flush == Z_FINISH ? result == Z_STREAM_END : result == Z_BUF_ERROR);
        if (!ok)
            ThrowZlibFailure(stream, result);
        const bool more = flush == Z_FINISH ? result != Z_STREAM_END : stream.avail_out == 0;
        EmitBuffer(stream, buffer, emit);
        if (!more)
            return;
    }
}

// Fills `data` from the compressed bytes that `source` (buffer, size) -> count
// supplies; stops at the end of the zlib stream or of the input. Returns the
// count delivered.
template <typename Source>
DWORD InflateData(z_stream& stream, Bytef* buffer, void* data, DWORD count, Source source)
{
    stream.next_out = static_cast<Bytef*>(data);
    stream.avail_out = count;
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0) {
            const DWORD got = source(buffer, kCompressBufferSize);
            if (got == 0)
                break;
            stream.next_in = buffer;
            stream.avail_in = got;
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK)
            ThrowZlibFailure(stream, result);
    }
    return count - stream.avail_out;
}

// Compressed bytes go to the file itself, not through the compressing Write.
void WriteToFile(CFile& file, const Bytef* data, DWORD count)
{
    DWORD written = 0;
    if (!file.CFile::Write(data, count, &written) || written != count)
        ThrowStreamFailure("the compressed file cannot be written");
}

// zlib reports Z_DATA_ERROR when an unfinished compression is ended; while an
// exception unwinds that is expected, and the first exception must win.
void CheckEnd(const z_stream& stream, int result)
{
    if (result != Z_OK && std::uncaught_exceptions() == 0)
        ThrowZlibFailure(stream, result);
}

} // namespace

// CCompressFile

CCompressFile::CCompressFile() = default;

CCompressFile::~CCompressFile() { EndZlib(); }

void CCompressFile::EndZlib()
{
    if (!m_zlibActive)
        return;
    m_zlibActive = false;
    if (m_writing)
        deflateEnd(m_stream.get());
    else
        inflateEnd(m_stream.get());
}

bool CCompressFile::OpenRead(const std::wstring& path)
{
    if (!m_stream)
        m_stream = std::make_unique<z_stream>();
    EndZlib();
    if (!CFile::OpenRead(path))
        return false;
    BeginInflate(*m_stream);
    m_zlibActive = true;
    m_writing = false;
    return true;
}

bool CCompressFile::OpenWrite(const std::wstring& path)
{
    if (!m_stream)
        m_stream = std::make_unique<z_stream>();
    EndZlib();
    if (!CFile::OpenWrite(path))
        return false;
    BeginDeflate(*m_stream, m_buffer, kDeflateBestLevel);
    m_zlibActive = true;
    m_writing = true;
    return true;
}

bool CCompressFile::Read(void* buffer, DWORD count, DWORD* read)
{
    DWORD delivered = 0;
    if (count > 0 && m_zlibActive && !m_writing) {
        const auto fromFile = [this](Bytef* into, DWORD size) {
            DWORD got = 0;
            if (!CFile::Read(into, size, &got))
                ThrowStreamFailure("the compressed file cannot be read");
            return got;
        };
        delivered = InflateData(*m_stream, m_buffer, buffer, count, fromFile);
    }
    if (read != nullptr)
        *read = delivered;
    return count > 0 && delivered == count;
}

bool CCompressFile::Write(const void* buffer, DWORD count, DWORD* written)
{
    if (count == 0)
        return true;
    if (!m_zlibActive || !m_writing)
        return false;
    const auto toFile = [this](const Bytef* data, DWORD size) { WriteToFile(*this, data, size); };
    DeflateData(*m_stream, m_buffer, buffer, count, toFile);
    if (written != nullptr)
        *written = count;
    return true;
}

bool CCompressFile::Flush()
{
    if (m_zlibActive && m_writing) {
        const auto toFile = [this](const Bytef* data, DWORD size) { WriteToFile(*this, data, size); };
        DeflateFlush(*m_stream, m_buffer, Z_SYNC_FLUSH, toFile);
    }
    return CFile::Flush();
}

bool CCompressFile::Close(IStatus* status)
{
    if (m_zlibActive && IsOpen()) {
        if (m_writing) {
            const auto toFile = [this](const Bytef* data, DWORD size) { WriteToFile(*this, data, size); };
            DeflateFlush(*m_stream, m_buffer, Z_FINISH, toFile);
            m_zlibActive = false;
            deflateEnd(m_stream.get());
        } else {
            m_zlibActive = false;
            if (const int result = inflateEnd(m_stream.get()); result != Z_OK)
                ThrowZlibFailure(*m_stream, result);
        }
    }
    // After Abort the file is gone: the stream cannot be finished, only ended.
    EndZlib();
    return CFile::Close(status);
}

bool CCompressFile::RawRead(void* buffer, DWORD count) { return CFile::Read(buffer, count, nullptr); }

bool CCompressFile::RawWrite(const void* buffer, DWORD count) { return CFile::Write(buffer, count, nullptr); }

// DeflateState and InflateState

DeflateState::~DeflateState()
{
    if (active)
        deflateEnd(&stream);
}

InflateState::~InflateState()
{
    if (active)
        inflateEnd(&stream);
}

namespace {

void WriteToOutput(IStreamOut& output, const Bytef* data, DWORD count)
{
    DWORD written = 0;
    output.Write(data, count, &written);
    if (written < count)
        ThrowStreamFailure("the compressed data cannot be written");
}

} // namespace

void DeflateBegin(IStreamOut& output, DeflateState& state, int level)
{
    state.output = &output;
    if (state.active && state.level == level) {
        if (const int result = deflateReset(&state.stream); result != Z_OK)
            ThrowZlibFailure(state.stream, result);
        state.stream.next_out = state.buffer;
        state.stream.avail_out = kCompressBufferSize;
        return;
    }
    if (state.active) {
        state.active = false;
        deflateEnd(&state.stream);
    }
    BeginDeflate(state.stream, state.buffer, level);
    state.active = true;
    state.level = level;
}

void DeflateWrite(DeflateState& state, const void* data, DWORD count)
{
    const auto toOutput = [&state](const Bytef* bytes, DWORD size) { WriteToOutput(*state.output, bytes, size); };
    DeflateData(state.stream, state.buffer, data, count, toOutput);
}

void DeflateFinish(DeflateState& state)
{
    const auto toOutput = [&state](const Bytef* bytes, DWORD size) { WriteToOutput(*state.output, bytes, size); };
    DeflateFlush(state.stream, state.buffer, Z_FINISH, toOutput);
}

void DeflateEnd(DeflateState& state)
{
    if (!state.active)
        return;
    state.active = false;
    CheckEnd(state.stream, deflateEnd(&state.stream));
}

void InflateBegin(IStreamIn& input, InflateState& state)
{
    if (state.active) {
        state.active = false;
        inflateEnd(&state.stream);
    }
    state.input = &input;
    BeginInflate(state.stream);
    state.active = true;
}

void InflateBeginMemory(const void* data, std::size_t size, InflateState& state)
{
    if (size > std::numeric_limits<uInt>::max())
        ThrowStreamFailure("the compressed data is too large");
    if (state.active) {
        if (const int result = inflateReset(&state.stream); result != Z_OK)
            ThrowZlibFailure(state.stream, result);
    } else {
        BeginInflate(state.stream);
        state.active = true;
    }
    state.input = nullptr;
    state.stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    state.stream.avail_in = static_cast<uInt>(size);
}

void InflateRead(InflateState& state, void* data, DWORD count, DWORD* read)
{
    // A stream in memory has all its input from the start.
    const auto fromInput = [&state](Bytef* into, DWORD size) {
        DWORD got = 0;
        if (state.input != nullptr)
            state.input->Read(into, size, &got);
        return got;
    };
    const DWORD delivered = InflateData(state.stream, state.buffer, data, count, fromInput);
    if (read != nullptr)
        *read = delivered;
}

void InflateEnd(InflateState& state)
{
    if (!state.active)
        return;
    state.active = false;
    CheckEnd(state.stream, inflateEnd(&state.stream));
}

bool StoredZlibReader::Open(const void* data, std::size_t size)
{
    *this = StoredZlibReader();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kZlibHeaderBytes || !IsZlibHeader(bytes))
        return false;
    // The whole stream is walked and its checksum compared before a byte is
    // handed out: a damaged row must not become a wrong picture. libdeflate's
    // Adler-32 is many times zlib's on this machine's vector units.
    uint32_t checksum = 1;
    std::size_t total = 0;
    std::size_t at = kZlibHeaderBytes;
    for (bool final = false; !final;) {
        if (size - at < kStoredHeaderBytes)
            return false;
        // Bit 0 marks the final block, bits 1-2 its type; a stored block's
        // other bits are padding up to the byte's end.
        final = (bytes[at] & 1) != 0;
        if (((bytes[at] >> 1) & 3) != kDeflateStoredBlock)
            return false;
        const unsigned length = LoadLE16(bytes + at + 1);
        if ((length ^ LoadLE16(bytes + at + 3)) != 0xFFFFu)
            return false;
        at += kStoredHeaderBytes;
        if (size - at < length)
            return false;
        checksum = libdeflate_adler32(checksum, bytes + at, length);
        at += length;
        total += length;
    }
    if (size - at < kZlibChecksumBytes || LoadBE32(bytes + at) != checksum)
        return false;
    m_next = bytes + kZlibHeaderBytes;
    m_remaining = total;
    return true;
}

bool StoredZlibReader::Read(void* destination, std::size_t count)
{
    if (count > m_remaining)
        return false;
    Take(static_cast<uint8_t*>(destination), count);
    return true;
}

bool StoredZlibReader::Skip(std::size_t count)
{
    if (count > m_remaining)
        return false;
    Take(nullptr, count);
    return true;
}

void StoredZlibReader::Take(uint8_t* destination, std::size_t count)
{
    m_remaining -= count;
    while (count > 0) {
        // Open checked every block: the next one lies whole within the stream.
        while (m_blockLeft == 0) {
            m_blockLeft = LoadLE16(m_next + 1);
            m_at = m_next + kStoredHeaderBytes;
            m_next = m_at + m_blockLeft;
        }
        const std::size_t piece = std::min(count, m_blockLeft);
        if (destination != nullptr) {
            std::memcpy(destination, m_at, piece);
            destination += piece;
        }
        m_at += piece;
        m_blockLeft -= piece;
        count -= piece;
    }
}

} // namespace QV
