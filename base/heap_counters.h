// The two process-wide byte counters whose sum the status bar shows: bytes of
// image page records and blobs, and bytes of temporary buffers (pixel rows,
// codec memory, string copies). Changed from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace QV {

inline std::atomic<int64_t> ImageHeapBytes{0};
inline std::atomic<int64_t> TempBufferBytes{0};

} // namespace QV
