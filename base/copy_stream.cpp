/*
 * Pulls blocks through one reused buffer until a read yields nothing; after a cancel or failure,
 * blocks already written are not undone here.
 */
#include "base/copy_stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QV {

bool CopyStream(IStreamIn& from, IStreamOut& to, IStatus& status, DWORD blockSize)
{
    ULONGLONG total = 0;
    from.GetSize(total);
    ULONGLONG done = 0;
    // At least one byte, as a zero-byte read would pass for the end.
    std::vector<uint8_t> block(std::max<DWORD>(blockSize, 1));
    const auto size = static_cast<DWORD>(block.size());
    for (;;) {
        if (status.IsCancelled())
            return false;
        DWORD read = 0;
        if (!from.Read(block.data(), size, &read))
            return false;
        if (read == 0)
            return true;
        DWORD written = 0;
        if (!to.Write(block.data(), read, &written) || written != read)
            return false;
        done += read;
        // A total left at 0 with 1024-byte blocks gives a maximum of 1024, never 0.
        status.Progress(static_cast<int>(done), static_cast<int>(std::max<ULONGLONG>(total, size)));
    }
}

} // namespace QV
