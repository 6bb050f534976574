/*
 * Cuts the count off a tag box entry and trims white space, so that "Favourite (3)" gives
 * "Favourite".
 */
#include "mainframe/tag_box_text.h"

#include <cwctype>

std::wstring TagOfTagBoxText(const std::wstring& text)
{
    // The last bracket decides: "Trip (old) (2)" gives "Trip (old)".
    const std::size_t open = text.rfind(L'(');
    const std::wstring tag = open == std::wstring::npos ? text : text.substr(0, open);
    std::size_t first = 0;
    std::size_t last = tag.size();
    while (first < last && std::iswspace(static_cast<wint_t>(tag[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(tag[last - 1])))
        --last;
    return tag.substr(first, last - first);
}
