// Numbers, dates and times in the user's locale (LC_NUMERIC and LC_TIME of the
// environment), in place of GetNumberFormatW, GetDateFormatW and GetTimeFormatW
// with the user's defaults. The text helpers of the base library call these.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace QV::Platform {

struct NumberFormat {
    std::wstring decimalSeparator = L".";
    std::wstring thousandsSeparator;
    // Group sizes from the decimal point leftwards, the last one repeating; a
    // value of CHAR_MAX or an empty text ends grouping (the C library's form).
    std::string grouping;
};

NumberFormat UserNumberFormat();

// A plain number text ("-1234567.89") with the format's grouping and decimal
// separator ("-1,234,567.89"); the fraction digits are kept as they are.
std::wstring FormatNumber(std::wstring_view number, const NumberFormat& format);

// The user's short date (the locale's preferred date) or long date (weekday, day,
// month name and year).
std::wstring FormatUserDate(const SYSTEMTIME& time, bool shortDate);
// The user's time of day with seconds.
std::wstring FormatUserTime(const SYSTEMTIME& time);

} // namespace QV::Platform
