// One stream read to its end into another: a download into memory, a file
// copied through a temporary output. Callers: the photo service's downloads,
// the resize tool's copies of pictures it leaves as they are.
#pragma once

#include "base/status.h"
#include "base/stream.h"

namespace QV {

// Reads `from` to its end into `to` in blocks of `blockSize` bytes, reporting
// Progress (bytes so far of the larger of the announced size and one block)
// and asking IsCancelled before each block. False when a read or a write
// failed or the user cancelled. A file copied onto a file system where each
// write is a request (FUSE) takes larger blocks.
bool CopyStream(IStreamIn& from, IStreamOut& to, IStatus& status = g_NullStatus, DWORD blockSize = 1024);

} // namespace QV
