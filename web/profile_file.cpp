/*
 * Parses a profile text once into sections and entries, in file order, and answers lookups from
 * them. FromText splits and trims the lines; FindSection and Find return the first match; the
 * getters then unquote, convert or cut what was found. Later duplicates stay stored but are not
 * reached.
 */
#include "web/profile_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "web/template_sets.h"

namespace QV {
namespace {

// The text cut to at most `units` UTF-16 units, never inside a character.
std::wstring Truncated(std::wstring_view text, std::size_t units)
{
    // One element may hold a whole character, and one above 0xFFFF counts as two units. With a
    // limit of 2, an 'a' followed by such a character gives just "a", as 1 + 2 is over.
    std::size_t used = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        const std::size_t size = static_cast<uint32_t>(text[end]) > 0xFFFF ? 2 : 1;
        if (used + size > units)
            break;
        used += size;
    }
    return std::wstring(text.substr(0, end));
}

// The value without one pair of quotes that encloses it.
std::wstring_view Unquoted(std::wstring_view value)
{
    // The size test keeps a lone quote from being taken as both ends; unlike quotes at the ends
    // stay.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

ProfileFile ProfileFile::Read(const std::wstring& path)
{
    std::wstring text;
    return ReadTextFile(path, text) ? FromText(text) : ProfileFile();
}

ProfileFile ProfileFile::FromText(std::wstring_view text)
{
    ProfileFile profile;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(L"\r\n", start), text.size());
        const std::wstring_view line = Platform::TrimWhiteSpace(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            // Without a ']' the name runs to the end of the line: "[Main" gives "Main".
            const std::size_t close = std::min(line.find(L']'), line.size());
            profile.m_sections.push_back({std::wstring(Platform::TrimWhiteSpace(line.substr(1, close - 1))), {}});
            continue;
        }
        // Lines before the first section belong to none and are never found.
        if (profile.m_sections.empty())
            continue;
        // "a = b = c" gives the key "a" and the value "b = c". A line without '=' is a key alone,
        // and hasValue keeps it apart from "key=" for GetSection.
        const std::size_t equals = line.find(L'=');
        Entry entry;
        entry.hasValue = equals != std::wstring_view::npos;
        entry.key = Platform::TrimWhiteSpace(line.substr(0, equals));
        if (entry.hasValue)
            entry.value = Platform::TrimWhiteSpace(line.substr(equals + 1));
        profile.m_sections.back().entries.push_back(std::move(entry));
    }
    return profile;
}

const ProfileFile::Section* ProfileFile::FindSection(std::wstring_view name) const
{
    const std::wstring folded = Platform::FoldCase(name);
    for (const Section& section : m_sections)
        if (Platform::FoldCase(section.name) == folded)
            return &section;
    return nullptr;
}

const ProfileFile::Entry* ProfileFile::Find(std::wstring_view sectionName, std::wstring_view key) const
{
    const Section* section = FindSection(sectionName);
    if (section == nullptr)
        return nullptr;
    const std::wstring folded = Platform::FoldCase(key);
    for (const Entry& entry : section->entries)
        if (Platform::FoldCase(entry.key) == folded)
            return &entry;
    return nullptr;
}

std::wstring ProfileFile::GetString(std::wstring_view section, std::wstring_view key, std::wstring_view fallback) const
{
    const Entry* entry = Find(section, key);
    // A key without '=' gives an empty string, not the fallback. The fallback is cut too, but
    // keeps its quotes.
    return Truncated(entry != nullptr ? Unquoted(entry->value) : fallback, kStringBuffer - 1);
}

int ProfileFile::GetInt(std::wstring_view section, std::wstring_view key, int fallback) const
{
    const Entry* entry = Find(section, key);
    if (entry == nullptr)
        return fallback;
    const std::wstring_view value = Unquoted(entry->value);
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == L'-';
    if (i < value.size() && (value[i] == L'-' || value[i] == L'+'))
        ++i;
    int64_t number = 0;
    // The cap of 2^40 keeps the product from overflowing on long digit runs and still lies beyond
    // the int range, so the clamp below yields the limit. "-12px" gives -12.
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i)
        number = std::min<int64_t>(number * 10 + (value[i] - L'0'), int64_t{1} << 40);
    return static_cast<int>(std::clamp<int64_t>(negative ? -number : number, INT32_MIN, INT32_MAX));
}

std::vector<std::wstring> ProfileFile::GetSection(std::wstring_view sectionName) const
{
    std::vector<std::wstring> lines;
    const Section* section = FindSection(sectionName);
    if (section == nullptr)
        return lines;
    // Room for every line's terminator and the list's final one.
    std::size_t room = kSectionBuffer - 1;
    for (const Entry& entry : section->entries) {
        // Lines are put together again from their trimmed parts, quotes kept: "a = 1" becomes
        // "a=1", which takes 3 + 1 of the 1023 units.
        std::wstring line = entry.key;
        if (entry.hasValue)
            line += L'=' + entry.value;
        const std::size_t units = Platform::Utf16Length(line) + 1;
        // The first line that does not fit ends the list, even if a shorter one follows.
        if (units > room)
            break;
        room -= units;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace QV
