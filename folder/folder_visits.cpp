/*
 * Records a folder's device and inode in a set, whose insert tells whether the pair is new.
 */
#include "folder/folder_visits.h"

#include "base/shell_item.h"
#include "platform/file_handle.h"

namespace QV {

bool FolderVisits::Visit(const std::wstring& path)
{
    Platform::FileInformation information;
    // A folder that cannot be queried is not recorded, so it counts as new each time.
    if (path.empty() || !Platform::GetFileInformation(path, information))
        return true;
    return m_visited.emplace(information.device, information.inode).second;
}

bool FolderVisits::Visit(const CShellItem& absolute)
{
    std::wstring path;
    if (!absolute.GetPath(path))
        return true;
    return Visit(path);
}

} // namespace QV
