#include "platform/name_order.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

#include "platform/glib_holders.h"
#include "platform/work_shares.h"

namespace QV::Platform {
namespace {

std::string MakeKey(std::string_view name)
{
    const std::string owned(name);
    GCharPtr display(g_filename_display_name(owned.c_str()));
    GCharPtr folded(g_utf8_casefold(display.get(), -1));
    GCharPtr key(g_utf8_collate_key_for_filename(folded.get(), -1));
    return key.get();
}

// Below this many names to make, a second thread costs more than it saves.
constexpr std::size_t kNamesPerThread = 256;

class SortKeys {
public:
    static constexpr std::size_t kMaxKeys = 1 << 16;

    // Both keys stay valid until the next call.
    int Compare(std::string_view a, std::string_view b)
    {
        if (m_keys.size() + 2 > kMaxKeys)
            m_keys.clear();
        return Key(a).compare(Key(b));
    }

    bool Keys(const std::vector<std::string_view>& names, std::vector<NameOrderKey>& keys)
    {
        if (names.size() + 2 > kMaxKeys)
            return false;
        if (m_keys.size() + names.size() + 2 > kMaxKeys)
            m_keys.clear();
        MakeMissing(names);
        keys.clear();
        keys.reserve(names.size());
        for (const std::string_view name : names)
            keys.push_back(NameOrderKey{&m_keys.find(name)->second, name});
        return true;
    }

private:
    // Names are looked up as they lie in the item ids, without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    const std::string& Key(std::string_view name)
    {
        if (const auto found = m_keys.find(name); found != m_keys.end())
            return found->second;
        return m_keys.emplace(std::string(name), MakeKey(name)).first->second;
    }

    void MakeMissing(const std::vector<std::string_view>& names)
    {
        std::vector<std::string_view> missing;
        for (const std::string_view name : names)
            if (m_keys.find(name) == m_keys.end())
                missing.push_back(name);
        std::sort(missing.begin(), missing.end());
        missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
        if (missing.empty())
            return;
        std::vector<std::string> made(missing.size());
        RunInShares(missing.size(), ThreadsFor(missing.size(), kNamesPerThread),
                    [&](std::size_t first, std::size_t last, bool) {
                        for (std::size_t i = first; i < last; ++i)
                            made[i] = MakeKey(missing[i]);
                    });
        m_keys.reserve(m_keys.size() + missing.size());
        for (std::size_t i = 0; i < missing.size(); ++i)
            m_keys.emplace(std::string(missing[i]), std::move(made[i]));
    }

    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> m_keys;
};

thread_local SortKeys t_keys;

} // namespace

int CompareFileNames(std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    const int order = t_keys.Compare(a, b);
    return order != 0 ? order : a.compare(b);
}

bool FileNameOrderKeys(const std::vector<std::string_view>& names, std::vector<NameOrderKey>& keys)
{
    return t_keys.Keys(names, keys);
}

} // namespace QV::Platform
