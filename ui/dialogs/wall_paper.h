// What the wallpaper dialog decides, apart from its window: its two options
// and where they are kept (section "WallPaper"), the size the image gets on
// the desktop, and where the preview draws it. The set-as-wallpaper command
// scales the image to WallpaperSize before it writes the wallpaper.
#pragma once

#include "base/property_archive.h"
#include "platform/win_types.h"

namespace QV {

struct WallPaperOptions {
    bool Scale = true;       // "Resize to fit Desktop"
    bool KeepAspect = true;  // "Keep Aspect Ratio"

    // From the section "WallPaper" of the archive's current key; a value that
    // is missing keeps its default, and any value but 0 means true.
    void Read(IPropertyArchive& archive);
    // Both values as 0 or 1; false when the section cannot be written.
    bool Write(IPropertyArchive& archive) const;
};

// The image's size on a desktop of rectangle `desktop`: the first page's own
// size without Scale; the desktop's size with Scale alone; with both, the
// first page scaled by the factor that fits the image's bounding rectangle
// inside the desktop, up or down (fixed point, 4096 = 1).
SIZE WallpaperSize(const RECT& desktop, const RECT& firstPage, const RECT& bounding, const WallPaperOptions& options);

// The preview's picture of a wallpaper of `size` inside the preview `item`,
// which stands for the desktop: that share of the item, centred. Empty when
// the desktop has no area.
RECT WallPaperPreviewRect(const RECT& item, const RECT& desktop, SIZE size);

} // namespace QV
