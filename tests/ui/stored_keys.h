// The "Keys" section of the settings store as it stands, entry by entry, read
// apart from the code that reads a shortcut table back, so that a test sees
// what a saved table holds: each entry's command name and its key combination.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/property_archive.h"
#include "platform/win_types.h"

namespace QV::Test {

struct StoredKey {
    std::wstring id;  // the command's name
    DWORD key = 0;  // the virtual key in the high word, the flags in the low
    bool operator==(const StoredKey&) const = default;
};

inline void PrintTo(const StoredKey& stored, std::ostream* out)
{
    *out << ::testing::PrintToString(stored.id) << " key 0x" << std::hex << stored.key << std::dec;
}

// The entries "Id n" and "Key n" for each n below "Count"; none where an entry
// has neither (a command no menu carries), a failure where it has one alone.
// None at all when there is no section.
inline std::optional<std::vector<std::optional<StoredKey>>> ReadStoredKeys(IPropertyArchive& archive)
{
    if (!archive.StartReadSection(L"Keys"))
        return std::nullopt;
    std::vector<std::optional<StoredKey>> entries;
    DWORD count = 0;
    EXPECT_TRUE(archive.ReadDword(L"Count", count));
    constexpr DWORD kMost = 1000;  // a damaged count is the test's own doing
    for (DWORD n = 0; n < count && n < kMost; ++n) {
        StoredKey entry;
        const bool hasId = archive.ReadString(L"Id " + std::to_wstring(n), entry.id);
        const bool hasKey = archive.ReadDword(L"Key " + std::to_wstring(n), entry.key);
        EXPECT_EQ(hasId, hasKey) << "entry " << n;
        entries.push_back(hasId && hasKey ? std::optional<StoredKey>(entry) : std::nullopt);
    }
    archive.EndReadSection();
    return entries;
}

} // namespace QV::Test
