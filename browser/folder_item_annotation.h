// The short markers a thumbnail's cell can show ("EXIF", "Link", "3 Pages"): the
// text and the quick test the layouts ask before measuring any box. Read from
// an item's draw record only.
#pragma once

#include <string>

#include "folder/folder_item.h"

namespace QV {

// One word per marker that holds, in a fixed order, joined by newlines, and
// "%d Pages" last for a document of several pages; empty for a folder.
std::wstring FormatItemAnnotation(const FolderItemDrawInfo& info);
// True when any marker holds or the page count is above one. The folder flag is
// not read: a hidden folder has an annotation although it shows no words.
bool HasItemAnnotation(const FolderItemDrawInfo& info);

}  // namespace QV
