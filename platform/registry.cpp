/*
 * Keeps a tree of settings keys in memory, backed by a file that several instances may share. A
 * key holds just its store and a path; work on the tree takes the store's lock and finds the node
 * anew. A change goes into the tree and onto a list, and saving replays that list over a fresh
 * read of the file, so what other instances saved is kept. Closing a changed key saves, as does
 * the end of a store or, for the process's store, of the program. Trouble met under the lock is
 * told after its release.
 */
#include "platform/registry.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "platform/glib_holders.h"
#include "platform/registry_file.h"
#include "platform/registry_key_file.h"
#include "platform/registry_tree.h"
#include "platform/seam.h"

namespace QV::Platform {
namespace {

using Names = std::vector<std::wstring>;

Seam<RegistryTroubleTeller> g_troubleTeller{"RegistryTroubleTeller"};

template <typename Map>
Names NamesOf(const Map& map)
{
    Names names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

} // namespace

// ---- The store ------------------------------------------------------------------

struct RegistryStore::State {
    std::mutex mutex;
    std::optional<std::string> fixedPath;  // empty: follow XDG_CONFIG_HOME
    std::string path;                      // the file the tree and the changes belong to
    bool loaded = false;
    RegistryFileStamp stamp;
    RegistryNode root;
    // Already applied to `root` but not yet in the file. Kept in the order they were made, because
    // a replay must let a later change to the same value win.
    std::vector<RegistryChange> changes;
    // The process's store tells its trouble, once for each kind and file;
    // what was met under the lock waits in `untold` until it is released.
    bool tellsTrouble = false;
    std::set<std::pair<RegistryTrouble::Kind, std::string>> told;
    std::vector<RegistryTrouble> untold;

    std::string CurrentPath() const { return fixedPath ? *fixedPath : RegistryStore::DefaultFilePath(); }

    // Brings the tree up to date with the file when the file changed (another
    // instance saved) or the file to use changed; this process's unsaved changes
    // stay applied on top.
    void Refresh()
    {
        const std::string current = CurrentPath();
        if (loaded && current != path) {
            SaveLocked();  // the pending changes belong to the old file
            changes.clear();
            loaded = false;
        }
        // An unchanged stamp spares reading and parsing the file again on each call.
        if (loaded && StampOfRegistryFile(path) == stamp)
            return;
        path = current;
        LoadedRegistryFile file = LoadRegistryFile(path);
        MeetLoadTrouble(file);
        root = std::move(file.root);
        stamp = file.stamp;
        // If this instance has set A without saving and another has saved B, the fresh tree holds
        // only B until this loop puts A back.
        for (const auto& change : changes)
            ApplyRegistryChange(root, change);
        loaded = true;
    }

    // Does not look whether the file has changed, so callers work on the tree as the last Refresh
    // or save left it. Opening or creating a key and setting a value call Refresh instead.
    void EnsureLoaded()
    {
        if (!loaded)
            Refresh();
    }

    void Record(RegistryChange change) { changes.push_back(std::move(change)); }

    // `told` is keyed by kind and path, so a file that fails at every Refresh is queued once,
    // while the same trouble with another file is queued again. Call with the lock held.
    void Meet(RegistryTrouble::Kind kind, std::string reason, std::string keptAs = {})
    {
        if (tellsTrouble && told.emplace(kind, path).second)
            untold.push_back(RegistryTrouble{kind, path, std::move(keptAs), std::move(reason)});
    }

    void MeetLoadTrouble(const LoadedRegistryFile& file)
    {
        if (file.outcome == LoadedRegistryFile::Outcome::SetAside)
            Meet(RegistryTrouble::Kind::SetAside, file.reason, file.keptAs);
        else if (file.outcome == LoadedRegistryFile::Outcome::Unreadable)
            Meet(RegistryTrouble::Kind::Unreadable, file.reason);
    }

