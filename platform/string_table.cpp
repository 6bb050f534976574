/*
 * Answers string lookups by binary search in a copy of the table sorted by id. The first call
 * builds that copy, and later calls of the three public functions share it unchanged. It copies
 * ids and text pointers, not the characters.
 */
#include "platform/string_table.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace QV::Platform {
namespace {

// Sorted once, on first use; C++ guarantees the static is built exactly once
// even when several threads ask at the same time.
const std::vector<StringTableEntry>& SortedEntries()
{
    static const std::vector<StringTableEntry> sorted = [] {
        std::vector<StringTableEntry> entries(g_StringTableEntries, g_StringTableEntries + g_StringTableSize);
        // Stable, so among entries with the same id the one that comes first in the table stays
        // first and is the one FindString returns.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const StringTableEntry& a, const StringTableEntry& b) { return a.id < b.id; });
        return entries;
    }();
    return sorted;
}

} // namespace

const wchar_t* FindString(unsigned id)
{
    const auto& entries = SortedEntries();
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const StringTableEntry& e, unsigned key) { return e.id < key; });
    // lower_bound may stop at a larger id or at the end, so the end test must precede the
    // dereference.
    if (it == entries.end() || it->id != id)
        return nullptr;
    return it->text;
}

std::wstring LoadString(unsigned id)
{
    const wchar_t* text = FindString(id);
    if (text == nullptr || *text == L'\0')
        throw std::runtime_error("Invalid string table entry");
    return text;
}

std::size_t CountDuplicateStringIds()
{
    const auto& entries = SortedEntries();
    std::size_t duplicates = 0;
    // Counts surplus entries, not distinct ids: 5, 5, 5, 9 gives 2.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].id == entries[i - 1].id)
            ++duplicates;
    return duplicates;
}

} // namespace QV::Platform
