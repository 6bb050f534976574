// The status bar's summary of the open folder: its counts with the sort key
// and the loading time, the time left while thumbnails are made, what a
// search found, or the size of a selection of two items or more.
#pragma once

#include <cstdint>
#include <string>

namespace QV {

class Folder;

struct FolderSummary {
    bool searching = false;
    bool thumbnailing = false;
    int imageCount = 0;
    int itemCount = 0;
    int selectedCount = 0;
    // The selection's totals (read when two items or more are selected).
    int selectedItems = 0;
    int selectedImages = 0;
    uint64_t selectedSize = 0;
    // Tenths of a second.
    int32_t remaining = 0;
    int32_t elapsed = 0;
    // The display name of the property the folder is arranged by.
    std::wstring arrangeName;

    // The counts, times and selection of the folder (under its lock); while
    // thumbnailing (set first), a new remaining-time estimate.
    void ReadFolder(Folder& folder);
    // The text (divisions truncate): a search's findings; with fewer than two
    // selected, the time left while thumbnailing (when there is an estimate:
    // positive, and not the folder's "none yet"),
    // else the counts by the sort key, with the loading time from five
    // seconds on; otherwise the selection's totals.
    std::wstring Compose() const;
};

} // namespace QV
