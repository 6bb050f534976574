/*
 * Loads and saves the two wallpaper options and turns them into sizes. WallpaperSize yields the
 * size on the desktop, and WallPaperPreviewRect takes such a size and shrinks it to the preview's
 * scale.
 */
#include "ui/dialogs/wall_paper.h"

#include <algorithm>

namespace QV {
namespace {

constexpr const wchar_t* kWallPaperSection = L"WallPaper";
constexpr const wchar_t* kScaleValue = L"WallPaperScale";
constexpr const wchar_t* kKeepAspectValue = L"WallPaperKeepAspect";
constexpr int kFixedOne = 4096;

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

void ReadFlag(IPropertyArchive& archive, const wchar_t* name, bool& flag)
{
    // A failed read leaves the flag as the caller had it, which is how defaults survive.
    DWORD value = 0;
    if (archive.ReadDword(name, value))
        flag = value != 0;
}

} // namespace

void WallPaperOptions::Read(IPropertyArchive& archive)
{
    if (!archive.StartReadSection(kWallPaperSection))
        return;
    ReadFlag(archive, kScaleValue, Scale);
    ReadFlag(archive, kKeepAspectValue, KeepAspect);
    archive.EndReadSection();
}

bool WallPaperOptions::Write(IPropertyArchive& archive) const
{
    if (!archive.StartWriteSection(kWallPaperSection))
        return false;
    // A failed first write skips the second, but the section is still closed below.
    const bool written = archive.WriteDword(kScaleValue, Scale ? 1 : 0) &&
                         archive.WriteDword(kKeepAspectValue, KeepAspect ? 1 : 0);
    archive.EndWriteSection();
    return written;
}

SIZE WallpaperSize(const RECT& desktop, const RECT& firstPage, const RECT& bounding, const WallPaperOptions& options)
{
    if (!options.Scale)
        return {Width(firstPage), Height(firstPage)};
    if (!options.KeepAspect)
        return {Width(desktop), Height(desktop)};
    // The smaller ratio wins so that neither side overshoots. A 3840 × 1080 image on a 1920 × 1080
    // desktop gives 2048 and 4096; 2048 makes it 1920 × 540.
    const int factor = std::min(MulDiv(Width(desktop), kFixedOne, Width(bounding)),
                                MulDiv(Height(desktop), kFixedOne, Height(bounding)));
    return {MulDiv(Width(firstPage), factor, kFixedOne), MulDiv(Height(firstPage), factor, kFixedOne)};
}

RECT WallPaperPreviewRect(const RECT& item, const RECT& desktop, SIZE size)
{
    if (Width(desktop) <= 0 || Height(desktop) <= 0)
        return {};
    // In 64 bits: a huge image on a large preview must not overflow.
    const LONG w = static_cast<LONG>(int64_t{Width(item)} * size.cx / Width(desktop));
    const LONG h = static_cast<LONG>(int64_t{Height(item)} * size.cy / Height(desktop));
    RECT target;
    // Centred on the item: for a 192 × 108 item at the origin, a 1920 × 1080 desktop and a 960 ×
    // 540 size, w is 96 and h is 54, so the target runs from (48, 27) to (144, 81).
    target.left = (item.left + item.right) / 2 - w / 2;
    target.top = (item.top + item.bottom) / 2 - h / 2;
    target.right = target.left + w;
    target.bottom = target.top + h;
    return target;
}

} // namespace QV
