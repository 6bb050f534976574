#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/text.h"

namespace QV::Platform {
namespace {

constexpr const char* kRootGroup = "HKEY_CURRENT_USER";
constexpr wchar_t kPathSeparator = L'\\';

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Orders names without regard to ASCII case, as settings names compare.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](wchar_t x, wchar_t y) { return FoldAscii(x) < FoldAscii(y); });
    }
};

struct Node {
    std::map<std::wstring, RegistryValue, NoCaseLess> values;
    std::map<std::wstring, std::unique_ptr<Node>, NoCaseLess> children;
};

using KeyPath = std::vector<std::wstring>;

KeyPath SplitPath(std::wstring_view path)
{
    KeyPath parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kPathSeparator, start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

KeyPath Join(const KeyPath& base, const KeyPath& more)
{
    KeyPath joined = base;
    joined.insert(joined.end(), more.begin(), more.end());
    return joined;
}

Node* FindNode(Node& root, const KeyPath& path)
{
    Node* node = &root;
    for (const auto& name : path) {
        auto it = node->children.find(name);
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

// The key at `path`, made when missing; `created` tells whether any key was made.
Node& CreateNode(Node& root, const KeyPath& path, bool* created = nullptr)
{
    Node* node = &root;
    for (const auto& name : path) {
        auto [it, inserted] = node->children.try_emplace(name);
        if (inserted) {
            it->second = std::make_unique<Node>();
            if (created)
                *created = true;
        }
        node = it->second.get();
    }
    return *node;
}

bool DeleteNode(Node& root, const KeyPath& path)
{
    if (path.empty())
        return false;
    Node* parent = FindNode(root, KeyPath(path.begin(), path.end() - 1));
    return parent != nullptr && parent->children.erase(path.back()) > 0;
}

// The stored-case form of an existing path.
std::optional<KeyPath> StoredPath(Node& root, const KeyPath& path)
{
    KeyPath stored;
    Node* node = &root;
    for (const auto& name : path) {
        auto it = node->children.find(name);
        if (it == node->children.end())
            return std::nullopt;
        stored.push_back(it->first);
        node = it->second.get();
    }
    return stored;
}

using Names = std::vector<std::wstring>;

template <typename Map>
Names NamesOf(const Map& map)
{
    Names names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

// One change this process made since the last save; saving replays them over the
// file as it is on disk at that moment.
struct Change {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind;
    KeyPath key;
    std::wstring name;
    RegistryValue value;
};

void Apply(Node& root, const Change& change)
{
    switch (change.kind) {
    case Change::Kind::CreateKey:
        CreateNode(root, change.key);
        break;
    case Change::Kind::DeleteKey:
        DeleteNode(root, change.key);
        break;
    case Change::Kind::SetValue:
        CreateNode(root, change.key).values.insert_or_assign(change.name, change.value);
        break;
    case Change::Kind::DeleteValue:
        if (Node* node = FindNode(root, change.key))
            node->values.erase(change.name);
        break;
    }
}

// ---- The key file form ------------------------------------------------------
//
// One group per key that holds values or has no subkeys, named by its path from
// "HKEY_CURRENT_USER"; a key with only subkeys is implied by them. Values are
// "dword:<decimal>", "sz:<text>", "binary:<base64>", or "type<N>:<base64>" for any
// other type or a string that is not plain terminated text. Names are written in
// UTF-8 with %XX for the bytes the key file cannot hold; the unnamed value is "@".

bool IsHex(char c) { return g_ascii_isxdigit(c); }

std::string PercentEncode(std::string_view utf8, bool (*mustEscape)(std::string_view, std::size_t))
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '%' || byte < 0x20 || byte == 0x7F || mustEscape(utf8, i)) {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

std::wstring PercentDecode(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            bytes.push_back(static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return Utf8ToWide(bytes);
}

bool KeyNameNeedsEscape(std::string_view name, std::size_t i) { return name[i] == '[' || name[i] == ']'; }

bool ValueNameNeedsEscape(std::string_view name, std::size_t i)
{
    const char c = name[i];
    if (c == '=' || c == '[' || c == ']')
        return true;
    if (i == 0 && (c == '#' || c == ' '))
        return true;
    return i + 1 == name.size() && c == ' ';
}

std::string EncodeValueName(const std::wstring& name)
{
    if (name.empty())
        return "@";
    std::string encoded = PercentEncode(WideToUtf8(name), ValueNameNeedsEscape);
    return encoded == "@" ? "%40" : encoded;
}

std::wstring DecodeValueName(std::string_view encoded) { return encoded == "@" ? std::wstring() : PercentDecode(encoded); }

std::string GroupName(const KeyPath& path)
{
    std::string group = kRootGroup;
    for (const auto& name : path) {
        group.push_back('\\');
        group += PercentEncode(WideToUtf8(name), KeyNameNeedsEscape);
    }
    return group;
}

std::optional<KeyPath> PathOfGroup(std::string_view group)
{
    const std::string_view root = kRootGroup;
    if (group.substr(0, root.size()) != root)
        return std::nullopt;
    group.remove_prefix(root.size());
    if (!group.empty() && group.front() != '\\')
        return std::nullopt;
    KeyPath path;
    while (!group.empty()) {
        group.remove_prefix(1);
        const std::size_t end = std::min(group.find('\\'), group.size());
        if (end == 0)
            return std::nullopt;
        path.push_back(PercentDecode(group.substr(0, end)));
        group.remove_prefix(end);
    }
    return path;
}

std::vector<uint8_t> DwordBytes(DWORD value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

DWORD DwordOf(const std::vector<uint8_t>& data)
{
    return static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16 |
           static_cast<DWORD>(data[3]) << 24;
}

std::vector<uint8_t> StringBytes(std::wstring_view text)
{
    std::vector<uint8_t> bytes = WideToUtf16LE(text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The text of REG_SZ data that is exactly one terminated string, else nothing.
std::optional<std::wstring> PlainString(const std::vector<uint8_t>& data)
{
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 2] != 0 || data.back() != 0)
        return std::nullopt;
    for (std::size_t i = 0; i + 2 < data.size(); i += 2)
        if (data[i] == 0 && data[i + 1] == 0)
            return std::nullopt;
    std::wstring text = Utf16LEToWide(data.data(), data.size() - 2);
    if (StringBytes(text) != data)  // a lone surrogate would not come back
        return std::nullopt;
    return text;
}

std::string Base64(const std::vector<uint8_t>& data)
{
    if (data.empty())
        return {};
    gchar* encoded = g_base64_encode(data.data(), data.size());
    std::string result(encoded);
    g_free(encoded);
    return result;
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t padding = text.size() - std::min(text.find('='), text.size());
    if (padding > 2)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!g_ascii_isalnum(text[i]) && text[i] != '+' && text[i] != '/')
            return std::nullopt;
    if (text.empty())
        return std::vector<uint8_t>();
    gsize length = 0;
    guchar* decoded = g_base64_decode(std::string(text).c_str(), &length);
    std::vector<uint8_t> result(decoded, decoded + length);
    g_free(decoded);
    return result;
}

std::string EncodeValue(const RegistryValue& value)
{
    if (value.type == REG_DWORD && value.data.size() == 4)
        return "dword:" + std::to_string(DwordOf(value.data));
    if (value.type == REG_SZ)
        if (auto text = PlainString(value.data))
            return "sz:" + WideToUtf8(*text);
    if (value.type == REG_BINARY)
        return "binary:" + Base64(value.data);
    return "type" + std::to_string(value.type) + ":" + Base64(value.data);
}

std::optional<DWORD> ParseDecimal(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    uint64_t number = 0;
    for (char c : digits) {
        if (!g_ascii_isdigit(c))
            return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<DWORD>(number);
}

std::optional<RegistryValue> DecodeValue(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view body = text.substr(colon + 1);
    if (kind == "dword") {
        if (auto number = ParseDecimal(body))
            return RegistryValue{REG_DWORD, DwordBytes(*number)};
        return std::nullopt;
    }
    if (kind == "sz")
        return RegistryValue{REG_SZ, StringBytes(Utf8ToWide(body))};
    std::optional<DWORD> type;
    if (kind == "binary")
        type = REG_BINARY;
    else if (kind.substr(0, 4) == "type")
        type = ParseDecimal(kind.substr(4));
    auto data = FromBase64(body);
    if (!type || !data)
        return std::nullopt;
    return RegistryValue{*type, std::move(*data)};
}

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() { g_clear_error(&error); }
    std::string Message() const { return error ? error->message : "unknown error"; }
};

struct GStrvHolder {
    gchar** strings = nullptr;
    ~GStrvHolder() { g_strfreev(strings); }
};

void WriteNode(GKeyFile* file, const Node& node, KeyPath& path)
{
    if (!node.values.empty() || node.children.empty()) {
        const std::string group = GroupName(path);
        for (const auto& [name, value] : node.values)
            g_key_file_set_string(file, group.c_str(), EncodeValueName(name).c_str(), EncodeValue(value).c_str());
        if (node.values.empty()) {
            // The key file has no call that adds an empty group; a key added and
            // removed again leaves one.
            g_key_file_set_string(file, group.c_str(), "@", "");
            g_key_file_remove_key(file, group.c_str(), "@", nullptr);
        }
    }
    for (const auto& [name, child] : node.children) {
        path.push_back(name);
        WriteNode(file, *child, path);
        path.pop_back();
    }
}

std::string Serialize(const Node& root)
{
    KeyFilePtr file(g_key_file_new());
    KeyPath path;
    WriteNode(file.get(), root, path);
    gsize length = 0;
    gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
    std::string text(data, length);
    g_free(data);
    return "# Quorvandale settings: written by the program, which merges its changes on save.\n" + text;
}

// The tree of a key file's text, or the reason it cannot be read.
std::optional<Node> Parse(const std::string& text, std::string* reason)
{
    KeyFilePtr file(g_key_file_new());
    GErrorHolder error;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error.error)) {
        *reason = error.Message();
        return std::nullopt;
    }
    Node root;
    GStrvHolder groups{g_key_file_get_groups(file.get(), nullptr)};
    for (gchar** group = groups.strings; *group; ++group) {
        auto path = PathOfGroup(*group);
        if (!path) {
            *reason = std::string("unknown group [") + *group + "]";
            return std::nullopt;
        }
        Node& node = CreateNode(root, *path);
        GStrvHolder keys{g_key_file_get_keys(file.get(), *group, nullptr, nullptr)};
        for (gchar** key = keys.strings; *key; ++key) {
            GErrorHolder valueError;
            gchar* raw = g_key_file_get_string(file.get(), *group, *key, &valueError.error);
            std::optional<RegistryValue> value;
            if (raw) {
                value = DecodeValue(raw);
                g_free(raw);
            }
            if (!value) {
                *reason = std::string("unreadable value ") + *key + " in [" + *group + "]";
                return std::nullopt;
            }
            node.values.insert_or_assign(DecodeValueName(*key), std::move(*value));
        }
    }
    return root;
}

// ---- The file on disk ---------------------------------------------------------

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Moves a damaged file to "<file>.damaged-<date>-<time>[-n]" without replacing
// an earlier damaged copy.
std::string SetAside(const std::string& path)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return {};
}

enum class LoadOutcome { Missing, Loaded, SetAside, Unreadable };

struct Loaded {
    LoadOutcome outcome;
    Node root;
    FileStamp stamp;
};

Loaded LoadFile(const std::string& path)
{
    const FileStamp stamp = StampOf(path);
    gchar* contents = nullptr;
    gsize length = 0;
    GErrorHolder error;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error.error)) {
        if (g_error_matches(error.error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
            return {LoadOutcome::Missing, Node(), {}};
        g_warning("Settings file %s cannot be read (%s); settings are not saved while it cannot be read",
                  path.c_str(), error.Message().c_str());
        return {LoadOutcome::Unreadable, Node(), stamp};
    }
    const std::string text(contents, length);
    g_free(contents);
    std::string reason;
    if (auto root = Parse(text, &reason))
        return {LoadOutcome::Loaded, std::move(*root), stamp};
    const std::string aside = SetAside(path);
    if (aside.empty()) {
        g_warning("Settings file %s is damaged (%s) and cannot be set aside; settings are not saved",
                  path.c_str(), reason.c_str());
        return {LoadOutcome::Unreadable, Node(), stamp};
    }
    g_warning("Settings file %s is damaged (%s); it was kept as %s and the settings start empty", path.c_str(),
              reason.c_str(), aside.c_str());
    return {LoadOutcome::SetAside, Node(), {}};
}

// Holds the advisory lock that serialises the read-merge-write of several instances.
class FileLock {
public:
    explicit FileLock(const std::string& path)
        : m_fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0) {
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

} // namespace

// ---- The store ------------------------------------------------------------------

struct RegistryStore::State {
    std::mutex mutex;
    std::optional<std::string> fixedPath;  // empty: follow XDG_CONFIG_HOME
    std::string path;                      // the file the tree and the changes belong to
    bool loaded = false;
    FileStamp stamp;
    Node root;
    std::vector<Change> changes;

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
        if (loaded && StampOf(path) == stamp)
            return;
        path = current;
        Loaded file = LoadFile(path);
        root = std::move(file.root);
        stamp = file.stamp;
        for (const auto& change : changes)
            Apply(root, change);
        loaded = true;
    }

    void EnsureLoaded()
    {
        if (!loaded)
            Refresh();
    }

    void Record(Change change) { changes.push_back(std::move(change)); }

    bool SaveLocked()
    {
        if (!loaded || changes.empty())
            return true;
        const std::string folder = std::string(path, 0, path.rfind('/'));
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            g_warning("Settings folder %s cannot be made: %s", folder.c_str(), g_strerror(errno));
            return false;
        }
        FileLock lock(path);
        Loaded file = LoadFile(path);
        if (file.outcome == LoadOutcome::Unreadable)
            return false;
        for (const auto& change : changes)
            Apply(file.root, change);
        const std::string text = Serialize(file.root);
        GErrorHolder error;
        if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                      G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error.error)) {
            g_warning("Settings file %s cannot be written: %s", path.c_str(), error.Message().c_str());
            return false;
        }
        root = std::move(file.root);
        changes.clear();
        stamp = StampOf(path);
        return true;
    }
};

