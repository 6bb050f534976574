#include "base/file_checksum.h"

#include <libdeflate.h>

#include <vector>

#include "base/file.h"

namespace QV {

std::optional<uint32_t> FileContentChecksum(const std::wstring& path)
{
    // Opened as a regular file only: a pipe put at the name would never end.
    CFile file;
    if (!file.OpenRead(path))
        return std::nullopt;
    return FileContentChecksum(file, [] { return false; });
}

std::optional<uint32_t> FileContentChecksum(CFile& file, const std::function<bool()>& giveUp)
{
    constexpr DWORD kPiece = 1u << 20;
    std::vector<uint8_t> piece(kPiece);
    uint32_t checksum = libdeflate_crc32(0, nullptr, 0);
    for (;;) {
        if (giveUp())
            return std::nullopt;
        DWORD read = 0;
        if (!file.Read(piece.data(), kPiece, &read))
            return std::nullopt;
        if (read == 0)
            return checksum;
        checksum = libdeflate_crc32(checksum, piece.data(), read);
    }
}

} // namespace QV
