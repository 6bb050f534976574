// File times as the packed DOS date and time that zip entries carry: the local
// date in the high 16 bits (years since 1980, month, day) and the local time of
// day in the low 16 bits (hours, minutes, seconds halved). Zip readers take the
// value as local time, so the conversion goes through the user's time zone.
#pragma once

#include "platform/win_types.h"

namespace QV::Platform {

// Seconds are rounded down to even. Times before 1980-01-01 00:00:00 or after
// 2107-12-31 23:59:58 (local) give those ends of the range.
DWORD FileTimeToLocalDosDateTime(const FILETIME& time);

} // namespace QV::Platform
