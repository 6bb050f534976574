// Type-safe printf-style formatting for the string table's texts ("%s", "%d",
// "%ld", "%04d", "%x", "%%", ...). Arguments are taken by their C++ type, so a
// wrong or missing argument can never read memory that is not there: a missing
// argument, or an argument whose type the conversion cannot print, throws
// fmt::format_error (a std::runtime_error).
#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

namespace QV::Platform {

// The formatting itself, compiled once (platform/format.cpp): the printf
// machinery is a large template that would otherwise be instantiated again in
// every unit that formats a text.
std::wstring FormatStringWithArgs(std::wstring_view format, fmt::wprintf_args args);

template <typename... Args>
std::wstring FormatString(std::wstring_view format, const Args&... args)
{
    return FormatStringWithArgs(format, fmt::make_wprintf_args(args...));
}

} // namespace QV::Platform
