/*
 * Fills the hooks of the lower libraries by calling their install functions in a fixed order, the
 * format services first and the toolkit's own later.
 */
#include "mainframe/start_services.h"

#include "base/wx/busy_cursor.h"
#include "base/wx/message_box_dialog.h"
#include "browser/wx/image_state_windows_wx.h"
#include "formats/format_services_install.h"
#include "formats/wx/load_jpg_page.h"
#include "imaging/wx/display_device_caps.h"
#include "imaging/wx/filter_settings_dialogs_wx.h"
#include "imaging/wx/system_appearance.h"

void InstallProgramServices() { QV::InstallFormatServices(); }

void InstallToolkitServices()
{
    QV::InstallWxMessageBoxHost();
    QV::InstallBusyCursor();
    QV::InstallDisplayDeviceCaps();
    QV::InstallWxFilterSettingsDialogs();
    QV::InstallLoadJpgPage();
    InstallWxImageStateWindows();
    // The colours come last, when the display's capabilities are already installed.
    QV::RefreshRenderColors();
}
