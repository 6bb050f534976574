// The pictures a gallery shows for items without a thumbnail of their own: a
// sub-folder's preview beside its icon, or a file's type icon, drawn on the
// gallery's background. The type icons are the desktop's, which only the
// toolkit layer can draw: it fills the seam "GalleryIconDrawer" at start-up.
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace QV {

class CRender;
class FolderItem;
class Image;

// The size of an item's picture in a gallery once its thumbnail is loaded: the
// thumbnail's bounding size when it has one and is not a folder; else the drawn
// picture's, 32 × 32 for an icon, or for a folder preview its width + 20 (at
// least 52) by its height + 8 (at least 40).
SIZE GalleryPictureSize(const FolderItem& item);

// The drawn picture of an item of that size: the background, the folder
// preview (when the item has one) in the bottom-right corner, and the item's
// type icon at (0, 0) over both. One 24-bit page.
Image DrawGalleryPicture(const FolderItem& item, COLORREF background);

// Draws type icon `iconIndex` (32 × 32) with its top-left corner at (x, y) of
// the picture, laid over it by its alpha; false when there is no such icon.
// Called from any thread.
using GalleryIconDrawer = std::function<bool(int iconIndex, CRender& picture, int x, int y)>;
void InstallGalleryIconDrawer(GalleryIconDrawer drawer);

} // namespace QV
