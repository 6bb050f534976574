// An entry of the slide-show list that the image state builds from the open
// folder's list and, when sub-folders are included, from a scan of them.
#pragma once

#include <string>
#include <utility>

#include "base/referenced.h"

// An entry of the slide-show list: the file's full path, and whether it came
// from the open folder's list (then it is selected in the folder control when
// shown) rather than from the scan of sub-folders.
class CSlideShowItem : public QV::Referenced {
public:
    CSlideShowItem(std::wstring path, bool inFolder) : m_path(std::move(path)), m_inFolder(inFolder) {}

    const std::wstring m_path;
    const bool m_inFolder;
};
