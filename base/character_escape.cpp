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

} // namespace QV
