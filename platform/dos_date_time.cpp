/*
 * Splits a file time into local calendar fields, clamps them to the years 1980 to 2107 and packs
 * them into one DWORD.
 */
#include "platform/dos_date_time.h"

#include <ctime>

#include "platform/file_time.h"

namespace QV::Platform {
namespace {

constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

// Masks nothing, so the caller must pass fields already in range. 2024-03-05 10:30:45 gives the
// date 44 << 9 | 3 << 5 | 5 = 22629 and the time 10 << 11 | 30 << 5 | 22 = 21462.
DWORD Pack(int year, int month, int day, int hour, int minute, int second)
{
    const DWORD date = static_cast<DWORD>(((year - kFirstDosYear) << 9) | (month << 5) | day);
    const DWORD time = static_cast<DWORD>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

} // namespace

DWORD FileTimeToLocalDosDateTime(const FILETIME& time)
{
    const time_t seconds = FileTimeToTimespec(time).tv_sec;
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        return Pack(kFirstDosYear, 1, 1, 0, 0, 0);
    const int year = local.tm_year + 1900;
    if (year < kFirstDosYear)
        return Pack(kFirstDosYear, 1, 1, 0, 0, 0);
    if (year > kLastDosYear)
        return Pack(kLastDosYear, 12, 31, 23, 59, 58);
    // A leap second (60) is kept inside the field's range.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return Pack(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, second);
}

} // namespace QV::Platform
