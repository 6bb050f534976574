// Type-safe printf-style formatting for the string table's texts ("%s", "%d",
// "%ld", "%04d", "%x", "%%", ...). Arguments are taken by their C++ type, so a
// wrong or missing argument can never read memory that is not there: a missing
// argument, or an argument whose type the conversion cannot print, throws
// fmt::format_error (a std::runtime_error).
#pragma once

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include <string>
#include <string_view>

namespace QV::Platform {

template <typename... Args>
std::wstring FormatString(std::wstring_view format, const Args&... args)
{
    return fmt::sprintf(fmt::basic_string_view<wchar_t>(format.data(), format.size()), args...);
}

} // namespace QV::Platform
