/*
 * Builds the texts of a tag list from tag counts, and takes the tag back out of such a text.
 */
#include "mainframe/bars/tag_box_text.h"

#include <cwctype>

#include "base/text_format.h"

std::wstring TagOfTagBoxText(const std::wstring& text)
{
    // The last bracket opens the count, so a tag's own brackets survive: "Trip (2019) (3)" gives
    // "Trip (2019)".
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

std::vector<std::wstring> MakeTagBoxEntries(QV::TagCountMap counts)
{
    // Has no effect on a count already there.
    counts.try_emplace(L"Favourite", 0);
    std::vector<std::wstring> entries;
    entries.reserve(counts.size());
    for (const auto& [tag, count] : counts)
        entries.push_back(QV::Format(L"%s (%d)", tag, count));
    return entries;
}