    // Needs the store's lock held. The list is cleared here only after the file has been written,
    // so a failed save leaves the changes for the next one. Having nothing to save counts as
    // success.
    bool SaveLocked()
    {
        if (!loaded || changes.empty())
            return true;
        const std::string folder = std::string(path, 0, path.rfind('/'));
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            // Copied into text at once, since later calls may overwrite errno.
            const std::string reason = g_strerror(errno);
            g_warning("Settings folder %s cannot be made: %s", folder.c_str(), reason.c_str());
            Meet(RegistryTrouble::Kind::NotWritten, reason);
            return false;
        }
        // Held until the method returns, across the read, the merge and the write: an instance
        // saving between this read and this write would have its changes overwritten.
        RegistryFileLock lock(path);
        LoadedRegistryFile file = LoadRegistryFile(path);
        MeetLoadTrouble(file);
        // Writing now would replace contents that could not be merged in, so the file stays as it
        // is.
        if (file.outcome == LoadedRegistryFile::Outcome::Unreadable)
            return false;
        for (const auto& change : changes)
            ApplyRegistryChange(file.root, change);
        std::string reason;
        if (!SaveRegistryFile(path, WriteRegistryKeyFile(file.root), reason)) {
            Meet(RegistryTrouble::Kind::NotWritten, std::move(reason));
            return false;
        }
        root = std::move(file.root);
        changes.clear();
        // Taken after the write, so that the next Refresh does not mistake this save for another
        // instance's and load the file again.
        stamp = StampOfRegistryFile(path);
        return true;
    }
};

// Holds the store's lock; once it is released, tells the trouble met under
// it (the teller may post a box, or read the settings again).
class RegistryStore::Locked {
public:
    explicit Locked(State& state) : m_state(state), m_lock(state.mutex) {}
    ~Locked()
    {
        // Emptied while the lock is still held, so each trouble is taken by one thread only. The
        // mutex is not recursive: a teller called before the unlock would block for good on
        // reading a setting.
        std::vector<RegistryTrouble> troubles = std::exchange(m_state.untold, {});
        m_lock.unlock();
        if (troubles.empty())
            return;
        const RegistryTroubleTeller teller = g_troubleTeller.Get();
        if (!teller)
            return;
        for (const RegistryTrouble& trouble : troubles) {
            // One try for each trouble, so that a teller failing on the first still gets the rest.
            try {
                teller(trouble);
            } catch (const std::exception& error) {
                // A destructor cannot pass it on; the trouble itself is logged already.
                g_warning("Settings trouble with %s not told: %s", trouble.file.c_str(), error.what());
            }
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    State& m_state;
    std::unique_lock<std::mutex> m_lock;
};

void InstallRegistryTroubleTeller(RegistryTroubleTeller teller) { g_troubleTeller.Install(std::move(teller)); }

// Reads nothing yet; the tree is loaded when a key is first used.
RegistryStore::RegistryStore() : m_state(std::make_unique<State>()) {}

RegistryStore::RegistryStore(std::string filePath) : RegistryStore() { m_state->fixedPath = std::move(filePath); }

RegistryStore::~RegistryStore() { Save(); }

RegistryStore& RegistryStore::Process()
{
    // Never destroyed, so keys closed late in the process's exit still find it;
    // whatever is still pending is saved at exit.
    static RegistryStore* const store = [] {
        auto* made = new RegistryStore();
        made->m_state->tellsTrouble = true;
        std::atexit([] { Process().Save(); });
        return made;
    }();
    return *store;
}

std::string RegistryStore::DefaultFilePath()
{
    // Only an absolute path counts: "/data/cfg" is used as it stands, while "cfg", an empty value
    // or none at all leads to ".config" in the home folder.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder = (configHome && configHome[0] == '/') ? std::string(configHome)
                                                               : std::string(g_get_home_dir()) + "/.config";
    return folder + "/Quorvandale/registry.ini";
}

bool RegistryStore::Save()
{
    Locked lock(*m_state);
    return m_state->SaveLocked();
}

// ---- Keys ---------------------------------------------------------------------

RegistryKey::RegistryKey(RegistryStore* store, std::vector<std::wstring> path) : m_store(store), m_path(std::move(path))
{
}

RegistryKey::~RegistryKey() { Close(); }

// The source loses its store and its changed flag, so the duty to save on closing passes to the
// new key alone.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : m_store(std::exchange(other.m_store, nullptr)), m_path(std::move(other.m_path)),
      m_changed(std::exchange(other.m_changed, false))
{
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        // Saves what this key changed before its store and flag are overwritten.
        Close();
        m_store = std::exchange(other.m_store, nullptr);
        m_path = std::move(other.m_path);
        m_changed = std::exchange(other.m_changed, false);
    }
    return *this;
}

RegistryKey RegistryKey::CurrentUser() { return CurrentUser(RegistryStore::Process()); }

// The key for the root has an empty path, to which the paths of the keys opened from it are
// joined.
RegistryKey RegistryKey::CurrentUser(RegistryStore& store)
{
    RegistryStore::Locked lock(*store.m_state);
    store.m_state->Refresh();
    return RegistryKey(&store, {});
}

std::wstring RegistryKey::GetPath() const
{
    std::wstring path;
    for (const auto& name : m_path) {
        if (!path.empty())
            path.push_back(kRegistryPathSeparator);
        path += name;
    }
    return path;
}

RegistryKey RegistryKey::OpenSubKey(std::wstring_view path) const
{
    if (!IsOpen())
        return {};
    auto& state = *m_store->m_state;
    RegistryStore::Locked lock(state);
    state.Refresh();
    // The new key carries the path this lookup returns, not the caller's spelling of it.
    auto stored = StoredRegistryPath(state.root, JoinRegistryPaths(m_path, SplitRegistryPath(path)));
    if (!stored)
        return {};
    return RegistryKey(m_store, std::move(*stored));
}

RegistryKey RegistryKey::CreateSubKey(std::wstring_view path)
{
    if (!IsOpen())
        return {};
    auto& state = *m_store->m_state;
    RegistryStore::Locked lock(state);
    state.Refresh();
    if (!FindRegistryNode(state.root, m_path))
        return {};  // this key was deleted meanwhile
    const RegistryKeyPath full = JoinRegistryPaths(m_path, SplitRegistryPath(path));
    // Checked before anything is created, so that a path that is too deep leaves none of its upper
    // keys behind.
    if (full.size() > kMaxRegistryKeyDepth)
        return {};
    bool created = false;
    CreateRegistryNode(state.root, full, &created);
    RegistryKey key(m_store, *StoredRegistryPath(state.root, full));
    if (created) {
        state.Record({RegistryChange::Kind::CreateKey, full, {}, {}});
        // From here on the key must leave by being returned: destroyed in this scope, it would
        // call Save and wait for the lock this method still holds. A key that existed already is
        // not marked, so closing it writes nothing.
        key.m_changed = true;
    }
    return key;
}

bool RegistryKey::DeleteSubKey(std::wstring_view path)
{
    const RegistryKeyPath relative = SplitRegistryPath(path);
    // An empty relative path would name this key itself, which cannot be deleted through itself.
    if (!IsOpen() || relative.empty())
        return false;
    auto& state = *m_store->m_state;
    RegistryStore::Locked lock(state);
    state.EnsureLoaded();
    const RegistryKeyPath full = JoinRegistryPaths(m_path, relative);
    if (!DeleteRegistryNode(state.root, full))
        return false;
    state.Record({RegistryChange::Kind::DeleteKey, full, {}, {}});
    m_changed = true;
    return true;
}

// Runs the action under the lock with this key's node, or null when the key has been deleted
// meanwhile. The node must not be kept afterwards, since a Refresh replaces the whole tree.
// Callers check IsOpen first, because the store is used at once.
template <typename Action>
auto RegistryKey::WithNode(Action action) const
{
    auto& state = *m_store->m_state;
    RegistryStore::Locked lock(state);
    state.EnsureLoaded();
    return action(state, FindRegistryNode(state.root, m_path));
}

bool RegistryKey::SetValue(std::wstring_view name, DWORD type, std::span<const uint8_t> data)
{
    if (!IsOpen())
        return false;
    auto& state = *m_store->m_state;
    RegistryStore::Locked lock(state);
    // Compared with the file as it is now: another instance may have changed it.
    state.Refresh();
    RegistryNode* node = FindRegistryNode(state.root, m_path);
    if (!node)
        return false;
    RegistryValue value{type, std::vector<uint8_t>(data.begin(), data.end())};
    // Writing what is stored already changes nothing, so closing the key
    // rewrites no file (options are written back on every use).
    const auto stored = node->values.find(name);
    if (stored != node->values.end() && stored->second == value)
        return true;
    // Copied here because the next line moves `value` into the record; in the other order the tree
    // would get an emptied value.
    node->values.insert_or_assign(std::wstring(name), value);
    state.Record({RegistryChange::Kind::SetValue, m_path, std::wstring(name), std::move(value)});
    m_changed = true;
    return true;
}

std::optional<RegistryValue> RegistryKey::QueryValue(std::wstring_view name) const
{
    if (!IsOpen())
        return std::nullopt;
    return WithNode([&](RegistryStore::State&, RegistryNode* node) -> std::optional<RegistryValue> {
        if (!node)
            return std::nullopt;
        auto it = node->values.find(name);
        if (it == node->values.end())
            return std::nullopt;
        // A copy, which stays valid once the lock is released and the tree changes.
        return it->second;
    });
}

bool RegistryKey::DeleteValue(std::wstring_view name)
{
    if (!IsOpen())
        return false;
    const bool deleted = WithNode([&](RegistryStore::State& state, RegistryNode* node) {
        if (!node || node->values.erase(std::wstring(name)) == 0)
            return false;
        state.Record({RegistryChange::Kind::DeleteValue, m_path, std::wstring(name), {}});
        return true;
    });
    // Deleting a value that is not there must not cancel the save owed for an earlier change.
    m_changed = m_changed || deleted;
    return deleted;
}

bool RegistryKey::SetDword(std::wstring_view name, DWORD value) { return SetValue(name, REG_DWORD, DwordBytes(value)); }

bool RegistryKey::SetString(std::wstring_view name, std::wstring_view text)
{
    return SetValue(name, REG_SZ, StringBytes(text));
}

bool RegistryKey::SetBinary(std::wstring_view name, std::span<const uint8_t> data)
{
    return SetValue(name, REG_BINARY, data);
}

std::optional<DWORD> RegistryKey::GetDword(std::wstring_view name) const
{
    auto value = QueryValue(name);
    // SetValue accepts data of any length for any type, so the size is checked before the bytes
    // are read as a number.
    if (!value || value->type != REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    return DwordOf(value->data);
}

std::optional<std::wstring> RegistryKey::GetString(std::wstring_view name) const
{
    auto value = QueryValue(name);
    if (!value || value->type != REG_SZ)
        return std::nullopt;
    return PlainString(value->data);
}

std::optional<std::vector<uint8_t>> RegistryKey::GetBinary(std::wstring_view name) const
{
    auto value = QueryValue(name);
    if (!value || value->type != REG_BINARY)
        return std::nullopt;
    return std::move(value->data);
}

std::vector<std::wstring> RegistryKey::EnumSubKeys() const
{
    if (!IsOpen())
        return {};
    // The names are copied out under the lock; a deleted key gives an empty list, just as one
    // without subkeys does.
    return WithNode([](RegistryStore::State&, RegistryNode* node) { return node ? NamesOf(node->children) : Names(); });
}

std::vector<std::wstring> RegistryKey::EnumValues() const
{
    if (!IsOpen())
        return {};
    return WithNode([](RegistryStore::State&, RegistryNode* node) { return node ? NamesOf(node->values) : Names(); });
}

void RegistryKey::Close()
{
    if (!IsOpen())
        return;
    // Saves the store's whole list, including changes made through keys that are still open. Save
    // takes the store's lock, so a changed key must not be closed while that lock is held.
    if (m_changed)
        m_store->Save();
    m_store = nullptr;
    m_path.clear();
    m_changed = false;
}

} // namespace QV::Platform
