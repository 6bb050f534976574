// Fills the gallery's icon seam (web/gallery_picture.h) with the desktop's
// large type icons. Page threads of the preview ask for them too: the icon is
// taken out of the toolkit's list on the toolkit's thread and drawn by the
// asking thread.
#pragma once

namespace QV {

void InstallWxGalleryIconDrawer();

} // namespace QV