RegistryStore::RegistryStore() : m_state(std::make_unique<State>()) {}

RegistryStore::RegistryStore(std::string filePath) : RegistryStore() { m_state->fixedPath = std::move(filePath); }

RegistryStore::~RegistryStore() { Save(); }

RegistryStore& RegistryStore::Process()
{
    // Never destroyed, so keys closed late in the process's exit still find it;
    // whatever is still pending is saved at exit.
    static RegistryStore* const store = [] {
        auto* made = new RegistryStore();
        std::atexit([] { Process().Save(); });
        return made;
    }();
    return *store;
}

std::string RegistryStore::DefaultFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder = (configHome && configHome[0] == '/') ? std::string(configHome)
                                                               : std::string(g_get_home_dir()) + "/.config";
    return folder + "/Quorvandale/registry.ini";
}

bool RegistryStore::Save()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->SaveLocked();
}

// ---- Keys ---------------------------------------------------------------------

RegistryKey::RegistryKey(RegistryStore* store, std::vector<std::wstring> path) : m_store(store), m_path(std::move(path))
{
}

RegistryKey::~RegistryKey() { Close(); }

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : m_store(std::exchange(other.m_store, nullptr)), m_path(std::move(other.m_path)),
      m_changed(std::exchange(other.m_changed, false))
{
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        Close();
        m_store = std::exchange(other.m_store, nullptr);
        m_path = std::move(other.m_path);
        m_changed = std::exchange(other.m_changed, false);
    }
    return *this;
}

