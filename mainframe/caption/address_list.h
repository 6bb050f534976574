// What the main window's address bar lists and does, apart from its window:
// the shell namespace around the open folder as an indented tree (the
// desktop, its folders, the pictures, videos and music folders, the folders
// of the file system's root, the open folder and its ancestors), kept in the
// desktop's order without duplicates; and what Enter does with a typed text.
// CAddressBar (mainframe/caption/address_bar.h) shows the list. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "base/shell_item.h"

class FolderState;

struct AddressEntry {
    QV::CShellItem item;
    // The number of the item's ID-list components (the desktop 0, its folders 1).
    int indent = 0;
    // The shell's display name.
    std::wstring text;
    // Index in the system small-icon list.
    int icon = -1;
};

class AddressList {
public:
    // Empties the list and fills it around the open folder (null or empty:
    // none); the index of the open folder's entry, -1 when there is none.
    int Fill(const QV::CShellItem& openFolder);
    // Inserts the item in the desktop's order with its display name and
    // icon; an item that names the same object as a listed one is not added
    // again. The entry's index either way.
    int Insert(const QV::CShellItem& item, int indent);
    void Clear() { m_entries.clear(); }

    const std::vector<AddressEntry>& GetEntries() const { return m_entries; }

private:
    // Every folder below `folder` with the indent.
    void InsertFolders(const QV::CShellItem& folder, int indent);

    std::vector<AddressEntry> m_entries;
};

// Enter in the address bar: ".." opens the open folder's parent; any other
// text names a location inside the open folder, else is parsed as typed (an
// absolute path or URI), and that location opens. False when nothing opened:
// the text names no location that opens (the caller beeps).
bool NavigateAddress(FolderState& folders, const std::wstring& text);
