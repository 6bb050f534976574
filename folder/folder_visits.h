// The folders a walk over a tree has entered, by device and inode: a folder
// reached a second time (through a bind mount, or named twice) is one the walk
// has been in already, and a loop through such a folder would never end.
// Walks follow no symbolic link to a folder either (see item_walk.h).
#pragma once

#include <set>
#include <string>
#include <utility>

#include "platform/win_types.h"

namespace QV {

class CShellItem;

class FolderVisits {
public:
    // Marks the folder as entered; false when it was entered before. A
    // location outside the file system has no identity to compare and counts
    // as new (links are never followed into it, so it cannot loop either).
    bool Visit(const std::wstring& path);
    bool Visit(const CShellItem& absolute);
    void Clear() { m_visited.clear(); }

private:
    std::set<std::pair<ULONGLONG, ULONGLONG>> m_visited;
};

} // namespace QV
