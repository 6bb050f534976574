#include "imaging/wx/filter_settings_dialogs_wx.h"

#include <wx/window.h>

#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/wx/filter_crop_page.h"

namespace QV {
namespace {

bool ShowCrop(CFilterCrop& filter, const Image& image)
{
    CFilterCropPage page(image, filter);
    return page.DoModal(wxGetActiveWindow()) == IDOK;
}

} // namespace

void InstallWxFilterSettingsDialogs()
{
    FilterSettingsDialogs dialogs;
    dialogs.Crop = ShowCrop;
    InstallFilterSettingsDialogs(dialogs);
}

} // namespace QV
