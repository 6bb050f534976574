/*
 * Checks how number text is regrouped under given separators and how tick counts of 100
 * nanoseconds become calendar fields. The grouping cases pass their format in and so do not depend
 * on the machine's locale, while the C-locale case sets the environment before it asks for the
 * user's format.
 */
#include "platform/locale_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "base/scoped_env.h"
#include "platform/file_time.h"
#include "platform/system_time.h"

namespace {

using namespace QV::Platform;

TEST(FormatNumber, GroupsDigitsAsTheFormatSays)
{
    const NumberFormat english{L".", L",", "\3"};
    const NumberFormat german{L",", L".", "\3\3"};
    // The grouping string gives group sizes from the right and its last size repeats: 123456789
    // splits into 789, then 56, 34 and 12.
    const NumberFormat indian{L".", L",", "\3\2"};
    // CHAR_MAX ends the grouping, so 1234567 gets one separator and the 1234 before it stays
    // whole.
    const NumberFormat once{L".", L" ", std::string("\3") + static_cast<char>(CHAR_MAX)};
    const NumberFormat plain{L".", L"", ""};
    struct Case {
        const NumberFormat& format;
        const wchar_t* number;
        const wchar_t* expected;
    } cases[] = {
        {english, L"1234567.89", L"1,234,567.89"},
        {english, L"123.00", L"123.00"},
        {english, L"-1234", L"-1,234"},
        {german, L"5242880.00", L"5.242.880,00"},
        {indian, L"123456789.5", L"12,34,56,789.5"},
        {once, L"1234567.00", L"1234 567.00"},
        {plain, L"1234567.00", L"1234567.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.number, c.format), c.expected) << c.number;
}

TEST(FormatNumber, TheCLocaleDoesNotGroup)
{
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    const NumberFormat format = UserNumberFormat();
    EXPECT_EQ(format.decimalSeparator, L".");
    EXPECT_EQ(FormatNumber(L"1234567.00", format), L"1234567.00");
}

TEST(FileTimeToSystemTime, GivesTheCalendarFieldsWithoutZoneConversion)
{
    SYSTEMTIME fields{};
    ASSERT_TRUE(FileTimeToSystemTime(TicksToFileTime(0), fields));
    EXPECT_EQ(fields.wYear, 1601);
    EXPECT_EQ(fields.wMonth, 1);
    EXPECT_EQ(fields.wDay, 1);
    EXPECT_EQ(fields.wDayOfWeek, 1);  // a Monday

    // The extra 5,678,900 ticks are 567.89 ms, and 567 is expected below: the fraction is cut off,
    // not rounded.
    const uint64_t leapDay = (951782400ull + kFileTimeUnixEpochSeconds) * 10'000'000 + 5'678'900;  // 2000-02-29
    ASSERT_TRUE(FileTimeToSystemTime(TicksToFileTime(leapDay + (23 * 3600 + 59 * 60 + 58) * 10'000'000ull), fields));
    EXPECT_EQ(fields.wYear, 2000);
    EXPECT_EQ(fields.wMonth, 2);
    EXPECT_EQ(fields.wDay, 29);
    EXPECT_EQ(fields.wHour, 23);
    EXPECT_EQ(fields.wMinute, 59);
    EXPECT_EQ(fields.wSecond, 58);
    EXPECT_EQ(fields.wMilliseconds, 567);

    // A tick count with its top bit set is refused instead of giving a date.
    EXPECT_FALSE(FileTimeToSystemTime(TicksToFileTime(0x8000000000000000ull), fields));
}

} // namespace
