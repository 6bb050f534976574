// FILETIME to its calendar fields, as FileTimeToSystemTime does it: no time-zone
// conversion, so a local file time gives local fields.
#pragma once

#include "platform/win_types.h"

namespace QV::Platform {

// False for the values Windows refuses (at or above 0x8000000000000000 ticks).
bool FileTimeToSystemTime(const FILETIME& time, SYSTEMTIME& fields);

} // namespace QV::Platform
