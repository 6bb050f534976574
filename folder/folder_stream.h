// Streams over a folder item's file: FolderStreamIn reads it; FolderStreamOut
// writes a temporary file that replaces the item's file when the stream is
// committed. Loaders and savers use them to read and write images of the open
// location.
#pragma once

#include "base/file.h"
#include "folder/folder_item.h"

namespace QV {

class FolderStreamIn : public CFile {
public:
    // Throws std::runtime_error (naming the path) when the file cannot be opened.
    explicit FolderStreamIn(const FolderItem& item);
};

class FolderStreamOut : public CFileTemp {
public:
    // Throws std::runtime_error (naming the path) when no temporary file can be made.
    explicit FolderStreamOut(const FolderItem& item);
};

} // namespace QV
