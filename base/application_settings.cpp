#include "base/application_settings.h"

#include "platform/string_table.h"

namespace {

constexpr UINT kDefaultWebFooter = 334;
constexpr UINT kDefaultWebHeader = 335;

// A default text from the string table, or empty when the table lacks it.
std::wstring OptionalString(UINT id)
{
    const wchar_t* text = QV::Platform::FindString(id);
    return text != nullptr ? text : L"";
}

} // namespace

ApplicationSettings::ApplicationSettings()
    : WebHeader(OptionalString(kDefaultWebHeader))
    , WebFooter(OptionalString(kDefaultWebFooter))
{
}
