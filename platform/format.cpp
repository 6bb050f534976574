/*
 * Runs fmt's wide printf over type-erased arguments; its exceptions pass straight to the caller.
 */
#include "platform/format.h"

#include <fmt/xchar.h>

namespace QV::Platform {

std::wstring FormatStringWithArgs(std::wstring_view format, fmt::wprintf_args args)
{
    return fmt::vsprintf(fmt::basic_string_view<wchar_t>(format.data(), format.size()), args);
}

} // namespace QV::Platform
