/*
 * Converts between 100 ns tick counts split over two 32-bit halves and POSIX seconds plus
 * nanoseconds. Arithmetic and comparison go through the joined 64-bit count. The current time is
 * read from the realtime clock and takes the same clamping conversion as a file's time.
 */
#include "platform/file_time.h"

#include <algorithm>

namespace QV::Platform {

uint64_t FileTimeToTicks(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME TicksToFileTime(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

FILETIME TimespecToFileTime(const struct timespec& ts)
{
    // Compared before anything is added or multiplied, which would overflow.
    constexpr int64_t kLatestSeconds =
        static_cast<int64_t>(kFileTimeLatestTicks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
    if (ts.tv_sec < -kFileTimeUnixEpochSeconds)
        return FILETIME{0, 0};
    if (ts.tv_sec > kLatestSeconds)
        return TicksToFileTime(kFileTimeLatestTicks);
    const uint64_t ticks = static_cast<uint64_t>(ts.tv_sec + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond +
                           static_cast<uint64_t>(ts.tv_nsec) / 100;
    // The last second allowed above is only partly in range: it has 4,775,807 ticks left, so half
    // a second more (5,000,000 ticks) is cut here.
    return TicksToFileTime(std::min(ticks, kFileTimeLatestTicks));
}

struct timespec FileTimeToTimespec(const FILETIME& ft)
{
    const uint64_t ticks = FileTimeToTicks(ft);
    struct timespec ts {};
    // Divided unsigned, then subtracted signed: 0 ticks gives -11,644,473,600 seconds, and the
    // nanoseconds stay non-negative.
    ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds);
    ts.tv_nsec = static_cast<long>((ticks % kFileTimeTicksPerSecond) * 100);
    return ts;
}

FILETIME GetSystemTimeAsFileTime()
{
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return TimespecToFileTime(now);
}

int CompareFileTime(const FILETIME& a, const FILETIME& b)
{
    const uint64_t ta = FileTimeToTicks(a);
    const uint64_t tb = FileTimeToTicks(b);
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

} // namespace QV::Platform