RegistryKey RegistryKey::CurrentUser() { return CurrentUser(RegistryStore::Process()); }

RegistryKey RegistryKey::CurrentUser(RegistryStore& store)
{
    std::lock_guard lock(store.m_state->mutex);
    store.m_state->Refresh();
    return RegistryKey(&store, {});
}

std::wstring RegistryKey::GetPath() const
{
    std::wstring path;
    for (const auto& name : m_path) {
        if (!path.empty())
            path.push_back(kPathSeparator);
        path += name;
    }
    return path;
}

RegistryKey RegistryKey::OpenSubKey(std::wstring_view path) const
{
    if (!IsOpen())
        return {};
    auto& state = *m_store->m_state;
    std::lock_guard lock(state.mutex);
    state.Refresh();
    auto stored = StoredPath(state.root, Join(m_path, SplitPath(path)));
    if (!stored)
        return {};
    return RegistryKey(m_store, std::move(*stored));
}

RegistryKey RegistryKey::CreateSubKey(std::wstring_view path)
{
    if (!IsOpen())
        return {};
    auto& state = *m_store->m_state;
    std::lock_guard lock(state.mutex);
    state.Refresh();
    if (!FindNode(state.root, m_path))
        return {};  // this key was deleted meanwhile
    const KeyPath full = Join(m_path, SplitPath(path));
    bool created = false;
    CreateNode(state.root, full, &created);
    RegistryKey key(m_store, *StoredPath(state.root, full));
    if (created) {
        state.Record({Change::Kind::CreateKey, full, {}, {}});
        key.m_changed = true;
    }
    return key;
}

