// The orders of a folder's items by arrange-by key (an image property id) and
// direction, and the sort that Folder::Sort runs with them. Name order is the
// shell folder's own (CompareIDs); the keyed orders read only what the items
// already hold, never the disk or the image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/shell_namespace.h"

namespace QV {

class FolderItem;

// The arrange-by keys that have an order of their own; every other number
// (other property ids, unknown and negative numbers) sorts by name.
enum ArrangeByKey : int32_t {
    ArrangeByName = 0,
    ArrangeByType = 1,
    ArrangeBySize = 2,
    ArrangeByModifiedDate = 3,
    ArrangeByCreatedDate = 4,
    ArrangeByPath = 5,
    ArrangeByModifiedTime = 6,
    ArrangeByCreatedTime = 7,
    ArrangeByWidth = 8,
    ArrangeByHeight = 9,
    ArrangeByDepth = 10,
    ArrangeByDateTaken = 17,
};

// The three-way comparison of one key, resolved once: negative when `a` goes
// first in ascending order, positive when `b` does, 0 when they are equal.
class FolderItemOrder {
public:
    // Names are compared by `folder`, the shell folder whose children the items are.
    FolderItemOrder(int32_t key, IShellFolder* folder);

    int Compare(const FolderItem& a, const FolderItem& b) const;
    // Every comparison is one of names.
    bool IsByName() const { return m_field == Field::Name; }
    // The shell folder's answer, as the signed low 16 bits of its result, even
    // of a failed call.
    int CompareNames(const FolderItem& a, const FolderItem& b) const;

private:
    enum class Field { Name, Type, Size, Modified, Created, DateTaken, Width, Height };

    Field m_field;
    IShellFolder* m_folder;
};

// Sorts by moving the elements only: with any answers of `before` (even
// inconsistent ones) it ends after O(n log n) comparisons, stays within the
// list and keeps every element exactly once. Stable: elements that `before`
// does not separate keep their order.
template <typename T, typename Before>
void MergeSort(std::vector<T>& items, Before before)
{
    const std::size_t count = items.size();
    if (count < 2)
        return;
    std::vector<T> buffer(count);
    T* from = items.data();
    T* to = buffer.data();
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(low + 2 * width, count);
            std::size_t left = low;
            std::size_t right = middle;
            // Runs already in order are only copied: sorting a sorted list
            // (a sort after a refresh, the same key twice) takes n comparisons.
            if (middle < high && !before(from[middle], from[middle - 1])) {
                std::move(from + low, from + high, to + low);
                continue;
            }
            std::size_t out = low;
            while (left < middle && right < high)
                to[out++] = before(from[right], from[left]) ? std::move(from[right++]) : std::move(from[left++]);
            while (left < middle)
                to[out++] = std::move(from[left++]);
            while (right < high)
                to[out++] = std::move(from[right++]);
        }
        std::swap(from, to);
    }
    if (from != items.data())
        for (std::size_t i = 0; i < count; ++i)
            items[i] = std::move(from[i]);
}

} // namespace QV
