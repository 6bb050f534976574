// A pop-up menu of shell locations as the location lists and the folder
// history build it: plain commands, separators and location entries, each
// location with its small type icon and a text of an optional prefix ("Copy
// to ") and the location's path (or display name when it has none). The
// window side (ui/wx/shell_menu_popup.h) shows it and answers the chosen id.
// Made on the stack for one menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/shell_item.h"
#include "platform/win_types.h"

namespace QV {

// Marks the records of location entries; the menu painter takes their icon
// from the small type-icon list rather than the command pictures.
constexpr DWORD kShellMenuItemTag = 0x1919;
// The least height of a location entry, in pixels.
constexpr int kShellMenuItemMinHeight = 24;

// The record of one location entry.
struct ShellMenuItem {
    DWORD tag = kShellMenuItemTag;
    DWORD flags = 0;
    DWORD reserved = 0;
    // Index in the system small-icon list.
    int icon = -1;
    // Prefix + location text.
    std::wstring label;
};

// The index in the system small-icon list of a location: its file's type
// icon, the folder icon for a location without a file-system path.
int GetLocationIcon(const CShellItem& location);

class CShellMenu {
public:
    enum class Kind { Command, Separator, Location };

    struct Entry {
        Kind kind = Kind::Command;
        UINT id = 0;
        // The command's text, or the location record's label.
        std::wstring text;
        std::unique_ptr<ShellMenuItem> item;
    };

    CShellMenu() = default;
    CShellMenu(const CShellMenu&) = delete;
    CShellMenu& operator=(const CShellMenu&) = delete;

    // A command with the string-table text `stringId`; false when there is no such text.
    bool AddCommand(UINT stringId, UINT commandId);
    void AddSeparator();
    // A location entry: the prefix text of `prefixId` (-1: none), then the
    // location's path, or its display name when it has no path. A location whose
    // icon or name cannot be had is still added. False only for an unknown prefix id.
    bool AddItem(int prefixId, UINT commandId, const CShellItem& location);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

    // The size of a location entry whose text measures `textExtent`: 20 pixels
    // wider than its text, at least kShellMenuItemMinHeight high.
    static SIZE MeasureItem(SIZE textExtent);

private:
    std::vector<Entry> m_entries;
};

} // namespace QV
