/*
 * Reads the length prefix, then the text in chunks into a local string, handed to the caller only
 * once complete.
 */
#include "base/stream_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/byte_order.h"

namespace QV {
namespace {

constexpr DWORD kChunkBytes = 64 * 1024;

bool ReadExactly(IStreamIn* stream, void* buffer, DWORD count)
{
    DWORD read = 0;
    // A short read fails even when Read reports success.
    return stream->Read(buffer, count, &read) && read == count;
}

} // namespace

bool ReadStringA(IStreamIn* stream, std::string& text)
{
    uint8_t lengthBytes[4];
    if (!ReadExactly(stream, lengthBytes, sizeof lengthBytes))
        return false;
    const DWORD length = LoadLE32(lengthBytes);
    std::string result;
    while (result.size() < length) {
        // A length of 150,000 takes chunks of 65,536, 65,536 and 18,928 bytes.
        const DWORD chunk = std::min<DWORD>(length - static_cast<DWORD>(result.size()), kChunkBytes);
        const std::size_t start = result.size();
        result.resize(start + chunk);
        if (!ReadExactly(stream, result.data() + start, chunk))
            return false;
    }
    text = std::move(result);
    return true;
}

} // namespace QV
