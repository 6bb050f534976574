/*
 * Checks the exact text the formatting helpers return for dates, times, numbers, string table
 * entries and file sizes. The date and size tests fix LC_ALL to "C" before they format anything,
 * since their expected texts are written for that locale.
 */
#include "base/text_format.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/scoped_env.h"
#include "platform/file_time.h"

namespace {

using namespace QV;

// 2026-03-07 19:05:09.250, Saturday.
FILETIME SaturdayEvening()
{
    // FILETIME counts 100 ns ticks from 1601, so the Unix seconds are first moved to that epoch,
    // then multiplied by ten million; 2'500'000 ticks add the 250 ms. The seconds stand for
    // 19:05:09 in UTC.
    return Platform::TicksToFileTime((1772910309ull + Platform::kFileTimeUnixEpochSeconds) * 10'000'000 + 2'500'000);
}

// The flag picks the short numeric date or the long one with the weekday. Zero ticks are still a
// date, the first day of 1601, not an empty text.
TEST(TextFormat, DatesAndTimesInTheUsersLocale)
{
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    EXPECT_EQ(FormatDate(SaturdayEvening(), kLanguageId, true), L"03/07/26");
    EXPECT_EQ(FormatDate(SaturdayEvening(), kLanguageId, false), L"Saturday, 7 March 2026");
    EXPECT_EQ(FormatTime(SaturdayEvening(), kLanguageId), L"19:05:09");
    EXPECT_EQ(FormatDateStamp(SaturdayEvening()), L"20260307");
    EXPECT_EQ(FormatDateStamp(Platform::TicksToFileTime(0)), L"16010101");
}

TEST(TextFormat, NumbersAndStringTableFormats)
{
    // The smallest int, written as a subtraction because 2147483648 itself does not fit an int.
    EXPECT_EQ(IntToString(-2147483647 - 1), L"-2147483648");
    EXPECT_EQ(LongToString(9000000000L), L"9000000000");
    EXPECT_EQ(Format(L"%s: %d", std::wstring(L"x"), 3), L"x: 3");
    EXPECT_EQ(FormatResourceString(588, std::wstring(L"10:00:00")), L"Quorvandale started at 10:00:00");
    EXPECT_EQ(FormatResourceString(4, 1), L"");  // no such string
}

TEST(TextFormat, FileSizes)
{
    const struct {
        ULONGLONG bytes;
        const wchar_t* text;
    } cases[] = {
        {1048576, L"1024.00 kb"},       // exactly 1 MiB is still kilobytes
        {1048577, L"1.00 mb"},          // one byte more is megabytes
        {12288, L"12.00 kb"},
        {3145728, L"3.00 mb"},
        {1535, L"1.49 kb"},             // the fraction is hundredths, rounded down
        {1034, L"1.00 kb"},             // a small remainder keeps two digits
        {5ull << 40, L"5242880.00 mb"}, // beyond 4 GiB
    };
    QV::Test::ScopedEnv locale("LC_ALL", "C");
    // The byte count is printed on failure to tell which row went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

} // namespace
