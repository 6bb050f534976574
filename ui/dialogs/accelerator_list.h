// What the keyboard-shortcut dialogs decide, apart from their windows: the list
// dialog's working copy of the table (remove, edit, add by key combination),
// the rows it shows, and the edit dialog's command list and hot key. The
// windows (ui/wx/dialogs/accelerator_list_dlg.h) only show the results.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "ui/accelerator_table.h"

namespace QV {

// A command the user can bind a key to: its menu text, its picture in the
// shared command image list (-1: none) and its id.
struct CommandTableEntry {
    std::wstring name;
    int image = -1;
    int id = 0;
};

// The commands by id, filled by the caller before the list dialog runs.
using CommandTable = std::map<int, CommandTableEntry>;

// One row of the list: the command's name and picture (none for a command the
// table does not know), the key text, and the key combination it stands for.
struct AcceleratorRow {
    std::wstring command;
    int image = -1;
    std::wstring keys;
    DWORD combination = 0;
};

AcceleratorRow MakeAcceleratorRow(const ACCEL& accel, const CommandTable& commands);
// Where a row with `text` goes in a list kept in ascending order of the rows'
// texts (without regard to case): after every row that does not sort after it.
std::size_t SortedRowPosition(const std::vector<std::wstring>& rowTexts, const std::wstring& text);

// The list dialog's working copy. Two entries may share a key combination; an
// operation on a combination concerns all of them.
class AcceleratorList {
public:
    explicit AcceleratorList(const AcceleratorTable& table) : m_entries(table.GetEntries()) {}

    const std::vector<ACCEL>& GetEntries() const { return m_entries; }
    AcceleratorTable ToTable() const { return AcceleratorTable(m_entries); }

    // The last entry with the combination (the one "Edit..." starts from); all
    // zero when there is none.
    ACCEL Find(DWORD combination) const;
    // Every entry with the combination goes; the others keep their order.
    void Remove(DWORD combination);
    // Appends the entry.
    void Add(const ACCEL& accel) { m_entries.push_back(accel); }
    // What "Edit..." does with the edit dialog's answer: the entries with the
    // old combination go and the edited one is appended.
    void Replace(DWORD combination, const ACCEL& edited);

private:
    std::vector<ACCEL> m_entries;
};

// The edit dialog's hot key: the key's low byte, with HOTKEYF_* in the high byte.
inline constexpr BYTE HOTKEYF_SHIFT = 0x01;
inline constexpr BYTE HOTKEYF_CONTROL = 0x02;
inline constexpr BYTE HOTKEYF_ALT = 0x04;
inline constexpr BYTE HOTKEYF_EXT = 0x08;

WORD HotKeyFromAccel(BYTE flags, WORD key);
// FVIRTKEY with the modifiers of the hot key (the extended-key flag is
// ignored); the key is its low byte.
void AccelFromHotKey(WORD hotKey, BYTE& flags, WORD& key);

// Every command of the table, in the order of their ids: what the list dialog
// hands the edit dialog.
std::vector<CommandTableEntry> CommandListOf(const CommandTable& commands);
// The edit dialog's order: by name without regard to case.
void SortCommandList(std::vector<CommandTableEntry>& list);
// The entry to select for `command`: the first with that id, the first entry
// for command 0, and -1 when no entry has the id.
int CommandListSelection(const std::vector<CommandTableEntry>& list, WORD command);

} // namespace QV
