#include "platform/system_time.h"

#include <ctime>

#include "platform/file_time.h"

namespace QV::Platform {

bool FileTimeToSystemTime(const FILETIME& time, SYSTEMTIME& fields)
{
    const uint64_t ticks = FileTimeToTicks(time);
    if (ticks >= 0x8000000000000000u)
        return false;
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

} // namespace QV::Platform
