// The folder model's part of the zip writer: a folder item's file, and a
// folder's whole tree under the folder's name. The zip command and the e-mail
// command add the user's selection through these.
#pragma once

#include "base/simple_zip.h"
#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"

namespace QV {

// Adds the item's file under its file name and time, and reports "Zipped" to
// the status. Throws std::runtime_error when the file cannot be opened.
bool AddFolderItem(CSimpleZip& zip, const FolderItem& item, IStatus& status);

// Adds the folder's contents under its name, subfolders included, with
// progress and cancelling through the status (the item walk of
// folder/item_walk.h). False when something could not be added (a file that
// cannot be opened is reported to the status as the item's error, and the
// rest is added all the same) or the status cancelled; entries added before
// stay. Links to folders are not followed, and a folder reached again while
// it is being added is left out (its files are in the archive already).
bool AddFolder(CSimpleZip& zip, Folder& folder, IStatus& status);
// The same for the folder's items (all, or the selected ones) at the top of
// the archive.
bool AddFolderItems(CSimpleZip& zip, Folder& folder, bool selectedOnly, IStatus& status);

} // namespace QV
