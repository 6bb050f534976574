/*
 * Checks conversions between calendar fields, UTC file times and local file times, under time
 * zones set by each test. File times count ticks from 1601, so results are compared either as Unix
 * seconds or as ticks built from them. The zone override has to be alive while a conversion runs,
 * because the expected values depend on its offset and summer rule.
 */
#include "platform/system_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/time_zone_override.h"
#include "platform/file_time.h"

namespace QV::Platform {
namespace {

using Test::TimeZoneOverride;

// The weekday and milliseconds stay zero, so converted times fall on whole seconds.
SYSTEMTIME Fields(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    fields.wSecond = static_cast<WORD>(second);
    return fields;
}

int64_t UnixSeconds(const FILETIME& time)
{
    // Whole seconds since 1601 less those from 1601 to 1970; the count is made signed first, so
    // moments before 1970 can come out negative.
    return static_cast<int64_t>(FileTimeToTicks(time) / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
}

TEST(LocalTimeToFileTime, TheZoneAndItsSummerRuleOfThatDate)
{
    // Five hours behind UTC, with summer time from the second Sunday of March to the first Sunday
    // of November.
    const TimeZoneOverride zone("EST5EDT,M3.2.0,M11.1.0");
    FILETIME time{};
    // 2009-07-14 18:30:05 summer time (UTC-4) is 22:30:05 UTC.
    ASSERT_TRUE(LocalTimeToFileTime(Fields(2009, 7, 14, 18, 30, 5), time));
    EXPECT_EQ(UnixSeconds(time), 1247610605);
    // In January the same zone is UTC-5.
    ASSERT_TRUE(LocalTimeToFileTime(Fields(2009, 1, 14, 18, 30, 5), time));
    EXPECT_EQ(UnixSeconds(time), 1231975805);
    EXPECT_EQ(FileTimeToTicks(time) % kFileTimeTicksPerSecond, 0u);
}

TEST(LocalTimeToFileTime, FieldsThatNameNoMomentAreRefused)
{
    const TimeZoneOverride zone("UTC0");
    // The refused rows each break a calendar or range rule; 1900 has no 29 February because a
    // century year is a leap year only when 400 divides it.
    const struct {
        const char* name;
        SYSTEMTIME fields;
        bool valid;
    } cases[] = {
        {"all zeros", Fields(0, 0, 0, 0, 0, 0), false},
        {"29 February of a leap year", Fields(2008, 2, 29, 0, 0, 0), true},
        {"29 February of another year", Fields(2009, 2, 29, 0, 0, 0), false},
        {"29 February 1900", Fields(1900, 2, 29, 0, 0, 0), false},
        {"31 April", Fields(2009, 4, 31, 0, 0, 0), false},
        {"month 13", Fields(2009, 13, 1, 0, 0, 0), false},
        {"hour 24", Fields(2009, 1, 1, 24, 0, 0), false},
        {"second 60", Fields(2009, 1, 1, 0, 0, 60), false},
        {"before 1601", Fields(1600, 12, 31, 23, 59, 59), false},
        {"1 January 1601", Fields(1601, 1, 1, 0, 0, 0), true},
        {"one second before 1970", Fields(1969, 12, 31, 23, 59, 59), true},
    };
    for (const auto& c : cases) {
        // A recognisable start value: after a refusal the output must still hold it.
        FILETIME time{7, 7};
        EXPECT_EQ(LocalTimeToFileTime(c.fields, time), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(FileTimeToTicks(time), FileTimeToTicks(FILETIME{7, 7})) << c.name;
        }
    }
    FILETIME time{};
    ASSERT_TRUE(LocalTimeToFileTime(Fields(1601, 1, 1, 0, 0, 0), time));
    // The earliest accepted moment is tick 0, which is why 1600 is refused above.
    EXPECT_EQ(FileTimeToTicks(time), 0u);
}

TEST(FileTimeToLocalFileTime, AddsTheZonesOffsetAtThatMoment)
{
    auto unixTime = [](int64_t seconds) {
        // The 1601 offset is added before the cast to unsigned, then seconds become ticks.
        return TicksToFileTime(static_cast<uint64_t>(seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond);
    };
    const FILETIME winter = unixTime(1704067200);  // 2024-01-01 00:00 UTC
    const FILETIME summer = unixTime(1719792000);  // 2024-07-01 00:00 UTC
    // In these zone strings the number counts hours behind UTC, so "XYZ-2" is two hours ahead and
    // adds 7200 seconds. The refused rows expect {1, 1}, the value the output starts with: tick 0
    // less five hours would fall before 1601, and the last row has the top bit of its 64-bit count
    // set.
    const struct {
        const char* zone;
        FILETIME utc;
        bool converted;
        FILETIME local;
    } cases[] = {
        {"UTC0", winter, true, winter},
        {"XYZ-2", winter, true, unixTime(1704067200 + 7200)},
        {"EST5EDT,M3.2.0,M11.1.0", winter, true, unixTime(1704067200 - 5 * 3600)},
        {"EST5EDT,M3.2.0,M11.1.0", summer, true, unixTime(1719792000 - 4 * 3600)},
        {"EST5EDT,M3.2.0,M11.1.0", FILETIME{0, 0}, false, FILETIME{1, 1}},  // before 1601 locally
        {"UTC0", FILETIME{0, 0x80000000u}, false, FILETIME{1, 1}},
    };
    for (const auto& c : cases) {
        const TimeZoneOverride zone(c.zone);
        FILETIME local{1, 1};
        EXPECT_EQ(FileTimeToLocalFileTime(c.utc, local), c.converted) << c.zone;
        EXPECT_EQ(CompareFileTime(local, c.local), 0) << c.zone;
    }
}

} // namespace
} // namespace QV::Platform
