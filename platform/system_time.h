// FILETIME to its calendar fields, as FileTimeToSystemTime does it: no time-zone
// conversion, so a local file time gives local fields. And local calendar
// fields to a UTC FILETIME, for dates that files record in local time, and UTC
// file times to local ones.
#pragma once

#include "platform/win_types.h"

namespace QV::Platform {

// False for the values Windows refuses (at or above 0x8000000000000000 ticks).
bool FileTimeToSystemTime(const FILETIME& time, SYSTEMTIME& fields);
// A UTC file time as the user's local time, with the offset from UTC that the
// local time zone has at that moment (daylight saving included). False for the
// values Windows refuses; `local` is then unchanged.
bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);

// The moment that the fields name in the local time zone (its daylight saving
// rule of that date included), as UTC. False, with `time` unchanged, unless the
// fields form a real date and time from the year 1601 to 30827 (day of week and
// milliseconds are not looked at; the result has no milliseconds).
bool LocalTimeToFileTime(const SYSTEMTIME& fields, FILETIME& time);

} // namespace QV::Platform
