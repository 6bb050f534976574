/*
 * Converts between file times, which count 100-nanosecond ticks from 1601, and calendar fields by
 * way of the C library's Unix time. Whole seconds are moved between the 1601 and 1970 epochs, and
 * gmtime_r, localtime_r or mktime does the calendar work. The output argument is written after the
 * last check, so a false return leaves it unchanged.
 */
#include "platform/system_time.h"

#include <cerrno>
#include <ctime>

#include "platform/file_time.h"

namespace QV::Platform {

bool FileTimeToSystemTime(const FILETIME& time, SYSTEMTIME& fields)
{
    const uint64_t ticks = FileTimeToTicks(time);
    if (ticks >= 0x8000000000000000u)
        return false;
    // Dividing while the count still starts at 1601 keeps it non-negative, so dates before 1970
    // round down as well. 15,000,000 ticks give second 1 and, from the remainder, 500
    // milliseconds.
    const auto seconds = static_cast<int64_t>(ticks / kFileTimeTicksPerSecond);
    const std::time_t unixSeconds = static_cast<std::time_t>(seconds - kFileTimeUnixEpochSeconds);
    struct tm calendar {};
    if (gmtime_r(&unixSeconds, &calendar) == nullptr)
        return false;
    fields.wYear = static_cast<WORD>(calendar.tm_year + 1900);
    fields.wMonth = static_cast<WORD>(calendar.tm_mon + 1);
    fields.wDayOfWeek = static_cast<WORD>(calendar.tm_wday);
    fields.wDay = static_cast<WORD>(calendar.tm_mday);
    fields.wHour = static_cast<WORD>(calendar.tm_hour);
    fields.wMinute = static_cast<WORD>(calendar.tm_min);
    fields.wSecond = static_cast<WORD>(calendar.tm_sec);
    fields.wMilliseconds = static_cast<WORD>(ticks % kFileTimeTicksPerSecond / 10'000);
    return true;
}

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; the caller tests that range before it calls
// this.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

bool LocalTimeToFileTime(const SYSTEMTIME& fields, FILETIME& time)
{
    // mktime would quietly carry a 30 February into March: check the fields first.
    if (fields.wYear < 1601 || fields.wYear > 30827 || fields.wMonth < 1 || fields.wMonth > 12 || fields.wDay < 1 ||
        fields.wDay > DaysInMonth(fields.wYear, fields.wMonth) || fields.wHour > 23 || fields.wMinute > 59 ||
        fields.wSecond > 59)
        return false;
    struct tm calendar {};
    calendar.tm_year = fields.wYear - 1900;
    calendar.tm_mon = fields.wMonth - 1;
    calendar.tm_mday = fields.wDay;
    calendar.tm_hour = fields.wHour;
    calendar.tm_min = fields.wMinute;
    calendar.tm_sec = fields.wSecond;
    calendar.tm_isdst = -1;  // the zone's own rule for that date
    errno = 0;
    const std::time_t unixSeconds = std::mktime(&calendar);
    // -1 is also the valid time one second before 1970 UTC, so errno, cleared beforehand, tells it
    // from a failure.
    if (unixSeconds == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    const int64_t seconds = static_cast<int64_t>(unixSeconds) + kFileTimeUnixEpochSeconds;
    // The first hours of 1601 in a zone east of UTC fall before the file time epoch: two hours
    // ahead, midnight on 1 January gives -7200.
    if (seconds < 0)
        return false;
    time = TicksToFileTime(static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond);
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local)
{
    const uint64_t ticks = FileTimeToTicks(utc);
    if (ticks >= 0x8000000000000000u)
        return false;
    const std::time_t unixSeconds =
        static_cast<std::time_t>(static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds);
    struct tm calendar {};
    if (localtime_r(&unixSeconds, &calendar) == nullptr)
        return false;
    // The offset is added to the full tick count, so the fraction of a second survives.
    const int64_t shifted = static_cast<int64_t>(ticks) + static_cast<int64_t>(calendar.tm_gmtoff) * kFileTimeTicksPerSecond;
    if (shifted < 0 || static_cast<uint64_t>(shifted) >= 0x8000000000000000u)
        return false;
    local = TicksToFileTime(static_cast<uint64_t>(shifted));
    return true;
}

} // namespace QV::Platform
