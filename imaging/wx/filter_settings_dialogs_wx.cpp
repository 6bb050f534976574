/*
 * Fills the filters' table of settings dialogs with one instance of Show for each of the four
 * filters, pairing a filter type with its wx page.
 */
#include "imaging/wx/filter_settings_dialogs_wx.h"

#include <wx/window.h>

#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/wx/filter_color_adjust_page.h"
#include "imaging/wx/filter_crop_page.h"
#include "imaging/wx/filter_resize_page.h"
#include "imaging/wx/filter_rotate_page.h"

namespace QV {
namespace {

// Each page over the image, modal over the active window; true on OK.
template <typename Page, typename Filter>
bool Show(Filter& filter, const Image& image)
{
    // The page lives only for this call, so the caller's filter outlives it as the page requires.
    Page page(image, filter);
    // Cancel and a dialog that could not be made (0) both give false.
    return page.DoModal(nullptr) == IDOK;
}

} // namespace

void InstallWxFilterSettingsDialogs()
{
    FilterSettingsDialogs dialogs;
    dialogs.ColorAdjust = Show<CFilterColorAdjustPage, CFilterColorAdjust>;
    dialogs.Resize = Show<CFilterResizePage, CFilterResize>;
    dialogs.Crop = Show<CFilterCropPage, CFilterCrop>;
    dialogs.Rotate = Show<CFilterRotatePage, CFilterRotate>;
    InstallFilterSettingsDialogs(dialogs);
}

} // namespace QV
