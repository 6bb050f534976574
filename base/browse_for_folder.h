// The folder picker's logic: what is preselected and what a choice or a cancel
// does to the caller's item or path. The dialog itself is passed in as a
// FolderPicker; base/wx/browse_for_folder.h runs it as a wxDirDialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/shell_item.h"

namespace QV {

// Shows a folder picker with `initialPath` preselected (empty: nothing);
// returns the chosen folder's path, or nothing when the user cancelled.
using FolderPicker = std::function<std::optional<std::wstring>(const std::wstring& initialPath)>;

// The item's folder is preselected; the choice replaces the item (a cancel
// leaves it null). True when a folder was chosen.
bool BrowseForFolder(CShellItem& item, const FolderPicker& pick);

// The path's folder is preselected when it exists; a choice replaces the path
// with the chosen folder's path; a cancel leaves it as it was.
bool BrowseForFolderPath(std::wstring& path, const FolderPicker& pick);

} // namespace QV
