#include "web/gallery_picture.h"

#include <algorithm>

#include "folder/folder_item.h"
#include "imaging/image.h"
#include "imaging/render.h"
#include "platform/seam.h"

namespace QV {
namespace {

Seam<GalleryIconDrawer> g_iconDrawer{"GalleryIconDrawer"};

constexpr int kIconSize = 32;

} // namespace

SIZE GalleryPictureSize(const FolderItem& item)
{
    if (item.IsImage()) {
        const RECT bounds = item.m_image->GetBoundingRect();
        return {bounds.right - bounds.left, bounds.bottom - bounds.top};
    }
    // A preview without pages gets the plain icon size.
    if (item.IsFolderPreview() && !item.m_image->Pages.empty()) {
        const RECT bounds = item.m_image->GetBoundingRect();
        // A 100 × 60 preview gives 120 × 68; a 20 × 20 one is raised to 52 × 40.
        return {std::max<LONG>(bounds.right - bounds.left + 20, 52), std::max<LONG>(bounds.bottom - bounds.top + 8, 40)};
    }
    return {kIconSize, kIconSize};
}

Image DrawGalleryPicture(const FolderItem& item, COLORREF background)
{
    const SIZE size = GalleryPictureSize(item);
    CRender picture;
    Image result;
    // On failure the caller gets the image still empty.
    if (!picture.Create({0, 0, size.cx, size.cy}, nullptr))
        return result;
    picture.Fill(nullptr, background);
    if (item.IsFolderPreview() && !item.m_image->Pages.empty()) {
        const Image& preview = *item.m_image;
        const RECT bounds = preview.GetBoundingRect();
        // Subtracting the bounds' origin keeps the pages' places relative to each other: for 100 ×
        // 60 bounds on 120 × 68, their top-left corner lands at (20, 8).
        for (const Page& page : preview.Pages)
            picture.DrawPage(page, size.cx - (bounds.right - bounds.left) + (page.GetRect().left - bounds.left),
                             size.cy - (bounds.bottom - bounds.top) + (page.GetRect().top - bounds.top));
    }
    if (item.m_iconIndex >= 0) {
        const GalleryIconDrawer draw = g_iconDrawer.Get();
        if (draw)
            draw(item.m_iconIndex, picture, 0, 0);
    }
    picture.CopyToImage(result);
    return result;
}

void InstallGalleryIconDrawer(GalleryIconDrawer drawer) { g_iconDrawer.Install(std::move(drawer)); }

} // namespace QV
