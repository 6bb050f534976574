/*
 * Holds the logic of the shortcut dialogs: building and placing rows, editing the working copy,
 * and translating between entry flags and hot key values. Entries are addressed by their key
 * combination, which each row carries, so a row leads back to its entries without an index. The
 * edit dialog's list is built in id order, sorted by name, and then searched for the command to
 * select.
 */
#include "ui/dialogs/accelerator_list.h"

#include <algorithm>
#include <cwctype>

namespace QV {
namespace {

bool LessWithoutCase(const std::wstring& a, const std::wstring& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

} // namespace

// A command missing from the table still gets its keys and combination, so its row can be used
// with Find, Remove and Replace.
AcceleratorRow MakeAcceleratorRow(const ACCEL& accel, const CommandTable& commands)
{
    AcceleratorRow row;
    if (const auto found = commands.find(accel.cmd); found != commands.end()) {
        row.command = found->second.name;
        row.image = found->second.image;
    }
    row.keys = FormatAcceleratorKey(accel.fVirt, accel.key);
    row.combination = KeyCombination(accel);
    return row;
}

std::size_t SortedRowPosition(const std::vector<std::wstring>& rowTexts, const std::wstring& text)
{
    // The row texts must already be in this same order for the binary search to work. Placing
    // "copy" among "Copy" and "Paste" gives 1, after its equal.
    return static_cast<std::size_t>(std::upper_bound(rowTexts.begin(), rowTexts.end(), text, LessWithoutCase) -
                                    rowTexts.begin());
}

ACCEL AcceleratorList::Find(DWORD combination) const
{
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                    [&](const ACCEL& accel) { return KeyCombination(accel) == combination; });
    return found != m_entries.rend() ? *found : ACCEL{};
}

void AcceleratorList::Remove(DWORD combination)
{
    std::erase_if(m_entries, [&](const ACCEL& accel) { return KeyCombination(accel) == combination; });
}

void AcceleratorList::Replace(DWORD combination, const ACCEL& edited)
{
    // Removing comes first, because an edit that changes only the command keeps its combination
    // and would otherwise be erased with the old entries. Entries that already had the new
    // combination stay.
    Remove(combination);
    Add(edited);
}

WORD HotKeyFromAccel(BYTE flags, WORD key)
{
    // The two flag sets use different bits, so each modifier is mapped by itself. Ctrl+Shift+S,
    // flags 0x0D and key 0x53, becomes 0x0353; FVIRTKEY has no counterpart and is dropped.
    BYTE modifiers = 0;
    if (flags & FALT)
        modifiers |= HOTKEYF_ALT;
    if (flags & FCONTROL)
        modifiers |= HOTKEYF_CONTROL;
    if (flags & FSHIFT)
        modifiers |= HOTKEYF_SHIFT;
    return static_cast<WORD>(modifiers << 8 | (key & 0xFF));
}

void AccelFromHotKey(WORD hotKey, BYTE& flags, WORD& key)
{
    const BYTE modifiers = static_cast<BYTE>(hotKey >> 8);
    // A hot key holds a virtual-key code, so FVIRTKEY is set whatever the modifiers are.
    flags = FVIRTKEY;
    if (modifiers & HOTKEYF_ALT)
        flags |= FALT;
    if (modifiers & HOTKEYF_CONTROL)
        flags |= FCONTROL;
    if (modifiers & HOTKEYF_SHIFT)
        flags |= FSHIFT;
    key = static_cast<WORD>(hotKey & 0xFF);
}

std::vector<CommandTableEntry> CommandListOf(const CommandTable& commands)
{
    std::vector<CommandTableEntry> list;
    list.reserve(commands.size());
    for (const auto& [id, entry] : commands)
        list.push_back(entry);
    return list;
}

void SortCommandList(std::vector<CommandTableEntry>& list)
{
    // The sort is stable, so commands whose names differ only in case, or not at all, keep the id
    // order that CommandListOf gave them.
    std::stable_sort(list.begin(), list.end(),
                     [](const CommandTableEntry& a, const CommandTableEntry& b) { return LessWithoutCase(a.name, b.name); });
}

int CommandListSelection(const std::vector<CommandTableEntry>& list, WORD command)
{
    // Command 0 means no command yet, so the first entry is preselected; an empty list has none to
    // offer.
    if (command == 0)
        return list.empty() ? -1 : 0;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const CommandTableEntry& entry) { return entry.id == command; });
    return found != list.end() ? static_cast<int>(found - list.begin()) : -1;
}

} // namespace QV
