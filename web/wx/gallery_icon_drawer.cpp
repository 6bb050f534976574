#include "web/wx/gallery_icon_drawer.h"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/thread.h>

#include "base/wx/system_image_list.h"
#include "imaging/render.h"
#include "imaging/wx/image_list_draw.h"
#include "web/gallery_picture.h"

namespace QV {
namespace {

// A page thread gives up on an icon after this long (the toolkit's thread is
// gone, or busy beyond reason) and draws the picture without it.
constexpr std::chrono::seconds kIconWait{10};

// An icon's pixels as plain bytes, which any thread may own (a wxImage's
// shared data is counted without a lock).
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    std::vector<unsigned char> alpha;
};

// Toolkit thread only.
IconPixels TakeIcon(int iconIndex)
{
    IconPixels pixels;
    const wxImageList* icons = GetSystemImageList(false);
    if (icons == nullptr || iconIndex < 0 || iconIndex >= icons->GetImageCount())
        return pixels;
    const wxBitmap bitmap = icons->GetBitmap(iconIndex);
    if (!bitmap.IsOk())
        return pixels;
    wxImage image = bitmap.ConvertToImage();
    // A mask becomes alpha, so one channel says what shows.
    if (!image.HasAlpha())
        image.InitAlpha();
    pixels.width = image.GetWidth();
    pixels.height = image.GetHeight();
    const std::size_t count = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
    pixels.rgb.assign(image.GetData(), image.GetData() + count * 3);
    pixels.alpha.assign(image.GetAlpha(), image.GetAlpha() + count);
    return pixels;
}

bool DrawIcon(int iconIndex, CRender& picture, int x, int y)
{
    IconPixels pixels;
    if (wxIsMainThread()) {
        pixels = TakeIcon(iconIndex);
    } else {
        if (wxTheApp == nullptr)
            return false;
        auto taken = std::make_shared<std::promise<IconPixels>>();
        std::future<IconPixels> result = taken->get_future();
        wxTheApp->CallAfter([taken, iconIndex] { taken->set_value(TakeIcon(iconIndex)); });
        if (result.wait_for(kIconWait) != std::future_status::ready)
            return false;
        pixels = result.get();
    }
    if (pixels.width <= 0 || pixels.height <= 0)
        return false;
    // Over this thread's own bytes, which outlive it.
    const wxImage icon(pixels.width, pixels.height, pixels.rgb.data(), pixels.alpha.data(), true);
    DrawListPicture(icon, picture, x, y);
    return true;
}

} // namespace

void InstallWxGalleryIconDrawer() { InstallGalleryIconDrawer(DrawIcon); }

} // namespace QV
