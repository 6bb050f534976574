// The order of file names as a file manager shows them: without case, numbers
// by value, names equal that way by their bytes. Each thread keeps the sort
// keys it made (making one costs far more than comparing two), up to a bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QV::Platform {

// Negative, 0 or positive as `a` sorts before, with or after `b`.
int CompareFileNames(std::string_view a, std::string_view b);

// A name with its sort key: comparing the keys, then the names, gives
// CompareFileNames' order.
struct NameOrderKey {
    const std::string* key = nullptr;
    std::string_view name;

    int Compare(const NameOrderKey& other) const
    {
        const int order = key->compare(*other.key);
        return order != 0 ? order : name.compare(other.name);
    }
};

// The keys of these names for a sort by name: those this thread has not made
// yet are made once each, shared among the cores this process may use. They
// stay valid until this thread's next CompareFileNames or FileNameOrderKeys.
// False when there are more names than a thread keeps keys of.
bool FileNameOrderKeys(const std::vector<std::string_view>& names, std::vector<NameOrderKey>& keys);

} // namespace QV::Platform