bool RegistryKey::DeleteSubKey(std::wstring_view path)
{
    const KeyPath relative = SplitPath(path);
    if (!IsOpen() || relative.empty())
        return false;
    auto& state = *m_store->m_state;
    std::lock_guard lock(state.mutex);
    state.EnsureLoaded();
    const KeyPath full = Join(m_path, relative);
    if (!DeleteNode(state.root, full))
        return false;
    state.Record({Change::Kind::DeleteKey, full, {}, {}});
    m_changed = true;
    return true;
}

template <typename Action>
auto RegistryKey::WithNode(Action action) const
{
    auto& state = *m_store->m_state;
    std::lock_guard lock(state.mutex);
    state.EnsureLoaded();
    return action(state, FindNode(state.root, m_path));
}

bool RegistryKey::SetValue(std::wstring_view name, DWORD type, std::span<const uint8_t> data)
{
    if (!IsOpen())
        return false;
    const bool set = WithNode([&](RegistryStore::State& state, Node* node) {
        if (!node)
            return false;
        RegistryValue value{type, std::vector<uint8_t>(data.begin(), data.end())};
        node->values.insert_or_assign(std::wstring(name), value);
        state.Record({Change::Kind::SetValue, m_path, std::wstring(name), std::move(value)});
        return true;
    });
    m_changed = m_changed || set;
    return set;
}

