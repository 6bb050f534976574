#include "base/xml_escape.h"

#include "base/character_escape.h"

namespace QV {
namespace {

// Tab, line feed, carriage return and the apostrophe as "&#%d;" with their codes.
constexpr CharacterEscape kXmlEscapes[] = {
    {L'&', L"&amp;"}, {L'<', L"&lt;"},  {L'>', L"&gt;"},   {L'"', L"&quot;"},
    {L'\t', L"&#9;"}, {L'\n', L"&#10;"}, {L'\r', L"&#13;"}, {L'\'', L"&#39;"},
};

} // namespace

std::wstring XmlEscape(std::wstring_view text) { return EscapeCharacters(text, kXmlEscapes); }

std::wstring PageTextEscape(std::wstring_view text)
{
    std::wstring escaped = XmlEscape(text);
    ReplaceAll(escaped, L"{", L"&#123;");
    return escaped;
}

} // namespace QV
