#include "folder/folder_history.h"

#include "folder/shell_menu.h"

void FolderHistory::Add(const QV::CShellItem& item)
{
    if (m_current != -1) {
        // Re-opening or refreshing the open folder adds nothing.
        if (m_entries[static_cast<std::size_t>(m_current)].Compare(item) == 0)
            return;
        m_entries.resize(static_cast<std::size_t>(m_current) + 1);
    }
    m_entries.push_back(item);
    if (m_entries.size() > kMaxEntries)
        m_entries.erase(m_entries.begin());
    m_current = GetCount() - 1;
}

void FolderHistory::BuildBackMenu(QV::CShellMenu& menu) const
{
    for (int k = 1; m_current - k >= 0; ++k)
        menu.AddItem(-1, kBackFirstId + static_cast<UINT>(k), m_entries[static_cast<std::size_t>(m_current - k)]);
}

void FolderHistory::BuildForwardMenu(QV::CShellMenu& menu) const
{
    for (int k = 1; m_current + k < GetCount(); ++k)
        menu.AddItem(-1, kForwardFirstId + static_cast<UINT>(k), m_entries[static_cast<std::size_t>(m_current + k)]);
}

bool FolderHistory::Step(int steps, QV::CShellItem& item)
{
    const long target = static_cast<long>(m_current) + steps;
    if (m_current == -1 || target < 0 || target >= GetCount())
        return false;
    m_current = static_cast<int>(target);
    item = m_entries[static_cast<std::size_t>(m_current)];
    return true;
}
