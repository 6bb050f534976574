/*
 * The path variant wraps the item variant, and the caller's text changes only after the picked
 * item has yielded a path.
 */
#include "base/browse_for_folder.h"

namespace QV {

bool BrowseForFolder(CShellItem& item, const FolderPicker& pick)
{
    std::wstring initialPath;
    item.GetPath(initialPath);
    const std::optional<std::wstring> chosen = pick(initialPath);
    // Emptied before the result is tested, so a cancel leaves no old folder behind.
    item.Free();
    return chosen && item.ParseDisplayName(*chosen);
}

bool BrowseForFolderPath(std::wstring& path, const FolderPicker& pick)
{
    CShellItem item;
    item.ParseDisplayName(path);
    if (!BrowseForFolder(item, pick))
        return false;
    std::wstring chosen;
    if (!item.GetPath(chosen))
        return false;
    path = chosen;
    return true;
}

} // namespace QV
