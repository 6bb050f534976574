// Numbers, file sizes, dates and times as text for the user: the status bar, the
// detail view, the information panels, generated file names and the bug report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/string_table.h"
#include "platform/win_types.h"

namespace QV {

// The program's language identifier: neutral, so the user's defaults apply to
// dates, numbers and system texts.
constexpr DWORD kLanguageId = 0;

std::wstring IntToString(int value);
std::wstring LongToString(long value);

// printf-style formatting, type-safe (see QV::Platform::FormatString).
template <typename... Args>
std::wstring Format(std::wstring_view format, const Args&... args)
{
    return Platform::FormatString(format, args...);
}

// The string-table text of `id` used as the format; empty when there is no such text.
template <typename... Args>
std::wstring FormatResourceString(unsigned id, const Args&... args)
{
    const wchar_t* format = Platform::FindString(id);
    return format ? Platform::FormatString(format, args...) : std::wstring();
}

// "12.00 kb" up to 1,048,576 bytes, "3.00 mb" above, in the user's number format;
// the two fraction digits are the remainder in hundredths, rounded down.
std::wstring FormatFileSize(uint64_t bytes);

// Date and time of a file time's own fields (callers pass local file times).
// `locale` is the program's language identifier; the user's locale applies.
std::wstring FormatDate(const FILETIME& time, DWORD locale, bool shortDate);
std::wstring FormatTime(const FILETIME& time, DWORD locale);
// "YYYYMMDD", for generated file names.
std::wstring FormatDateStamp(const FILETIME& time);

} // namespace QV
