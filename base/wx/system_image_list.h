// The shared lists of file-type icons from the desktop's icon theme, small and
// large, with the same index in both. Folder loaders ask for the index of a
// content type from their own threads; the icons are loaded into the lists on
// the toolkit's thread when a list is asked for.
#pragma once

#include <string>

class wxImageList;

namespace QV {

// The index of the icon of `contentType` in both lists, given on first use and
// kept for the process. Safe from any thread.
int GetSystemIconIndex(const std::string& contentType);

// The small (16 x 16) or large (32 x 32) list, holding every icon whose index
// has been given out; null before the toolkit globals are made. Toolkit thread only.
wxImageList* GetSystemImageList(bool small);

} // namespace QV
