/*
 * Parses a keyword list into an ordered set and joins it back into text. The constructor cuts and
 * trims the pieces, and the set, through its comparator, drops duplicates and fixes the order
 * ToString walks. The space ToString puts after a semicolon is trimmed off again when its text is
 * parsed.
 */
#include "base/tag_set.h"

#include <algorithm>
#include <cstdint>

namespace QV {
namespace {

// U+FFFD ranks as 0x11FFFD, above U+1F600, which keeps its own value.
uint32_t Utf16Rank(wchar_t c)
{
    const auto code = static_cast<uint32_t>(c);
    // U+E000-U+FFFF follow the surrogate range in UTF-16; lift them above U+10FFFF.
    return (code >= 0xE000 && code <= 0xFFFF) ? code + 0x110000 : code;
}

bool IsWhiteSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

} // namespace

bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return Utf16Rank(x) < Utf16Rank(y); });
}

TagSet::TagSet(std::wstring_view text)
{
    std::size_t start = 0;
    // With start equal to the size, as after "a;", the pass inserts nothing and ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(L';', start), text.size());
        if (end > start)
            insert(std::wstring(Trim(text.substr(start, end - start))));
        start = end + 1;
    }
}

std::wstring TagSet::ToString() const
{
    std::wstring text;
    std::wstring_view separator;
    for (const auto& tag : *this) {
        text += separator;
        text += tag;
        separator = L"; ";
    }
    return text;
}

} // namespace QV
