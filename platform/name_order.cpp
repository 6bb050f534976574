#include "platform/name_order.h"

#include <glib.h>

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
        // Each name is looked up once; those without a key are given theirs
        // as it is made.
        keys.clear();
        keys.reserve(names.size());
        std::vector<std::size_t> missing;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto found = m_keys.find(names[i]);
            if (found == m_keys.end())
                missing.push_back(i);
            keys.push_back(NameOrderKey{found != m_keys.end() ? &found->second : nullptr, names[i]});
        }
        MakeMissing(names, missing, keys);
        return true;
    }

private:
    // Names are looked up as they lie in the item ids, without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using KeyTable = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;

    const std::string& Key(std::string_view name)
    {
        if (const auto found = m_keys.find(name); found != m_keys.end())
            return found->second;
        return m_keys.emplace(std::string(name), MakeKey(name)).first->second;
    }

    // The keys of a folder's names are made on several threads, each into a
    // table of its own: the entries (a name, its key and their table node) are
    // allocated and first touched there, and moved into this thread's table
    // without a copy, so that each name's key is where its thread made it.
    // A name given twice is made twice and kept once.
    // `missing`: the indices of the names without a key, whose keys are set.
    void MakeMissing(const std::vector<std::string_view>& names, const std::vector<std::size_t>& missing,
                     std::vector<NameOrderKey>& keys)
    {
        if (missing.empty())
            return;
        const std::size_t shares = ThreadsFor(missing.size(), kNamesPerThread);
        std::vector<KeyTable> made(shares);
        RunInShares(missing.size(), shares, [&](std::size_t first, std::size_t last, std::size_t share) {
            KeyTable& table = made[share];
            table.reserve(last - first);
            for (std::size_t i = first; i < last; ++i) {
                const std::string_view name = names[missing[i]];
                keys[missing[i]].key = &table.emplace(std::string(name), MakeKey(name)).first->second;
            }
        });
        m_keys.reserve(m_keys.size() + missing.size());
        bool allMoved = true;
        for (KeyTable& table : made) {
            m_keys.merge(table);
            allMoved = allMoved && table.empty();
        }
        // A name made on two threads stays behind in the later table, which
        // goes now: its keys point at the one kept.
        if (!allMoved)
            for (const std::size_t i : missing)
                keys[i].key = &m_keys.find(names[i])->second;
    }

    KeyTable m_keys;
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
