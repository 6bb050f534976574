/*
 * Walks and edits the settings tree held in memory, and turns typed values into bytes and back. A
 * path is followed name by name through the children maps, whose comparator folds ASCII case, so a
 * name is found in whatever case it is given. ApplyRegistryChange replays a recorded change
 * through the create, find and delete functions. An empty path means the root itself.
 */
#include "platform/registry_tree.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/byte_order.h"

namespace QV::Platform {

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool NoCaseLess::operator()(std::wstring_view a, std::wstring_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return FoldAscii(x) < FoldAscii(y); });
}

RegistryKeyPath SplitRegistryPath(std::wstring_view path)
{
    RegistryKeyPath parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kRegistryPathSeparator, start);
        if (end == std::wstring_view::npos)
            end = path.size();
        // For `a\\b\` this keeps "a" (0 to 1), drops the empty name at 2, keeps "b" (3 to 4) and
        // drops the empty rest at 5; start then becomes 6, past the size, and the loop ends.
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

RegistryKeyPath JoinRegistryPaths(const RegistryKeyPath& base, const RegistryKeyPath& more)
{
    RegistryKeyPath joined = base;
    joined.insert(joined.end(), more.begin(), more.end());
    return joined;
}

RegistryNode* FindRegistryNode(RegistryNode& root, const RegistryKeyPath& path)
{
    RegistryNode* node = &root;
    for (const auto& name : path) {
        auto it = node->children.find(name);
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

RegistryNode& CreateRegistryNode(RegistryNode& root, const RegistryKeyPath& path, bool* created)
{
    RegistryNode* node = &root;
    for (const auto& name : path) {
        // A new entry starts as a null pointer and is filled at once: the walks dereference
        // children unchecked, so no null child may stay.
        auto [it, inserted] = node->children.try_emplace(name);
        if (inserted) {
            it->second = std::make_unique<RegistryNode>();
            // Not set to false when nothing is made, so the caller clears it first.
            if (created)
                *created = true;
        }
        node = it->second.get();
    }
    return *node;
}

bool DeleteRegistryNode(RegistryNode& root, const RegistryKeyPath& path)
{
    // The root has no parent to be erased from, and `end() - 1` below needs a last name.
    if (path.empty())
        return false;
    RegistryNode* parent = FindRegistryNode(root, RegistryKeyPath(path.begin(), path.end() - 1));
    return parent != nullptr && parent->children.erase(path.back()) > 0;
}

std::optional<RegistryKeyPath> StoredRegistryPath(RegistryNode& root, const RegistryKeyPath& path)
{
    RegistryKeyPath stored;
    RegistryNode* node = &root;
    for (const auto& name : path) {
        auto it = node->children.find(name);
        if (it == node->children.end())
            return std::nullopt;
        // Takes the map's own key, not the caller's spelling of it.
        stored.push_back(it->first);
        node = it->second.get();
    }
    return stored;
}

void ApplyRegistryChange(RegistryNode& root, const RegistryChange& change)
{
    switch (change.kind) {
    case RegistryChange::Kind::CreateKey:
        CreateRegistryNode(root, change.key);
        break;
    case RegistryChange::Kind::DeleteKey:
        DeleteRegistryNode(root, change.key);
        break;
    case RegistryChange::Kind::SetValue:
        // Makes a missing key again; an existing value name keeps its stored case, since
        // insert_or_assign replaces only the value.
        CreateRegistryNode(root, change.key).values.insert_or_assign(change.name, change.value);
        break;
    case RegistryChange::Kind::DeleteValue:
        if (RegistryNode* node = FindRegistryNode(root, change.key))
            node->values.erase(change.name);
        break;
    }
}

std::vector<uint8_t> DwordBytes(DWORD value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

DWORD DwordOf(const std::vector<uint8_t>& data)
{
    // The size is not passed on, so the caller must make sure that four bytes are there.
    return LoadLE32(data.data());
}

std::vector<uint8_t> StringBytes(std::wstring_view text)
{
    std::vector<uint8_t> bytes = WideToUtf16LE(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::optional<std::wstring> PlainString(const std::vector<uint8_t>& data)
{
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 2] != 0 || data.back() != 0)
        return std::nullopt;
    // Stops short of the terminator: 61 00 62 00 00 00 passes as "ab", while a zero unit any
    // earlier means more than one string.
    for (std::size_t i = 0; i + 2 < data.size(); i += 2)
        if (data[i] == 0 && data[i + 1] == 0)
            return std::nullopt;
    std::wstring text = Utf16LEToWide(data.data(), data.size() - 2);
    if (StringBytes(text) != data)  // a lone surrogate would not come back
        return std::nullopt;
    return text;
}

} // namespace QV::Platform
