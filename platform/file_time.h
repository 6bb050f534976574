// FILETIME (100 ns ticks since 1601-01-01 UTC) to and from POSIX times, so that
// stored times and the values hashed from them are the ones Windows would give.
#pragma once

#include <ctime>

#include "platform/win_types.h"

namespace QV::Platform {

constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeUnixEpochSeconds = 11'644'473'600;
// The latest time a FILETIME holds as Windows reads it (a signed count, in
// 30828): what the calendar conversions and the stored ticks take.
constexpr uint64_t kFileTimeLatestTicks = 0x7FFF'FFFF'FFFF'FFFFull;

uint64_t FileTimeToTicks(const FILETIME& ft);
FILETIME TicksToFileTime(uint64_t ticks);

// Times before 1601 clamp to 0, times after kFileTimeLatestTicks to it (a
// file system keeps times up to 2^63-1 seconds, which anyone may give their
// file); sub-tick nanoseconds are truncated.
FILETIME TimespecToFileTime(const struct timespec& ts);
struct timespec FileTimeToTimespec(const FILETIME& ft);

// The current UTC time, as GetSystemTimeAsFileTime.
FILETIME GetSystemTimeAsFileTime();

// -1, 0 or 1, as CompareFileTime.
int CompareFileTime(const FILETIME& a, const FILETIME& b);

} // namespace QV::Platform
