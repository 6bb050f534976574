// The arrange-by keys the sort dialog offers, listed by their texts in text
// order, and the way its choice reaches the thumbnail control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QV {

struct SortChoiceEntry {
    std::wstring text;
    int32_t key;
};

// The twelve keys, sorted by text ("Date Taken" first).
std::vector<SortChoiceEntry> SortChoiceEntries();
// The first entry whose key is `key`; -1 when none.
int FindSortChoice(const std::vector<SortChoiceEntry>& entries, int32_t key);

// Applies a confirmed choice: the thumbnail control's ArrangeByDirection
// (key -1 sorts by name).
using ArrangeByDirectionFunction = std::function<void(int32_t key, bool ascending)>;

} // namespace QV
