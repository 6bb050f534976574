/*
 * Checks FormatString, a printf-like formatter for wide strings that checks its arguments against
 * the conversions. Valid formats are compared with their text, and wrong or missing arguments must
 * throw.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QV::Platform::FormatString;

TEST(FormatString, ConversionsOfTheStringTable)
{
    const std::wstring name = L"photo.jpg";
    EXPECT_EQ(FormatString(L"Decoding %s", name), L"Decoding photo.jpg");
    EXPECT_EQ(FormatString(L"Decoding %s", L"x.png"), L"Decoding x.png");
    EXPECT_EQ(FormatString(L"%dx%dx%d Windows Bitmap", 640, 480, 24), L"640x480x24 Windows Bitmap");
    // Beyond the signed 32-bit range, so reading it as signed would print a negative number.
    EXPECT_EQ(FormatString(L"%u", 4000000000u), L"4000000000");
    // Needs more than 32 bits, so the l must not be dropped.
    EXPECT_EQ(FormatString(L"%ld", 9000000000L), L"9000000000");
    EXPECT_EQ(FormatString(L"%04d%02d%02d", 2026, 3, 7), L"20260307");
    EXPECT_EQ(FormatString(L"%x", 255), L"ff");
    // 3054 = 11*256 + 14*16 + 14, that is BEE.
    EXPECT_EQ(FormatString(L"%0lX", 3054L), L"BEE");
    EXPECT_EQ(FormatString(L"100%%"), L"100%");
    EXPECT_EQ(FormatString(L"%c", L'Q'), L"Q");
}

TEST(FormatString, MismatchedOrMissingArgumentsNeverReadBeyondThem)
{
    // The first %s is satisfied; the second has no argument left.
    EXPECT_THROW(FormatString(L"%s and %s", std::wstring(L"one")), std::runtime_error);
    EXPECT_THROW(FormatString(L"%d"), std::runtime_error);
    // A string where a number is expected, or the reverse, is refused.
    EXPECT_THROW(FormatString(L"%d", std::wstring(L"seven")), std::runtime_error);
    EXPECT_THROW(FormatString(L"%s", 42), std::runtime_error);
}

} // namespace