std::optional<RegistryValue> RegistryKey::QueryValue(std::wstring_view name) const
{
    if (!IsOpen())
        return std::nullopt;
    return WithNode([&](RegistryStore::State&, Node* node) -> std::optional<RegistryValue> {
        if (!node)
            return std::nullopt;
        auto it = node->values.find(name);
        if (it == node->values.end())
            return std::nullopt;
        return it->second;
    });
}

bool RegistryKey::DeleteValue(std::wstring_view name)
{
    if (!IsOpen())
        return false;
    const bool deleted = WithNode([&](RegistryStore::State& state, Node* node) {
        if (!node || node->values.erase(std::wstring(name)) == 0)
            return false;
        state.Record({Change::Kind::DeleteValue, m_path, std::wstring(name), {}});
        return true;
    });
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
    return WithNode([](RegistryStore::State&, Node* node) { return node ? NamesOf(node->children) : Names(); });
}

std::vector<std::wstring> RegistryKey::EnumValues() const
{
    if (!IsOpen())
        return {};
    return WithNode([](RegistryStore::State&, Node* node) { return node ? NamesOf(node->values) : Names(); });
}

void RegistryKey::Close()
{
    if (!IsOpen())
        return;
    if (m_changed)
        m_store->Save();
    m_store = nullptr;
    m_path.clear();
    m_changed = false;
}

} // namespace QV::Platform
