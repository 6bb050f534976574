// The main window's keyboard shortcuts as data: entries of modifier flags, key
// and command, the built-in table, the texts the shortcut dialogs show, and the
// settings section "Keys" where the user's own table is kept by command name.
// The shortcut dialogs edit a copy; the main window translates keys with it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/property_archive.h"
#include "platform/win_types.h"

namespace QV {

// Modifier flags of an entry.
inline constexpr BYTE FVIRTKEY = 0x01;  // the key is a virtual-key code, else a character
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;

    friend bool operator==(const ACCEL&, const ACCEL&) = default;
};

// The key combination that identifies an entry in the dialogs: key << 16 | flags.
constexpr DWORD KeyCombination(BYTE flags, WORD key) { return static_cast<DWORD>(key) << 16 | flags; }
constexpr DWORD KeyCombination(const ACCEL& accel) { return KeyCombination(accel.fVirt, accel.key); }

// "Alt+", "Ctrl+", "Shift+" (in that order, whatever the order of pressing),
// then the key's name for a virtual key or the character itself: "Ctrl+Shift+S".
std::wstring FormatAcceleratorKey(BYTE flags, WORD key);

class AcceleratorTable {
public:
    AcceleratorTable() = default;
    explicit AcceleratorTable(std::vector<ACCEL> entries) : m_entries(std::move(entries)) {}

    // The built-in shortcuts, in their order (the first of two entries with the
    // same keys is the one that translates).
    static AcceleratorTable Default();

    const std::vector<ACCEL>& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

    // The user's table from the section "Keys" of the archive's current key:
    // "Count", then for each i "Id %d" (the command's name) and "Key %d"
    // (flags in bits 0-7, the key in bits 16-31). A name that `commandOf` does
    // not know is skipped. Nothing when the section, "Count" or every entry is
    // missing: the caller then uses the default table.
    static std::optional<AcceleratorTable> ReadKeys(IPropertyArchive& archive,
                                                    const std::function<std::optional<WORD>(const std::wstring&)>& commandOf);
    // Writes the table into the section "Keys" in the same form, naming each
    // command with `nameOf`. An entry whose command has no name (it is in no
    // menu) is left out, and "Count" counts the entries written. False when
    // the section or a value cannot be written.
    bool WriteKeys(IPropertyArchive& archive,
                   const std::function<std::optional<std::wstring>(WORD)>& nameOf) const;

    friend bool operator==(const AcceleratorTable&, const AcceleratorTable&) = default;

private:
    std::vector<ACCEL> m_entries;
};

} // namespace QV
