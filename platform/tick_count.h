// Milliseconds since an arbitrary start, wrapping at 2^32 as the program's
// progress clocks expect; monotonic, so wall-clock changes do not disturb them.
#pragma once

#include <chrono>

#include "platform/win_types.h"

namespace QV::Platform {

inline DWORD GetTickCount()
{
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace QV::Platform
