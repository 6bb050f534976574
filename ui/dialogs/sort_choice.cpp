/*
 * Builds the sort choices as pairs of text and key, ordered by text, and finds the row of a key. A
 * row number says nothing about its key, so FindSortChoice has to search.
 */
#include "ui/dialogs/sort_choice.h"

#include <algorithm>

#include "platform/string_table.h"

namespace QV {

std::vector<SortChoiceEntry> SortChoiceEntries()
{
    constexpr struct {
        unsigned id;
        int32_t key;
    } kStrings[] = {{231, 0}, {232, 1}, {233, 2},  {234, 3},  {235, 4},  {236, 5},
                    {549, 6}, {550, 7}, {555, 8}, {556, 9}, {554, 10}};
    std::vector<SortChoiceEntry> entries;
    for (const auto& entry : kStrings)
        entries.push_back({Platform::LoadString(entry.id), entry.key});
    entries.push_back({L"Date Taken", 17});
    // Compares character codes, not by the user's language: "Z" comes before "a". Equal texts keep
    // the order they were added in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SortChoiceEntry& a, const SortChoiceEntry& b) { return a.text < b.text; });
    return entries;
}

int FindSortChoice(const std::vector<SortChoiceEntry>& entries, int32_t key)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == key)
            return static_cast<int>(i);
    return -1;
}

} // namespace QV
