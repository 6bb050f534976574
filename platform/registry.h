// The current user's settings store in place of HKEY_CURRENT_USER: keys that hold
// subkeys and typed values (DWORD, string, binary), kept in a GLib key file under
// $XDG_CONFIG_HOME/Quorvandale/. The settings archive and every later user of
// "the registry" go through RegistryKey; nothing else reads or writes the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

// Value types, numbered as the Windows registry numbers them.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

namespace QV::Platform {

// A value as the registry holds it: its type and its bytes in the registry's own
// layout (REG_DWORD: 4 bytes little-endian; REG_SZ: UTF-16LE text, normally with
// its terminating NUL; REG_BINARY: the bytes as given).
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;

    bool operator==(const RegistryValue&) const = default;
};

class RegistryStore;

// Trouble with the process's settings file that the user is to hear of: the
// settings of the last runs are not there (the file was damaged, or cannot be
// read), or those of this run cannot be kept.
struct RegistryTrouble {
    enum class Kind {
        SetAside,    // damaged: kept as `keptAs`; the settings start empty
        Unreadable,  // cannot be read nor set aside: nothing is saved over it
        NotWritten   // the settings cannot be written; they are tried again at the next save
    };
    Kind kind = Kind::NotWritten;
    std::string file;    // the settings file
    std::string keptAs;  // SetAside: the damaged file's new name
    std::string reason;  // the system's or the reader's words
};
// Told once for each kind of trouble and settings file in a process, on the
// thread that met it (any), outside the store's lock; a later trouble of the
// same kind is only logged. Filled by the program; unfilled (the seam's trace
// line) the trouble is only logged.
using RegistryTroubleTeller = std::function<void(const RegistryTrouble&)>;
void InstallRegistryTroubleTeller(RegistryTroubleTeller teller);

// An open key, or none. Key and value names compare without regard to ASCII case
// and keep the case they were first stored with; a path names nested keys joined
// by '\\' ("Software\\Quorvandale\\Quorvandale231"). A key that changed something
// saves the process's changes when it is closed. Safe to use from several threads,
// each with its own RegistryKey objects.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The root of the current user's store (the process-wide one unless a store is given).
    static RegistryKey CurrentUser();
    static RegistryKey CurrentUser(RegistryStore& store);

    bool IsOpen() const { return m_store != nullptr; }
    // The key's path from the root, with the names' stored case.
    std::wstring GetPath() const;

    // An existing key below this one; a key that is not open when it is missing.
    RegistryKey OpenSubKey(std::wstring_view path) const;
    // The key below this one, made (with every missing key on the way) when
    // missing; not open when it would lie more than 512 levels deep.
    RegistryKey CreateSubKey(std::wstring_view path);
    // Removes the subkey with everything below it; false when it does not exist.
    bool DeleteSubKey(std::wstring_view path);

    // Writing the value that is stored already (type and bytes) is no change.
    bool SetValue(std::wstring_view name, DWORD type, std::span<const uint8_t> data);
    std::optional<RegistryValue> QueryValue(std::wstring_view name) const;
    bool DeleteValue(std::wstring_view name);

    bool SetDword(std::wstring_view name, DWORD value);
    // Stored as REG_SZ with its terminator.
    bool SetString(std::wstring_view name, std::wstring_view text);
    bool SetBinary(std::wstring_view name, std::span<const uint8_t> data);
    // Typed reads: empty when the value is missing or is not of that type and form.
    std::optional<DWORD> GetDword(std::wstring_view name) const;
    std::optional<std::wstring> GetString(std::wstring_view name) const;
    std::optional<std::vector<uint8_t>> GetBinary(std::wstring_view name) const;

    // Names in the store's order (ordered without regard to case).
    std::vector<std::wstring> EnumSubKeys() const;
    std::vector<std::wstring> EnumValues() const;

    // Saves this process's changes when this key made any; the key is no longer open.
    void Close();

private:
    RegistryKey(RegistryStore* store, std::vector<std::wstring> path);
    // Runs action(store state, this key's node or null when it was deleted) under
    // the store's lock.
    template <typename Action>
    auto WithNode(Action action) const;

    RegistryStore* m_store = nullptr;
    std::vector<std::wstring> m_path;
    bool m_changed = false;
};

// One settings file and this process's changes to it. The program uses the one
// process-wide store (RegistryStore::Process), whose file follows XDG_CONFIG_HOME;
// a store made on an explicit file stands for another program instance in tests.
//
// Saving re-reads the file under an advisory lock, applies the changes this store
// made since its last save, and replaces the file atomically (mode 0600), so two
// instances never wipe each other's unrelated changes and a crash while saving
// never leaves a half-written file. A damaged file (one that cannot be read back
// exactly, is larger than 16 MiB or nests keys deeper than 512 levels) is set
// aside beside the original with a log line, and the store starts empty. A
// settings file that is a symbolic link stays one: its target is replaced.
// The process's store also tells its trouble (RegistryTroubleTeller).
class RegistryStore {
public:
    explicit RegistryStore(std::string filePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    static RegistryStore& Process();
    // $XDG_CONFIG_HOME/Quorvandale/registry.ini ($HOME/.config when XDG_CONFIG_HOME
    // is unset or not absolute).
    static std::string DefaultFilePath();

    // Writes the pending changes; true when there were none or they were written.
    bool Save();

private:
    friend class RegistryKey;
    struct State;
    class Locked;

    RegistryStore();

    std::unique_ptr<State> m_state;
};

} // namespace QV::Platform
