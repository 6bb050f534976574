#include "mainframe/caption/address_list.h"

#include "base/path_helpers.h"
#include "folder/folder_state.h"
#include "folder/shell_menu.h"
#include "platform/shell_namespace.h"

namespace {

// The special folders listed below the desktop's own folders.
constexpr int kSpecialFolders[] = {QV::Platform::CSIDL_MYPICTURES, QV::Platform::CSIDL_MYVIDEO,
                                   QV::Platform::CSIDL_MYMUSIC};
// The folders of "My Computer" (the file system's root) stand at this indent.
constexpr int kComputerIndent = 2;

int IndentOf(const QV::CShellItem& item) { return static_cast<int>(item.GetIdCount()); }

} // namespace

int AddressList::Fill(const QV::CShellItem& openFolder)
{
    m_entries.clear();
    const QV::CShellDesktopItem desktop;
    Insert(desktop, 0);
    InsertFolders(desktop, 1);
    for (int special : kSpecialFolders) {
        LPITEMIDLIST list = nullptr;
        // A special folder the desktop does not have is left out.
        if (FAILED(QV::Platform::SHGetSpecialFolderLocation(special, &list)) || list == nullptr)
            continue;
        QV::CShellItem item;
        item.Attach(list);
        Insert(item, IndentOf(item));
    }
    {
        LPITEMIDLIST list = nullptr;
        if (SUCCEEDED(QV::Platform::SHGetSpecialFolderLocation(QV::Platform::CSIDL_DRIVES, &list)) && list != nullptr) {
            QV::CShellItem computer;
            computer.Attach(list);
            InsertFolders(computer, kComputerIndent);
        }
    }
    if (openFolder.IsNull())
        return -1;
    QV::CShellItem ancestor = openFolder;
    do
        Insert(ancestor, IndentOf(ancestor));
    while (ancestor.RemoveLastId());
    return Insert(openFolder, IndentOf(openFolder));
}

int AddressList::Insert(const QV::CShellItem& item, int indent)
{
    // Two lists through different places can name the same object while
    // sorting apart, so every entry is asked for sameness, not only those
    // before the place the new one takes.
    std::size_t place = m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const int16_t order = m_entries[i].item.Compare(item);
        if (order == 0)
            return static_cast<int>(i);
        if (order < 0 && place == m_entries.size())
            place = i;
    }
    AddressEntry entry;
    entry.item = item;
    entry.indent = indent;
    const QV::CShellDesktop desktop;
    entry.text = desktop.GetDisplayNameOf(item.Get(), SHGDN_NORMAL);
    entry.icon = QV::GetLocationIcon(item);
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(place), std::move(entry));
    return static_cast<int>(place);
}

void AddressList::InsertFolders(const QV::CShellItem& folder, int indent)
{
    std::vector<QV::CShellItem> children;
    QV::ListChildren(folder, SHCONTF_FOLDERS, children);
    for (const QV::CShellItem& child : children)
        Insert(child, indent);
}

bool NavigateAddress(FolderState& folders, const std::wstring& text)
{
    if (text == L"..")
        return folders.OpenParentFolder();
    QV::CShellItem location;
    // A location without a path (the desktop) has no names inside it to
    // combine with: the text is then only taken as typed.
    const std::wstring folder = folders.GetFolderPath();
    const bool parsed = (!folder.empty() && location.ParseDisplayName(QV::CombinePath(folder, text))) ||
                        location.ParseDisplayName(text);
    return parsed && folders.OpenFolder(location);
}
