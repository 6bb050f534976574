/*
 * Rewrites text by table lookup for single characters and by in-place search for whole strings,
 * which the line-break conversion runs three times.
 */
#include "base/character_escape.h"

#include <algorithm>

namespace QV {

std::wstring EscapeCharacters(std::wstring_view text, std::span<const CharacterEscape> escapes)
{
    std::wstring escaped;
    escaped.reserve(text.size() * 6 + 10);
    for (wchar_t c : text) {
        auto found = std::find_if(escapes.begin(), escapes.end(), [c](const auto& e) { return e.character == c; });
        if (found == escapes.end())
            escaped.push_back(c);
        else
            escaped += found->escape;
    }
    return escaped;
}

void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::wstring WithCrLfLineBreaks(std::wstring text)
{
    // CR LF must shrink first, or its LF would count as a second break: "a\r\nb\n" becomes
    // "a\rb\n", then "a\rb\r", then "a\r\nb\r\n".
    ReplaceAll(text, L"\r\n", L"\r");
    ReplaceAll(text, L"\n", L"\r");
    ReplaceAll(text, L"\r", L"\r\n");
    return text;
}

} // namespace QV
