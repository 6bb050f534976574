// The folders visited in this run, oldest first, with the position of the
// open one, for the back and forward buttons and their drop-down menus. The
// main window adds each folder it opens and moves the position when it steps
// back or forward. Not kept between runs.
#pragma once

#include <vector>

#include "base/shell_item.h"

namespace QV {
class CShellMenu;
}

class FolderHistory {
public:
    // Menu ids: the base plus the number of steps.
    static constexpr UINT kBackFirstId = 5000;
    static constexpr UINT kForwardFirstId = 5100;
    static constexpr std::size_t kMaxEntries = 10;

    // Nothing when the current entry names the same object; otherwise the
    // entries after the current one are dropped, the item is appended (the
    // oldest dropped beyond kMaxEntries) and becomes current.
    void Add(const QV::CShellItem& item);

    // The entries before the current one, nearest first: ids 5001, 5002, ...
    void BuildBackMenu(QV::CShellMenu& menu) const;
    // The entries after the current one, nearest first: ids 5101, 5102, ...
    void BuildForwardMenu(QV::CShellMenu& menu) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // -1 for an empty history.
    int GetCurrent() const { return m_current; }
    const QV::CShellItem& GetEntry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    // Moves the position `steps` entries (negative: back); false, and nothing
    // moved, when that leaves the history. `item` := the entry then current.
    bool Step(int steps, QV::CShellItem& item);

private:
    std::vector<QV::CShellItem> m_entries;
    int m_current = -1;
};
