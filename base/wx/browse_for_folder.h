// The folder picker as a wxDirDialog: commands and option pages call these to
// let the user choose a folder.
#pragma once

#include <string>

#include "base/browse_for_folder.h"

class wxWindow;

namespace QV {

// A picker that shows a wxDirDialog over `owner` (may be null).
FolderPicker DirDialogPicker(wxWindow* owner);

bool BrowseForFolder(wxWindow* owner, CShellItem& item);
bool BrowseForFolderPath(wxWindow* owner, std::wstring& path);

} // namespace QV
