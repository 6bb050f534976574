#include "base/copy_stream.h"

#include <algorithm>
#include <cstdint>

namespace QV {

bool CopyStream(IStreamIn& from, IStreamOut& to, IStatus& status)
{
    ULONGLONG total = 0;
    from.GetSize(total);
    ULONGLONG done = 0;
    uint8_t block[1024];
    for (;;) {
        if (status.IsCancelled())
            return false;
        DWORD read = 0;
        if (!from.Read(block, sizeof block, &read))
            return false;
        if (read == 0)
            return true;
        DWORD written = 0;
        if (!to.Write(block, read, &written) || written != read)
            return false;
        done += read;
        status.Progress(static_cast<int>(done), static_cast<int>(std::max<ULONGLONG>(total, sizeof block)));
    }
}

} // namespace QV
