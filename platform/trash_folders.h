// Where the desktop's Trash keeps the files it took from a folder, for a
// cleaner that must know whether a file's other name lies in the Trash. The
// Trash itself is not read or changed here.
#pragma once

#include <string>
#include <vector>

namespace QV::Platform {

// The Trash's "files" folders that a file let go from `folder` can have gone
// to: the user's own ($XDG_DATA_HOME/Trash/files) and those at the top of the
// folder's mount (.Trash/<uid>/files in a shared, sticky .Trash, and
// .Trash-<uid>/files), where the desktop puts a file of another file system.
// Only those that are there, on the folder's own file system (a file keeps
// its device and inode in the Trash only there), and none reached through a
// link at the top of a mount (where anyone may have planted one).
std::vector<std::wstring> TrashFilesFoldersFor(const std::wstring& folder);

} // namespace QV::Platform
