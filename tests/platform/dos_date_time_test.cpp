/*
 * Checks the conversion of a UTC file time to a packed DOS date and time in a chosen local zone,
 * clamped to 1980 through 2107.
 */
#include "platform/dos_date_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/time_zone_override.h"
#include "platform/file_time.h"

namespace QV::Platform {
namespace {

using Test::TimeZoneOverride;

DWORD Dos(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds are stored in twos: 56 and 57 both give 28.
    return (static_cast<DWORD>(((year - 1980) << 9) | (month << 5) | day) << 16) |
           static_cast<DWORD>((hour << 11) | (minute << 5) | (second / 2));
}

TEST(FileTimeToLocalDosDateTime, LocalFieldsInTheDosRange)
{
    struct Case {
        const char* name;
        const char* zone;
        time_t utcSeconds;
        DWORD expected;
    };
    // POSIX zone offsets count westward, so XST-2 is two hours ahead of UTC and XST+5 five behind.
    const Case cases[] = {
        {"odd second rounds down", "UTC0", 1623760497, Dos(2021, 6, 15, 12, 34, 56)},
        {"east of UTC", "XST-2", 1623760497, Dos(2021, 6, 15, 14, 34, 56)},
        {"local date before the UTC date", "XST+5", 1609459200, Dos(2020, 12, 31, 19, 0, 0)},
        {"first DOS second", "UTC0", 315532800, Dos(1980, 1, 1, 0, 0, 0)},
        {"before 1980 clamps", "UTC0", 0, Dos(1980, 1, 1, 0, 0, 0)},
        {"after 2107 clamps", "UTC0", 4354819200, Dos(2107, 12, 31, 23, 59, 58)},
    };
    for (const auto& c : cases) {
        TimeZoneOverride zone(c.zone);
        // The added 999'999'999 ns would turn 12:34:57 into 58 if the conversion rounded up.
        EXPECT_EQ(FileTimeToLocalDosDateTime(TimespecToFileTime({c.utcSeconds, 999'999'999})), c.expected) << c.name;
    }
}

} // namespace
} // namespace QV::Platform
