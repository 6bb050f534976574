// The key tree behind the settings store (platform/registry.h): keys with named
// values and subkeys, names compared without regard to ASCII case, the changes
// a process makes to it, and the byte forms of the typed values. The key-file
// codec and the store share it. Included only by platform/registry*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace QV::Platform {

// As deep as the Windows registry lets keys nest. Deeper keys are refused, and
// a file that holds one counts as damaged: every walk of the tree (saving,
// freeing) goes one call deeper per level.
constexpr std::size_t kMaxRegistryKeyDepth = 512;

wchar_t FoldAscii(wchar_t c);

// Orders names without regard to ASCII case, as settings names compare.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const;
};

struct RegistryNode {
    std::map<std::wstring, RegistryValue, NoCaseLess> values;
    std::map<std::wstring, std::unique_ptr<RegistryNode>, NoCaseLess> children;
};

// Key names from the root, outermost first.
using RegistryKeyPath = std::vector<std::wstring>;

// What separates the key names of a path written as one string.
constexpr wchar_t kRegistryPathSeparator = L'\\';

// The names of a path joined by '\\'; empty names (doubled separators) are dropped.
RegistryKeyPath SplitRegistryPath(std::wstring_view path);
RegistryKeyPath JoinRegistryPaths(const RegistryKeyPath& base, const RegistryKeyPath& more);

// The key at `path`, or null.
RegistryNode* FindRegistryNode(RegistryNode& root, const RegistryKeyPath& path);
// The key at `path`, made (with every key on the way) when missing; `created`
// tells whether any key was made. The path must not be deeper than the limit.
RegistryNode& CreateRegistryNode(RegistryNode& root, const RegistryKeyPath& path, bool* created = nullptr);
bool DeleteRegistryNode(RegistryNode& root, const RegistryKeyPath& path);
// The stored-case form of an existing path.
std::optional<RegistryKeyPath> StoredRegistryPath(RegistryNode& root, const RegistryKeyPath& path);

// One change a process made since its last save; saving replays the changes
// over the file as it is on disk at that moment.
struct RegistryChange {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind;
    RegistryKeyPath key;
    std::wstring name;
    RegistryValue value;
};
void ApplyRegistryChange(RegistryNode& root, const RegistryChange& change);

// The byte forms of the typed values: REG_DWORD little-endian, REG_SZ UTF-16LE
// with its terminator.
std::vector<uint8_t> DwordBytes(DWORD value);
DWORD DwordOf(const std::vector<uint8_t>& data);
std::vector<uint8_t> StringBytes(std::wstring_view text);
// The text of REG_SZ data that is exactly one terminated string, else nothing.
std::optional<std::wstring> PlainString(const std::vector<uint8_t>& data);

} // namespace QV::Platform
